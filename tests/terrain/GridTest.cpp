// The height field on its own: the height query against the surface that is drawn, resizing,
// the alternating diagonal, the blend sections of the geometry, and the brush table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "nodes/terrain/TTerraGrid.h"
#include "nodes/terrain/TerraBrushes.h"
#include "platform/Random.h"

namespace {

// The height of the drawn surface straight below (x, z), found by shooting a ray down at the
// triangles the drawing uses: the oracle the height query must agree with.
float DrawnHeight(const TTerraGrid& g, float x, float z) {
    int j = 0, i = 0;
    float t = 0;
    EXPECT_TRUE(g.Pick({x, 1000, z}, {0, -1, 0}, j, i, t)) << x << ", " << z;
    return 1000 - t;
}

void RandomHeights(TTerraGrid& g, uint32_t seed) {
    SeedRandom(seed);
    for (TerraVertex& v : g.Vertices) v.y = RandomUnit() * 20 - 10;
}

TEST(TerraGrid, HeightQueryFollowsTheDrawnTriangles) {
    // Square cells, then cells three times as long as wide after a resize.
    const struct {
        float SizeX, SizeZ;
        int NumX, NumZ;
    } grids[] = {{120, 120, 18, 18}, {30, 120, 7, 9}};
    for (const auto& s : grids) {
        TTerraGrid g;
        ASSERT_TRUE(g.Resize(s.SizeX, s.SizeZ, s.NumX, s.NumZ));
        RandomHeights(g, 7);
        SeedRandom(11);
        for (int k = 0; k < 400; ++k) {
            // Keep off the exact cell borders, where the ray may take either neighbour.
            const float x = (RandomUnit() - 0.5f) * s.SizeX * 0.999f, z = (RandomUnit() - 0.5f) * s.SizeZ * 0.999f;
            EXPECT_NEAR(g.Height(x, z), DrawnHeight(g, x, z), 1e-3f) << s.NumX << "x" << s.NumZ << " at " << x << ", " << z;
        }
    }
}

TEST(TerraGrid, HeightQueryAtVerticesEdgesAndOutside) {
    TTerraGrid g;
    ASSERT_TRUE(g.Resize(40, 20, 5, 3));  // cells 10 x 10
    for (TerraVertex& v : g.Vertices) v.y = 3;
    const float flat[][2] = {{0, 0}, {-20, 10}, {20, -10}, {7.3f, -4.1f}, {500, -500}, {-500, 500}};
    for (const auto& p : flat) EXPECT_FLOAT_EQ(g.Height(p[0], p[1]), 3) << p[0] << ", " << p[1];

    RandomHeights(g, 3);
    for (int i = 0; i < g.NumZ; ++i)
        for (int j = 0; j < g.NumX; ++j) {
            const TerraVertex& v = g.At(j, i);
            EXPECT_NEAR(g.Height(v.x, v.z), v.y, 1e-4f) << "vertex " << j << ", " << i;
        }
    // The +x and -z edges belong to the last cells; beyond them the edge's height holds.
    const TerraVertex& far = g.At(g.NumX - 1, g.NumZ - 1);
    EXPECT_NEAR(g.Height(far.x, far.z), far.y, 1e-4f);
    EXPECT_NEAR(g.Height(far.x + 100, far.z - 100), far.y, 1e-4f);
    const TerraVertex& a = g.At(g.NumX - 1, 0);
    const TerraVertex& b = g.At(g.NumX - 1, 1);
    EXPECT_NEAR(g.Height(a.x + 5, (a.z + b.z) / 2), (a.y + b.y) / 2, 1e-4f);
    EXPECT_TRUE(std::isfinite(g.Height(NAN, INFINITY)));
}

TEST(TerraGrid, ResizeKeepsTheCellsInBothGrids) {
    TTerraGrid g;
    for (int i = 0; i < 18; ++i)
        for (int j = 0; j < 18; ++j) {
            g.At(j, i).y = float(j * 100 + i);
            g.At(j, i).MaterialIndex = 2 + (j + i) % 3;
        }
    ASSERT_TRUE(g.Resize(60, 200, 10, 30));
    EXPECT_FLOAT_EQ(g.CellSizeX, 60.0f / 9);
    EXPECT_FLOAT_EQ(g.CellSizeZ, 200.0f / 29);
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 10; ++j) {
            const TerraVertex& v = g.At(j, i);
            EXPECT_FLOAT_EQ(v.y, i < 18 ? float(j * 100 + i) : 0.0f) << j << ", " << i;
            EXPECT_EQ(v.MaterialIndex, i < 18 ? 2 + (j + i) % 3 : 1) << j << ", " << i;
            EXPECT_FLOAT_EQ(v.x, j * g.CellSizeX - 30);
            EXPECT_FLOAT_EQ(v.z, 100 - i * g.CellSizeZ);
        }
    // Counts of 1 would divide by zero, negative or huge ones overflow; sizes must be positive.
    const struct {
        float SizeX, SizeZ;
        int NumX, NumZ;
    } refused[] = {{60, 60, 1, 10},  {60, 60, 10, 0},     {60, 60, -4, 10},         {60, 60, 10, 1 << 30},
                   {0, 60, 10, 10},  {60, -1, 10, 10},    {NAN, 60, 10, 10},        {60, INFINITY, 10, 10}};
    for (const auto& r : refused) {
        EXPECT_FALSE(g.Resize(r.SizeX, r.SizeZ, r.NumX, r.NumZ)) << r.NumX << "x" << r.NumZ << " " << r.SizeX;
        EXPECT_EQ(g.NumX, 10);
        EXPECT_EQ(g.NumZ, 30);
        EXPECT_EQ(g.Vertices.size(), 300u);
    }
}

