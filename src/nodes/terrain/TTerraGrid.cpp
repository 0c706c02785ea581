/*
 * Lays out a height field centred on the origin and answers questions about its surface. Vertices
 * are row-major, with x growing by column and z shrinking by row. Resize sets the counts and cell
 * sizes that the queries divide by. Height, Pick and BuildTerraGeometry all follow the cell cut
 * chosen by MainDiagonal, so they agree on one surface; changing the cut in one place would break
 * that. BuildTerraGeometry takes normals computed beforehand and sorts triangles into opaque and
 * blended lists per material.
 */
#include "nodes/terrain/TTerraGrid.h"

#include <algorithm>
#include <cmath>

#include "render/Math.h"

TTerraGrid::TTerraGrid() { Resize(SizeX, SizeZ, NumX, NumZ); }

bool TTerraGrid::Resize(float sizeX, float sizeZ, int numX, int numZ) {
    if (!ValidCount(numX) || !ValidCount(numZ) || !ValidSize(sizeX) || !ValidSize(sizeZ)) return false;
    std::vector<TerraVertex> fresh(size_t(numX) * size_t(numZ));
    // False during construction, when the counts already hold their defaults but Vertices is still
    // empty and At would read out of bounds.
    const bool had = Vertices.size() == size_t(NumX) * size_t(NumZ);
    for (int i = 0; i < numZ; ++i)
        for (int j = 0; j < numX; ++j) {
            TerraVertex& v = fresh[size_t(j) + size_t(i) * size_t(numX)];
            if (had && j < NumX && i < NumZ) {
                v.MaterialIndex = At(j, i).MaterialIndex;
                v.y = At(j, i).y;
            }
        }
    // Until here At indexes the old vertices with the old NumX. The swap and the new counts must
    // therefore come after the copy.
    Vertices.swap(fresh);
    SizeX = sizeX;
    SizeZ = sizeZ;
    NumX = numX;
    NumZ = numZ;
    CellSizeX = SizeX / float(NumX - 1);
    CellSizeZ = SizeZ / float(NumZ - 1);
    // Positions are set anew for all vertices, kept ones included. A SizeX of 120 with 4 columns
    // gives cells of 40 and x = -60, -20, 20, 60; row 0 lies at +SizeZ / 2.
    for (int i = 0; i < NumZ; ++i)
        for (int j = 0; j < NumX; ++j) {
            TerraVertex& v = At(j, i);
            v.x = float(j) * CellSizeX - SizeX / 2;
            v.z = SizeZ / 2 - float(i) * CellSizeZ;
        }
    return true;
}

// Corners run in the same turning sense in all four triangles, so they face the same side. Cell
// (0, 0) takes the main diagonal, and (1, 0) and (0, 1) the other.
void TTerraGrid::CellTriangles(int j, int i, TerraCorner out[2][3]) {
    if (MainDiagonal(j, i)) {
        out[0][0] = {j, i}, out[0][1] = {j + 1, i}, out[0][2] = {j + 1, i + 1};
        out[1][0] = {j, i + 1}, out[1][1] = {j, i}, out[1][2] = {j + 1, i + 1};
    } else {
        out[0][0] = {j, i + 1}, out[0][1] = {j, i}, out[0][2] = {j + 1, i};
        out[1][0] = {j, i + 1}, out[1][1] = {j + 1, i}, out[1][2] = {j + 1, i + 1};
    }
}

void TTerraGrid::CellAt(float x, float z, int& j, int& i) const {
    // Clamped as floats before the cast, because converting a NaN or far too large float to int is
    // undefined. With 4 columns over 120, x = 60 gives 3 and is clamped to cell 2.
    const float fj = std::floor((SizeX / 2 + x) / CellSizeX);
    const float fi = std::floor((SizeZ / 2 - z) / CellSizeZ);
    // The last vertex is no cell's first corner: points on or past the far edges use the last cell.
    j = int(std::clamp(std::isfinite(fj) ? fj : 0.0f, 0.0f, float(NumX - 2)));
    i = int(std::clamp(std::isfinite(fi) ? fi : 0.0f, 0.0f, float(NumZ - 2)));
}

float TTerraGrid::Height(float x, float z) const {
    int j = 0, i = 0;
    CellAt(x, z, j, i);
    // Fractions across the cell: fx along +x, fr along the rows (towards -z).
    float fx = (x - At(j, i).x) / CellSizeX;
    float fr = (At(j, i).z - z) / CellSizeZ;
    fx = std::isfinite(fx) ? std::clamp(fx, 0.0f, 1.0f) : 0.0f;
    fr = std::isfinite(fr) ? std::clamp(fr, 0.0f, 1.0f) : 0.0f;
    const float h00 = At(j, i).y, h10 = At(j + 1, i).y, h01 = At(j, i + 1).y, h11 = At(j + 1, i + 1).y;
    if (MainDiagonal(j, i)) {
        // On the main diagonal fx equals fr. With h00 = 0, h10 = 2, h11 = 4, fx = 0.5 and fr =
        // 0.25 the result is 0 + 1 + 0.5 = 1.5.
        if (fx >= fr) return h00 + fx * (h10 - h00) + fr * (h11 - h10);
        return h00 + fr * (h01 - h00) + fx * (h11 - h01);
    }
    // Here the cut is the line fx + fr = 1; the far triangle is measured back from h11, and both
    // formulas agree on the cut.
    if (fx + fr <= 1) return h00 + fx * (h10 - h00) + fr * (h01 - h00);
    return h11 + (1 - fx) * (h01 - h11) + (1 - fr) * (h10 - h11);
}

