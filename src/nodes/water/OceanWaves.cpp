/*
 * Turns a random wave spectrum into the vertex grid of one periodic sea tile. Init draws H0;
 * Synthesize animates H0 into H, derives the displacements D from H, transforms the three fields
 * in place and leaves heights, positions and slopes for FillVertices to read. Synthesize only
 * reads H0, so a moment can be computed without the frames before it. Before Init H0 is all zero
 * and the sea comes out flat.
 */
#include "nodes/water/OceanWaves.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "platform/Random.h"

namespace {

constexpr int kN = TOceanWaves::kN;

double Unit() { return Random() / 32767.0; }

// Polar method. s = 0 is drawn again as well: its logarithm would make the pair NaN.
void GaussianPair(double& a, double& b) {
    double u1, u2, s;
    do {
        u1 = 2.0 * Unit() - 1.0;
        u2 = 2.0 * Unit() - 1.0;
        s = u1 * u1 + u2 * u2;
    } while (s >= 1.0 || s == 0.0);
    // For u1 = 0.6 and u2 = 0, s is 0.36 and f about 2.382, giving the pair (1.429, 0).
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    a = u1 * f;
    b = u2 * f;
}

void Transpose(double* m) {
    for (int i = 0; i < kN; ++i)
        for (int j = i + 1; j < kN; ++j) std::swap(m[i * kN + j], m[j * kN + i]);
}

}  // namespace

// exp(-k) damps short waves and exp(-1 / (k2 L^2)) long ones, with L = 49 / 10.81, about 4.53. The
// last factor is the squared cosine between wave and wind, so waves against the wind get as much
// energy as waves with it. The wind blows along z, which leaves the column kz = 0 without energy.
double TOceanWaves::Spectrum(double kx, double kz) {
    const double k2 = kx * kx + kz * kz;
    // k2 is a divisor below, so the origin has to leave here.
    if (k2 <= 0) return 0;
    const double k = std::sqrt(k2);
    const double w2 = kWindX * kWindX + kWindZ * kWindZ;
    const double L = w2 / kGravity;
    const double kw = kx * kWindX + kz * kWindZ;
    return kAmplitude * std::exp(-k) * std::exp(-1.0 / (k2 * L * L)) / (k2 * k2) * (kw * kw) / (k2 * w2);
}

void TOceanWaves::InverseFFT(int log2n, double* x, double* y) {
    const int n = 1 << log2n;
    int j = 0;
    // Stops before the last index, which reverses to itself: going on from j = n - 1 would bring
    // both j and k to 0 and the inner loop would not end. For n = 8, j runs 0, 4, 2, 6, 1, 5, 3.
    for (int i = 0; i < n - 1; ++i) {
        // Each pair is met twice; swapping only when i < j keeps the second meeting from undoing
        // the first.
        if (i < j) {
            std::swap(x[i], x[j]);
            std::swap(y[i], y[j]);
        }
        int k = n >> 1;
        while (k <= j) {
            j -= k;
            k >>= 1;
        }
        j += k;
    }
    double c1 = -1, c2 = 0;
    for (int l = 0, l1 = 1; l < log2n; ++l, l1 <<= 1) {
        const int l2 = l1 << 1;
        double u1 = 1, u2 = 0;
        for (int jj = 0; jj < l1; ++jj) {
            for (int i = jj; i < n; i += l2) {
                const int i1 = i + l1;
                const double t1 = u1 * x[i1] - u2 * y[i1];
                const double t2 = u1 * y[i1] + u2 * x[i1];
                x[i1] = x[i] - t1;
                y[i1] = y[i] - t2;
                x[i] += t1;
                y[i] += t2;
            }
            const double z = u1 * c1 - u2 * c2;
            u2 = u1 * c2 + u2 * c1;
            u1 = z;
        }
        // Both half-angle formulas need the old c1, so c2 is computed first. The steps (c1, c2)
        // run (-1, 0), (0, 1), (0.707, 0.707) and so on.
        c2 = std::sqrt((1 - c1) / 2);  // positive: the inverse direction
        c1 = std::sqrt((1 + c1) / 2);
    }
}