TEST(TerraGrid, DiagonalAlternatesBetweenNeighbours) {
    // (i + (1 when j is even)) odd: cut from (j, i) to (j + 1, i + 1).
    const struct {
        int j, i;
        bool Main;
    } cells[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}, {1, 1, true}, {2, 0, true}, {5, 4, false}};
    for (const auto& c : cells) {
        EXPECT_EQ(TTerraGrid::MainDiagonal(c.j, c.i), c.Main) << c.j << ", " << c.i;
        TerraCorner t[2][3];
        TTerraGrid::CellTriangles(c.j, c.i, t);
        // Both triangles hold the two ends of the cut.
        const TerraCorner a = c.Main ? TerraCorner{c.j, c.i} : TerraCorner{c.j, c.i + 1};
        const TerraCorner b = c.Main ? TerraCorner{c.j + 1, c.i + 1} : TerraCorner{c.j + 1, c.i};
        for (const auto& tri : t) {
            int ends = 0;
            for (const TerraCorner& k : tri) ends += (k.j == a.j && k.i == a.i) + (k.j == b.j && k.i == b.i);
            EXPECT_EQ(ends, 2) << c.j << ", " << c.i;
        }
    }
}

// Alpha of a buffer vertex.
int Alpha(const TerraBufferVertex& v) { return int(v.color >> 24); }