// Adds the cross products of neighbouring edges in the order left, up, right, down, which points
// up on flat ground. They are not normalised first, so larger faces weigh more. Border vertices
// use the pairs they have; a corner has one.
Vec3 TTerraGrid::Normal(int j, int i) const {
    const Vec3 p = Position(j, i);
    const bool hasL = j > 0, hasR = j + 1 < NumX, hasU = i > 0, hasD = i + 1 < NumZ;
    const Vec3 L = hasL ? Position(j - 1, i) - p : Vec3{};
    const Vec3 R = hasR ? Position(j + 1, i) - p : Vec3{};
    const Vec3 U = hasU ? Position(j, i - 1) - p : Vec3{};
    const Vec3 D = hasD ? Position(j, i + 1) - p : Vec3{};
    Vec3 n{0, 0, 0};
    if (hasL && hasU) n += Cross(L, U);
    if (hasU && hasR) n += Cross(U, R);
    if (hasR && hasD) n += Cross(R, D);
    if (hasD && hasL) n += Cross(D, L);
    const float len = Vec3Length(n);
    return len > 0 ? n / len : Vec3{0, 1, 0};
}

void TTerraGrid::Normals(std::vector<Vec3>& out) const {
    out.resize(Vertices.size());
    for (int i = 0; i < NumZ; ++i)
        for (int j = 0; j < NumX; ++j) out[size_t(j) + size_t(i) * size_t(NumX)] = Normal(j, i);
}

// Tries every triangle, with best shrinking from maxT to the nearest hit so far. On a tie the
// later triangle wins. The output arguments stay untouched on a miss.
bool TTerraGrid::Pick(const Vec3& origin, const Vec3& dir, int& pj, int& pi, float& pt, float maxT) const {
    bool hit = false;
    float best = maxT;
    TerraCorner tri[2][3];
    for (int i = 0; i + 1 < NumZ; ++i)
        for (int j = 0; j + 1 < NumX; ++j) {
            CellTriangles(j, i, tri);
            for (const auto& c : tri) {
                float t = 0;
                if (!RayTriangle(origin, dir, Position(c[0].j, c[0].i), Position(c[1].j, c[1].i),
                                 Position(c[2].j, c[2].i), t))
                    continue;
                if (t < 0 || t > best) continue;
                best = t;
                pj = j;
                pi = i;
                hit = true;
            }
        }
    if (hit) pt = best;
    return hit;
}

void TTerraGeometry::Reset(int materialCount) {
    Full.resize(size_t(materialCount));
    Blend.resize(size_t(materialCount));
    // Clearing keeps each list's capacity, so reusing one TTerraGeometry for several builds saves
    // allocations.
    for (auto& v : Full) v.clear();
    for (auto& v : Blend) v.clear();
}

void BuildTerraGeometry(const TTerraGrid& grid, const std::vector<Vec3>& normals, int materialCount, float tile,
                        int col, int row, int width, int height, TTerraGeometry& out) {
    out.Reset(materialCount);
    // Falling back to 1 needs a user material to exist, which is why the loop handles
    // materialCount <= 1 before calling this.
    const auto material = [&](const TerraCorner& c) {
        const int m = grid.At(c.j, c.i).MaterialIndex;
        return (m >= 1 && m < materialCount) ? m : 1;
    };
    const auto vertex = [&](const TerraCorner& c, uint8_t alpha) {
        // The colour is white and only alpha varies. Texture u follows the row, negated, and v the
        // column: row 3 at tile 0.5 gives u = -1.5.
        const TerraVertex& v = grid.At(c.j, c.i);
        const Vec3& n = normals[size_t(c.j) + size_t(c.i) * size_t(grid.NumX)];
        return TerraBufferVertex{v.x, v.y, v.z, n.x, n.y, n.z, (uint32_t(alpha) << 24) | 0xFFFFFFu,
                                 -float(c.i) * tile, float(c.j) * tile};
    };
    TerraCorner tri[2][3];
    for (int i = row; i < row + height; ++i)
        for (int j = col; j < col + width; ++j) {
            TTerraGrid::CellTriangles(j, i, tri);
            for (const auto& t : tri) {
                if (materialCount <= 1) {
                    for (const TerraCorner& c : t) out.Full[0].push_back(vertex(c, 255));
                    continue;
                }
                const int m[3] = {material(t[0]), material(t[1]), material(t[2])};
                if (m[0] == m[1] && m[1] == m[2]) {
                    for (const TerraCorner& c : t) out.Full[size_t(m[0])].push_back(vertex(c, 255));
                    continue;
                }
                // A mixed triangle goes once into the opaque base and once into Blend for each
                // distinct material, opaque at that material's corners and clear at the others.
                // Materials 2, 2, 5 give Blend[2] alphas 255, 255, 0 and Blend[5] alphas 0, 0,
                // 255.
                for (const TerraCorner& c : t) out.Full[0].push_back(vertex(c, 255));
                for (int k = 0; k < 3; ++k) {
                    bool seen = false;
                    for (int e = 0; e < k; ++e) seen |= m[e] == m[k];
                    if (seen) continue;
                    for (int c = 0; c < 3; ++c) out.Blend[size_t(m[k])].push_back(vertex(t[c], m[c] == m[k] ? 255 : 0));
                }
            }
        }
}
