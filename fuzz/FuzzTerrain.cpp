// Fuzz target for the terrain as a scene file keeps it (grid keys, materials, land cells and the
// grass, decal and shadow modifiers). A terrain that loads has a grid of the size it claims,
// answers heights and picks with finite numbers, builds the triangles of its corner patch, runs
// its modifiers, and saves to text that loads back to the same text.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/TypeTable.h"
#include "nodes/terrain/TNode_Terra.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "scene/TScene.h"
#include "scene/TTypeRegistry.h"

namespace {

void CheckGrid(const TNode_Terra& terrain) {
    const TTerraGrid& g = terrain.Grid;
    if (!TTerraGrid::ValidCount(g.NumX) || !TTerraGrid::ValidCount(g.NumZ) || !TTerraGrid::ValidSize(g.SizeX) ||
        !TTerraGrid::ValidSize(g.SizeZ))
        abort();
    if (g.Vertices.size() != size_t(g.NumX) * size_t(g.NumZ)) abort();
    float highest = 0;
    for (const TerraVertex& v : g.Vertices) {
        if (v.MaterialIndex < 1 || (v.MaterialIndex >= terrain.MaterialCount() && v.MaterialIndex != 1) ||
            !std::isfinite(v.y))
            abort();
        highest = std::max(highest, std::fabs(v.y));
    }
    // Heights near the float range overflow any plane through them; a file of such heights is
    // garbage in, not a fault of the queries.
    if (highest < 1e6f) {
        for (float fx : {-0.5f, 0.0f, 0.37f, 1.0f, 2.0f})
            for (float fz : {-1.0f, 0.5f, 1.0f})
                if (!std::isfinite(g.Height(fx * g.SizeX, fz * g.SizeZ))) abort();
    }
    int j = 0, i = 0;
    float t = 0;
    if (g.Pick({g.SizeX * 0.5f, 1e7f, g.SizeZ * 0.5f}, {0, -1, 0}, j, i, t) &&
        (j < 0 || i < 0 || j >= g.NumX - 1 || i >= g.NumZ - 1 || !(t >= 0)))
        abort();

    // The patch at the corner is what the node builds first; a whole 1024 x 1024 grid would
    // only make each input slow.
    std::vector<Vec3> normals;
    g.Normals(normals);
    if (normals.size() != g.Vertices.size()) abort();
    TTerraGeometry geometry;
    const int w = std::min(g.NumX - 1, TNode_Terra::kPatchCells), h = std::min(g.NumZ - 1, TNode_Terra::kPatchCells);
    BuildTerraGeometry(g, normals, terrain.MaterialCount(), terrain.Tile, 0, 0, w, h, geometry);
    size_t vertices = 0;
    for (const auto* sections : {&geometry.Full, &geometry.Blend})
        for (const auto& s : *sections) {
            if (s.size() % 3) abort();
            vertices += s.size();
        }
    if (vertices < size_t(w) * size_t(h) * 6) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Log().Enabled = 0;
    TScene scene(AllTypes());
    if (scene.LoadSceneText(reinterpret_cast<const char*>(data), size) != 0) return 0;
    size_t vertices = 0;
    for (const auto& node : scene.Objects)
        if (const auto* terrain = dynamic_cast<const TNode_Terra*>(node.get())) {
            CheckGrid(*terrain);
            vertices += terrain->Grid.Vertices.size();
        }
    // A dozen bytes of keys make a grid of a million vertices, saved as a million elements;
    // that is the format, and a fuzzer spending seconds on each such save finds nothing more.
    if (vertices > 128 * 128) return 0;

    const std::string first = scene.SaveSceneText();
    TScene settled(AllTypes()), back(AllTypes());
    if (settled.LoadSceneText(first.data(), first.size()) != 0) abort();
    const std::string text = settled.SaveSceneText();
    if (back.LoadSceneText(text.data(), text.size()) != 0 || back.SaveSceneText() != text) abort();

    SeedRandom(1);
    scene.StartRunning();
    for (int k = 0; k < 3; ++k) scene.Update(0.05f);
    scene.StopRunning();
    return 0;
}
