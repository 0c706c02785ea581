#pragma once
// The wave tile of the ocean: a 32 x 32 statistical wave spectrum turned into heights, choppy
// displacements and normals by inverse FFTs every frame. The tile is periodic (128 units on a
// side), so copies of its 33 x 33 vertex grid meet without cracks. No device: the node uploads
// the grid; tests and the benchmark run it headless.
#include <cstdint>

struct TOceanVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t color;  // A, R, G, B
    float u, v;
};
static_assert(sizeof(TOceanVertex) == 36);

class TOceanWaves {
public:
    static constexpr int kN = 32;                // samples per side
    static constexpr int kLog2N = 5;
    static constexpr int kGrid = kN + 1;         // vertices per side
    static constexpr int kVertexCount = kGrid * kGrid;
    static constexpr int kTriangleCount = kN * kN * 2;
    static constexpr int kIndexCount = kTriangleCount * 3;
    static constexpr float kTileSize = 128.0f;
    static constexpr float kSpacing = 4.0f;
    static constexpr double kDeltaK = 0.049087387;  // 2 pi / 128
    static constexpr double kGravity = 10.81;
    static constexpr double kWindX = 0.0, kWindZ = 7.0;
    static constexpr double kAmplitude = 0.00035;

    // The spectrum's energy at wave vector (kx, kz); 0 at the origin.
    static double Spectrum(double kx, double kz);
    // Wave vector of row i (x) and column j (z).
    static double WaveX(int i) { return (i - kN / 2) * kDeltaK; }
    static double WaveZ(int j) { return (j - kN / 2) * kDeltaK; }
    // The in-place radix-2 inverse transform (exponent +, no 1/n) of n = 2^log2n points.
    static void InverseFFT(int log2n, double* re, double* im);
    // Columns first, then rows, over kN x kN row-major arrays.
    static void InverseFFT2D(double* re, double* im, bool wideVectors = true);
    // The same transform of a spectrum stored transposed (element (i, j) at j * 32 + i), giving
    // the normal layout: the order of the two passes does not change the result, so the
    // spectrum is written transposed and no transposition pass runs. OceanFFT.cpp; wideVectors
    // false keeps to the baseline instruction set even where AVX2 is there (tests run both).
    static void InverseFFT2DTransposedIn(double* re, double* im, bool wideVectors = true);
    // Triangles (f, f+1, f+34), (f, f+34, f+33) for every cell.
    static void FillIndices(uint16_t* out);

    // Draws the initial spectrum from the engine's random generator.
    void Init();
    // Spectrum at time `seconds` (kept in double), the three transforms, positions and slopes.
    void Synthesize(double seconds, float choppy, float height);
    // The 33 x 33 grid of the last synthesis; shader path or fixed path colours and coordinates.
    void FillVertices(TOceanVertex* out, float height, bool shaderPath) const;

    // Initial spectrum h0 and the latest results, row-major (row i = x, column j = z); between
    // the spectrum step and the transforms H and D are held transposed.
    double H0Re[kN * kN] = {}, H0Im[kN * kN] = {};
    double HRe[kN * kN] = {}, HIm[kN * kN] = {};
    double DxRe[kN * kN] = {}, DxIm[kN * kN] = {};
    double DzRe[kN * kN] = {}, DzIm[kN * kN] = {};
    float Height[kN * kN] = {};   // H(i, j), unscaled
    float PosX[kN * kN] = {};     // x(i, j) within the tile
    float PosZ[kN * kN] = {};
    float SlopeX[kN * kN] = {};   // gx, gz of the normals (height-scaled)
    float SlopeZ[kN * kN] = {};
};

// The drift offset after moving by dt x speed, kept in [0, 128) for any speed or step; a step
// that is not finite leaves the offset where it was.
float WrapDrift(float offset, float speed, float dt);
// The corner of the tile block around the camera, in tile units before scaling: the tile
// (a multiple of 128) that holds the camera at this tile scale, less half a tile.
float OceanTileBase(float camera, float tileScale);
