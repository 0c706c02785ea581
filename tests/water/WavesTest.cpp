// The wave tile without a device: the spectrum, the inverse transform against a plain DFT, the
// tile's periodicity and mean level, choppy displacement, the drift and the tile block's corner.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "nodes/water/OceanWaves.h"
#include "platform/Random.h"

namespace {

constexpr int N = TOceanWaves::kN;

// The inverse DFT by its definition: exponent +, no scaling.
std::vector<std::complex<double>> NaiveInverse(const std::vector<std::complex<double>>& x) {
    const size_t n = x.size();
    std::vector<std::complex<double>> out(n);
    for (size_t k = 0; k < n; ++k)
        for (size_t j = 0; j < n; ++j) out[k] += x[j] * std::polar(1.0, 2 * M_PI * double(j * k % n) / double(n));
    return out;
}

double Noise() { return Random() / 16383.5 - 1.0; }

TEST(OceanWaves, SpectrumIsZeroAtTheOriginAndAcrossTheWind) {
    const double dk = TOceanWaves::kDeltaK;
    EXPECT_EQ(TOceanWaves::Spectrum(0, 0), 0.0);
    EXPECT_EQ(TOceanWaves::Spectrum(dk, 0), 0.0);  // the wind blows along z
    EXPECT_GT(TOceanWaves::Spectrum(0, dk), 0.0);
    EXPECT_DOUBLE_EQ(TOceanWaves::Spectrum(dk, 2 * dk), TOceanWaves::Spectrum(-dk, -2 * dk));
    SeedRandom(3);
    TOceanWaves w;
    w.Init();
    EXPECT_EQ(w.H0Re[16 * N + 16], 0.0);
    EXPECT_EQ(w.H0Im[16 * N + 16], 0.0);
}

TEST(OceanWaves, InverseTransformMatchesThePlainDFT) {
    SeedRandom(11);
    for (int log2n : {1, 3, 5}) {
        const int n = 1 << log2n;
        std::vector<std::complex<double>> x(n);
        std::vector<double> re(n), im(n);
        for (int i = 0; i < n; ++i) {
            x[i] = {Noise(), Noise()};
            re[i] = x[i].real();
            im[i] = x[i].imag();
        }
        TOceanWaves::InverseFFT(log2n, re.data(), im.data());
        const auto expected = NaiveInverse(x);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(re[i], expected[i].real(), 1e-12) << n << " point " << i;
            EXPECT_NEAR(im[i], expected[i].imag(), 1e-12) << n << " point " << i;
        }
    }
    // Two dimensions: the 32 x 32 form against the plain DFT of columns, then rows.
    std::vector<double> re(N * N), im(N * N);
    std::vector<std::complex<double>> grid(N * N);
    for (int i = 0; i < N * N; ++i) {
        grid[i] = {Noise(), Noise()};
        re[i] = grid[i].real();
        im[i] = grid[i].imag();
    }
    for (int c = 0; c < N; ++c) {
        std::vector<std::complex<double>> col(N);
        for (int r = 0; r < N; ++r) col[r] = grid[r * N + c];
        col = NaiveInverse(col);
        for (int r = 0; r < N; ++r) grid[r * N + c] = col[r];
    }
    for (int r = 0; r < N; ++r) {
        std::vector<std::complex<double>> row(grid.begin() + r * N, grid.begin() + (r + 1) * N);
        row = NaiveInverse(row);
        std::copy(row.begin(), row.end(), grid.begin() + r * N);
    }
    // Both builds of the fast kernel: the wide one where the CPU has it, and the baseline.
    for (bool wide : {true, false}) {
        std::vector<double> r = re, m = im;
        TOceanWaves::InverseFFT2D(r.data(), m.data(), wide);
        for (int i = 0; i < N * N; ++i) {
            ASSERT_NEAR(r[i], grid[i].real(), 1e-10) << i << (wide ? " wide" : " baseline");
            ASSERT_NEAR(m[i], grid[i].imag(), 1e-10) << i << (wide ? " wide" : " baseline");
        }
    }
}

class Tile : public ::testing::Test {
protected:
    void SetUp() override {
        SeedRandom(5);
        Waves.Init();
    }
    TOceanWaves Waves;
    TOceanVertex Grid[TOceanWaves::kVertexCount];
};

TEST_F(Tile, MeanLevelStaysAtZeroAndWavesMove) {
    float first = 0;
    for (double t : {0.0, 1.5, 40.0}) {
        Waves.Synthesize(t, 0.4f, 1.0f);
        double sum = 0, energy = 0;
        for (float h : Waves.Height) {
            sum += h;
            energy += double(h) * h;
        }
        EXPECT_NEAR(sum / (N * N), 0.0, 1e-7) << "t " << t;
        EXPECT_GT(energy, 1e-6) << "t " << t;  // not a flat sea
        if (t == 0) first = Waves.Height[5 * N + 7];
    }
    EXPECT_NE(Waves.Height[5 * N + 7], first);
    // The wind blows along z: crests run across it, so the sea changes far more along z (from
    // column to column) than along x.
    double alongZ = 0, alongX = 0;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            const double h = Waves.Height[i * N + j];
            alongZ += std::pow(Waves.Height[i * N + (j + 1) % N] - h, 2);
            alongX += std::pow(Waves.Height[((i + 1) % N) * N + j] - h, 2);
        }
    EXPECT_GT(alongZ, 2 * alongX);
}