void TOceanWaves::InverseFFT2D(double* re, double* im, bool wideVectors) {
    Transpose(re);
    Transpose(im);
    InverseFFT2DTransposedIn(re, im, wideVectors);
}

void TOceanWaves::FillIndices(uint16_t* out) {
    for (int e = 0; e < kN; ++e) {
        for (int c = 0; c < kN; ++c) {
            // The largest index is 33 * 31 + 31 + 34 = 1088, the last vertex, so 16 bits suffice.
            const uint16_t f = uint16_t(kGrid * e + c);
            *out++ = f;
            *out++ = uint16_t(f + 1);
            *out++ = uint16_t(f + kGrid + 1);
            *out++ = f;
            *out++ = uint16_t(f + kGrid + 1);
            *out++ = uint16_t(f + kGrid);
        }
    }
}

void TOceanWaves::Init() {
    for (int i = 0; i < kN; ++i) {
        for (int j = 0; j < kN; ++j) {
            double a, b;
            GaussianPair(a, b);
            const double p = std::sqrt(Spectrum(WaveX(i), WaveZ(j)));
            // 0.70710677 is 1 / sqrt(2): the real and imaginary parts each take half the variance,
            // so the mean of |h0|^2 equals Spectrum.
            H0Re[i * kN + j] = p * a * 0.70710677;
            H0Im[i * kN + j] = p * b * 0.70710677;
        }
    }
}

void TOceanWaves::Synthesize(double t, float choppy, float height) {
    // Rows 0..16; each of rows 0..15 also writes its mirror (row 31 - i) with real and
    // imaginary parts exchanged. Row 15's mirror is row 16, which is then computed over.
    for (int n = 0; n < (kN / 2 + 1) * kN; ++n) {
        const int i = n / kN, j = n % kN;
        // m mirrors both indices: n = 33 at (1, 1) gives 990 at (30, 30).
        const int m = kN * kN - 1 - n;
        const double kx = WaveX(i), kz = WaveZ(j);
        const double omega = std::sqrt(kGravity * std::sqrt(kx * kx + kz * kz));
        const double c = std::cos(omega * t), s = std::sin(omega * t);
        const double a = H0Re[n], b = H0Im[n], a2 = H0Re[m], b2 = H0Im[m];
        const double re = c * (a + a2) + s * (b - b2);
        const double im = s * (a - a2) + c * (b - b2);
        // The spectra are kept transposed until their transforms (see InverseFFT2DTransposedIn).
        const int tn = j * kN + i, tm = (kN - 1 - j) * kN + (kN - 1 - i);
        HRe[tn] = re;
        HIm[tn] = im;
        // Row 16 must not write a mirror, since that would replace the finished row 15.
        if (i < kN / 2) {
            HRe[tm] = im;
            HIm[tm] = re;
        }
    }
    // The mirror pairs each row with row 31 - i, one off from -k, so k = 0 would take the
    // amplitude of its neighbour at (15, 15) and lift the whole sea by it: the wave at rest has
    // no energy, and the mean level stays at the water plane.
    HRe[(kN / 2) * kN + kN / 2] = HIm[(kN / 2) * kN + kN / 2] = 0;  // the same place transposed
    // Reads HIm as a spectrum, so it has to run before the transform of H overwrites it in place.
    // The k > 0 tests avoid 0 / 0 at (16, 16).
    for (int i = 0; i < kN; ++i) {
        for (int j = 0; j < kN; ++j) {
            const int n = j * kN + i;  // transposed, as HIm
            const double kx = WaveX(i), kz = WaveZ(j);
            const double k = std::sqrt(kx * kx + kz * kz);
            DxRe[n] = DzRe[n] = 0;
            DxIm[n] = k > 0 ? -(kx / k) * HIm[n] : 0;
            DzIm[n] = k > 0 ? -(kz / k) * HIm[n] : 0;
        }
    }
    InverseFFT2DTransposedIn(DxRe, DxIm);
    InverseFFT2DTransposedIn(DzRe, DzIm);
    InverseFFT2DTransposedIn(HRe, HIm);
    for (int i = 0; i < kN; ++i) {
        for (int j = 0; j < kN; ++j) {
            const int n = i * kN + j;
            // The spectrum has k = 0 at index 16 instead of 0. That half-length shift multiplies
            // the output by (-1)^(i + j), which is undone here; sample (2, 3), for instance,
            // changes sign.
            const double sign = ((i + j) & 1) ? -1.0 : 1.0;
            const double d = sign * choppy;
            DxRe[n] *= d;
            DxIm[n] *= d;
            DzRe[n] *= d;
            DzIm[n] *= d;
            Height[n] = float(HRe[n] * sign);
            PosX[n] = float(kSpacing * i + DxIm[n]);
            PosZ[n] = float(kSpacing * j + DzIm[n]);
        }
    }
    // Slopes read the next sample periodically: the tile's last row and column continue into
    // its first.
    for (int i = 0; i < kN; ++i) {
        for (int j = 0; j < kN; ++j) {
            const float h = Height[i * kN + j];
            SlopeX[i * kN + j] = -4.0f * height * (Height[((i + 1) % kN) * kN + j] - h);
            SlopeZ[i * kN + j] = -4.0f * height * (Height[i * kN + (j + 1) % kN] - h);
        }
    }
}

