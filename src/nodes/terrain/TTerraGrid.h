#pragma once
// The terrain's height field: NumX x NumZ vertices, each with a height and a material, the cell
// triangulation shared by drawing, picking, the height query, grass and decals, and the CPU side
// of the geometry (one full and one blend section per material).
#include <cstdint>
#include <vector>

#include "render/MathTypes.h"

struct TerraVertex {
    int32_t MaterialIndex = 1;  // "TextIndex"
    float x = 0, y = 0, z = 0;
    int32_t Scratch[2] = {};  // editor scratch, kept to match the record's size
};
static_assert(sizeof(TerraVertex) == 24);

// The 36-byte mesh vertex (position, normal, ARGB colour, u, v).
struct TerraBufferVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(TerraBufferVertex) == 36);

// A cell corner: column j, row i.
struct TerraCorner {
    int j, i;
};

class TTerraGrid {
public:
    // Counts outside 2..kMaxCount (a file's NumX of 1 divides by zero, huge ones overflow the
    // vertex and buffer sizes) are refused.
    static constexpr int kMinCount = 2;
    static constexpr int kMaxCount = 1024;
    static constexpr float kMaxSize = 1.0e6f;

    TTerraGrid();

    static bool ValidCount(int n) { return n >= kMinCount && n <= kMaxCount; }
    static bool ValidSize(float s) { return s > 0 && s <= kMaxSize; }

    // Keeps the material and height of every vertex inside both grids; new ones get material 1,
    // height 0. False, with nothing changed, when a count or size is out of range.
    bool Resize(float sizeX, float sizeZ, int numX, int numZ);

    TerraVertex& At(int j, int i) { return Vertices[size_t(j) + size_t(i) * size_t(NumX)]; }
    const TerraVertex& At(int j, int i) const { return Vertices[size_t(j) + size_t(i) * size_t(NumX)]; }
    Vec3 Position(int j, int i) const {
        const TerraVertex& v = At(j, i);
        return {v.x, v.y, v.z};
    }

    // Whether the cell whose first corner is (j, i) is cut from (j, i) to (j + 1, i + 1) (the
    // triangles A1, A2) rather than from (j, i + 1) to (j + 1, i) (B1, B2). The diagonal
    // alternates so neighbouring cells mirror each other.
    static bool MainDiagonal(int j, int i) { return ((i + ((j % 2 == 0) ? 1 : 0)) % 2) != 0; }
    // The two triangles of the cell in drawing order.
    static void CellTriangles(int j, int i, TerraCorner out[2][3]);

    // Height at local (x, z) on the triangle that is drawn there; points off the grid take the
    // nearest edge cell's plane clamped to its border.
    float Height(float x, float z) const;
    // The cell containing local (x, z), clamped to the grid.
    void CellAt(float x, float z, int& j, int& i) const;

    // Unit normal of vertex (j, i) from its four neighbours.
    Vec3 Normal(int j, int i) const;
    // Every vertex's normal, row-major.
    void Normals(std::vector<Vec3>& out) const;

    // Nearest cell hit by the ray (local coordinates) at a distance in [0, maxT]; false when none.
    bool Pick(const Vec3& origin, const Vec3& dir, int& j, int& i, float& t, float maxT = 1e30f) const;

    float SizeX = 120, SizeZ = 120;
    int NumX = 18, NumZ = 18;
    float CellSizeX = 0, CellSizeZ = 0;
    std::vector<TerraVertex> Vertices;
};

// Geometry of a rectangle of cells: per material a full and a blend section, three vertices a
// triangle. Material 0 is the dark base drawn under every boundary triangle.
struct TTerraGeometry {
    std::vector<std::vector<TerraBufferVertex>> Full, Blend;
    void Reset(int materialCount);
};

// Builds cells [col, col + width) x [row, row + height) with the given vertex normals (row-major,
// from TTerraGrid::Normals) and texture repeat per cell. Material indices outside
// 1..materialCount - 1 are drawn as material 1 (or the base when there is no user material).
void BuildTerraGeometry(const TTerraGrid& grid, const std::vector<Vec3>& normals, int materialCount, float tile,
                        int col, int row, int width, int height, TTerraGeometry& out);