TEST_F(Tile, GridIsPeriodicSoTilesMeetWithoutCracks) {
    Waves.Synthesize(2.25, 0.4f, 0.5f);
    Waves.FillVertices(Grid, 0.5f, true);
    const int G = TOceanWaves::kGrid;
    for (int j = 0; j < G; ++j) {
        const TOceanVertex &a = Grid[j], &b = Grid[32 * G + j];
        EXPECT_EQ(b.y, a.y) << j;
        EXPECT_FLOAT_EQ(b.x, a.x + 128.0f) << j;
        EXPECT_FLOAT_EQ(b.z, a.z) << j;
        EXPECT_EQ(b.nx, a.nx) << j;
    }
    for (int i = 0; i < G; ++i) {
        const TOceanVertex &a = Grid[i * G], &b = Grid[i * G + 32];
        EXPECT_EQ(b.y, a.y) << i;
        EXPECT_FLOAT_EQ(b.z, a.z + 128.0f) << i;
    }
    // The last row and column take their slopes from the first, never from outside the tile.
    for (int k = 0; k < N; ++k) {
        const float* H = Waves.Height;
        EXPECT_FLOAT_EQ(Waves.SlopeX[31 * N + k], -4.0f * 0.5f * (H[k] - H[31 * N + k]));
        EXPECT_FLOAT_EQ(Waves.SlopeZ[k * N + 31], -4.0f * 0.5f * (H[k * N] - H[k * N + 31]));
    }
    EXPECT_FLOAT_EQ(Grid[G + 1].u, 0.09375f);
    EXPECT_EQ(Grid[0].color, 0xFFFFFFFFu);
    Waves.FillVertices(Grid, 0.5f, false);
    EXPECT_FLOAT_EQ(Grid[G + 1].v, 0.9375f);
    EXPECT_EQ(Grid[0].color, 0xFFAAAAFFu);
}

TEST_F(Tile, ChoppyZeroKeepsTheGridAndMovesOnlyVertically) {
    Waves.Synthesize(3.0, 0.0f, 1.0f);
    Waves.FillVertices(Grid, 1.0f, true);
    bool moved = false;
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) {
            const TOceanVertex& v = Grid[i * TOceanWaves::kGrid + j];
            ASSERT_EQ(v.x, 4.0f * i);
            ASSERT_EQ(v.z, 4.0f * j);
            moved |= v.y != 0;
        }
    }
    EXPECT_TRUE(moved);
    Waves.Synthesize(3.0, 1.0f, 1.0f);
    float largest = 0;
    for (int n = 0; n < N * N; ++n) largest = std::max(largest, std::fabs(Waves.PosX[n] - 4.0f * (n / N)));
    EXPECT_GT(largest, 0.0f);
}

TEST(OceanWaves, IndicesCoverEveryCellWithTwoTriangles) {
    std::vector<uint16_t> idx(TOceanWaves::kIndexCount);
    TOceanWaves::FillIndices(idx.data());
    const std::vector<uint16_t> first(idx.begin(), idx.begin() + 6);
    EXPECT_EQ(first, (std::vector<uint16_t>{0, 1, 34, 0, 34, 33}));
    const int f = 33 * 31 + 31;  // the last cell
    const std::vector<uint16_t> last(idx.end() - 6, idx.end());
    EXPECT_EQ(last, (std::vector<uint16_t>{uint16_t(f), uint16_t(f + 1), uint16_t(f + 34), uint16_t(f),
                                           uint16_t(f + 34), uint16_t(f + 33)}));
    for (uint16_t i : idx) ASSERT_LT(i, TOceanWaves::kVertexCount);
}

TEST(OceanWaves, DriftStaysInRangeForAnySpeedOrStep) {
    struct Case {
        float Offset, Speed, Dt, Expected;
    };
    const Case cases[] = {
        {10, -3, 1, 7},
        {1, -3, 1, 126},
        {127, 3, 1, 2},
        {0, 1000, 1, 1000 - 7 * 128},  // several tiles in one step
        {5, -1e6f, 1, -1},             // huge: only the range is checked
        {5, 3, 1e7f, -1},
        {5, 3, NAN, 5},                // not a number: the offset stays
        {5, INFINITY, 1, 5},
    };
    for (const Case& c : cases) {
        const float r = WrapDrift(c.Offset, c.Speed, c.Dt);
        EXPECT_GE(r, 0.0f) << c.Speed << " x " << c.Dt;
        EXPECT_LT(r, 128.0f) << c.Speed << " x " << c.Dt;
        if (c.Expected >= 0) {
            EXPECT_NEAR(r, c.Expected, 1e-3) << c.Speed << " x " << c.Dt;
        }
    }
}

TEST(OceanWaves, TileBaseFollowsTheCameraAtAnyTileScale) {
    struct Case {
        float Camera, Scale, Expected;
    };
    const Case cases[] = {{0, 1, -64}, {127.9f, 1, -64}, {128, 1, 64}, {-1, 1, -192},
                          {255, 2, -64}, {256, 2, 64},   {-300, 0.5f, -704}};
    for (const Case& c : cases) EXPECT_EQ(OceanTileBase(c.Camera, c.Scale), c.Expected) << c.Camera << " at " << c.Scale;
    // Moving by one tile moves the block by one tile.
    EXPECT_EQ(OceanTileBase(300 + 128, 1) - OceanTileBase(300, 1), 128.0f);
    // Whatever the scale, the camera sits well inside the 14 x 14 block (origins -896..768).
    for (float scale : {0.25f, 1.0f, 3.0f}) {
        for (float cam : {-5000.0f, -10.0f, 0.0f, 777.0f, 12345.0f}) {
            const float base = OceanTileBase(cam, scale);
            const float lo = (-896 + base) * scale, hi = (896 + base) * scale;
            EXPECT_GT(cam - lo, 600 * scale) << cam << " at " << scale;
            EXPECT_GT(hi - cam, 600 * scale) << cam << " at " << scale;
        }
    }
}

}  // namespace