// Scales only y by height, because Synthesize has already put its own height into the slopes. Both
// calls need the same value for the normals to fit the surface. Row and column 32 reuse sample 0
// moved by 128, which closes the seam between tiles.
void TOceanWaves::FillVertices(TOceanVertex* out, float height, bool shaderPath) const {
    const uint32_t color = shaderPath ? 0xFFFFFFFFu : 0xFFAAAAFFu;
    // Over 32 cells these steps add up to 3 or 30 whole repeats, so a wrapping texture continues
    // into the next tile.
    const float uv = shaderPath ? 0.09375f : 0.9375f;
    for (int i = 0; i < kGrid; ++i) {
        for (int j = 0; j < kGrid; ++j) {
            const int n = (i % kN) * kN + (j % kN);
            TOceanVertex& v = out[i * kGrid + j];
            v.x = PosX[n] + (i == kN ? kTileSize : 0.0f);
            v.z = PosZ[n] + (j == kN ? kTileSize : 0.0f);
            v.y = height * Height[n];
            const float gx = SlopeX[n], gz = SlopeZ[n];
            // The normal is (gx, 6, gz) normalized, and the constant 36 keeps the length from
            // being zero. With height 1 and a rise of 2 along x, gx = -8, the length is 10 and the
            // normal (-0.8, 0.6, 0).
            const float len = std::sqrt(gx * gx + 36.0f + gz * gz);
            v.nx = gx / len;
            v.ny = 6.0f / len;
            v.nz = gz / len;
            v.color = color;
            v.u = i * uv;
            v.v = j * uv;
        }
    }
}

float WrapDrift(float offset, float speed, float dt) {
    const float moved = offset + speed * dt;
    if (!std::isfinite(moved)) return offset;
    float r = std::fmod(moved, TOceanWaves::kTileSize);
    // fmod keeps the sign of its input: from offset 3, a move of -5 gives -2, stored as 126.
    if (r < 0) r += TOceanWaves::kTileSize;
    // A tiny negative remainder rounds up to exactly 128 when added.
    return r >= TOceanWaves::kTileSize ? 0.0f : r;
}

// floor, unlike truncation, keeps negative positions in the right tile. At scale 1 camera 300
// gives 256 - 64 = 192, and -10 gives -128 - 64 = -192. A scale near zero or NaN counts as 1.
float OceanTileBase(float camera, float tileScale) {
    const float tile = TOceanWaves::kTileSize;
    const float scale = std::fabs(tileScale) > 1e-6f ? tileScale : 1.0f;
    if (!std::isfinite(camera)) return -tile / 2;
    return std::floor(camera / (tile * scale)) * tile - tile / 2;
}