TEST(TerraGrid, BoundaryTrianglesGoToTheBaseAndBlendSections) {
    TTerraGrid g;
    ASSERT_TRUE(g.Resize(10, 10, 2, 2));
    std::vector<Vec3> normals;
    g.Normals(normals);
    TTerraGeometry geo;

    // One material everywhere: full sections only.
    for (TerraVertex& v : g.Vertices) v.MaterialIndex = 2;
    BuildTerraGeometry(g, normals, 3, 0.5f, 0, 0, 1, 1, geo);
    EXPECT_EQ(geo.Full[2].size(), 6u);
    EXPECT_EQ(geo.Full[0].size() + geo.Full[1].size() + geo.Blend[0].size() + geo.Blend[1].size() + geo.Blend[2].size(), 0u);

    // Corners 1, 2, 2, 2: (0, 0) is the odd one; the cell is cut through it, so both triangles
    // touch it and both are boundary triangles.
    g.At(0, 0).MaterialIndex = 1;
    ASSERT_TRUE(TTerraGrid::MainDiagonal(0, 0));
    BuildTerraGeometry(g, normals, 3, 0.5f, 0, 0, 1, 1, geo);
    EXPECT_EQ(geo.Full[0].size(), 6u);
    EXPECT_EQ(geo.Full[1].size() + geo.Full[2].size(), 0u);
    EXPECT_EQ(geo.Blend[1].size(), 6u);
    EXPECT_EQ(geo.Blend[2].size(), 6u);
    for (const auto& v : geo.Full[0]) EXPECT_EQ(Alpha(v), 255);
    // Corresponding vertices of the blend sections add up to 255 everywhere.
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(Alpha(geo.Blend[1][k]) + Alpha(geo.Blend[2][k]), 255) << k;
        const bool atOddCorner = geo.Blend[1][k].x == g.At(0, 0).x && geo.Blend[1][k].z == g.At(0, 0).z;
        EXPECT_EQ(Alpha(geo.Blend[1][k]), atOddCorner ? 255 : 0) << k;
    }
    // Texture coordinates: u = -row x tile, v = column x tile.
    for (const auto& v : geo.Full[0]) {
        const int j = v.x > 0 ? 1 : 0, i = v.z > 0 ? 0 : 1;
        EXPECT_FLOAT_EQ(v.u, -0.5f * i);
        EXPECT_FLOAT_EQ(v.v, 0.5f * j);
        EXPECT_FLOAT_EQ(v.ny, 1.0f);
    }
    // Without user materials everything is the base, opaque.
    BuildTerraGeometry(g, normals, 1, 0.5f, 0, 0, 1, 1, geo);
    EXPECT_EQ(geo.Full[0].size(), 6u);
}

TEST(TerraBrushes, TableParsingAndFallback) {
    const std::string four = "4\n1 1.0 1\n3" + std::string(9, ' ') + "\n" +
                             "0.5 1 0.5 1 0.5 1 0.5 1 1.0 1 0.5 1 0.5 1 0.5 1 0.5 0\n"
                             "5" + [] { std::string s; for (int k = 0; k < 25; ++k) s += " 0.25 1"; return s; }() +
                             "\n7" + [] { std::string s; for (int k = 0; k < 49; ++k) s += " 0.125 0"; return s; }();
    const struct {
        const char* Name;
        std::string Text;
        int FromFile;  // brushes taken from the text, the rest built in
    } cases[] = {
        {"whole", four, 4},
        {"missing", "", 0},
        {"short", "2\n1 1.0 1\n3 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1", 2},
        {"cut short", "4\n1 1.0 1\n3 1 1 1 1", 1},
        {"bad size", "3\n1 1.0 1\n0\n", 1},
        {"huge size", "2\n100000 1 1", 0},
        {"words", "four brushes", 0},
        {"negative count", "-3 1 1 1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto b = ParseTerraBrushes(c.Text, c.Name);
        ASSERT_GE(b.size(), 4u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(b[size_t(k)].Size, 2 * k + 1) << k;
            EXPECT_EQ(b[size_t(k)].Weights.size(), size_t((2 * k + 1) * (2 * k + 1)));
            EXPECT_EQ(b[size_t(k)].Flags.size(), b[size_t(k)].Weights.size());
            if (k >= c.FromFile) {
                EXPECT_EQ(b[size_t(k)].Flags[0], 1) << "built-in brushes paint";
            }
        }
    }
    const auto b = ParseTerraBrushes(four, "four");
    EXPECT_FLOAT_EQ(b[1].Weights[4], 1.0f);
    EXPECT_EQ(b[1].Flags[8], 0);
    EXPECT_FLOAT_EQ(b[3].Weights[48], 0.125f);
    EXPECT_EQ(b[3].Flags[0], 0);
}

}  // namespace
