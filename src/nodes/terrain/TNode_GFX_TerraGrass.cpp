/*
 * Grows clumps of grass on a terrain. Each type has a texture, a size range and one clump count
 * per grid vertex in Intensity; RebuildType turns these into a single vertex buffer of crossed
 * quads, which Render draws with the "Grass" effect and the running Time. SyncWithTerrain keeps
 * the counts fitted to the grid and rebuilds when GeometryVersion changes; it runs on each Update,
 * before painting and before saving. In the editor PickVertex chooses a vertex and PaintPicked
 * writes the brush value there. Buffer handles are used only while BufferSource is the current
 * buffer manager.
 */
#include "nodes/terrain/TNode_GFX_TerraGrass.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>

#include "mesh/EditorMesh.h"
#include "nodes/terrain/TNode_Terra.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "render/BufferManager.h"
#include "render/CEffectManager.h"
#include "render/Math.h"
#include "render/RenderDevice.h"
#include "scene/SceneValues.h"
#include "scene/TScene.h"

namespace {

// A value 0..1 fixed by the clump's place, so a rebuild (every edit of the ground) leaves each
// clump where it stood instead of reshuffling the whole field.
float Hash01(uint32_t x) {
    // Without this offset an input of 0 would pass through all the steps below as 0.
    x += 0x9E3779B9u;
    x = (x ^ (x >> 16)) * 0x85EBCA6Bu;
    x = (x ^ (x >> 13)) * 0xC2B2AE35u;
    x ^= x >> 16;
    // Only 24 bits are kept, as many as a float holds exactly, so the result runs from 0 to 1 with
    // both ends possible.
    return float(x & 0xFFFFFFu) / float(0xFFFFFF);
}

int ClampIntensity(int v) { return std::clamp(v, 0, TNode_GFX_TerraGrass::kMaxIntensity); }

}  // namespace

TNode_GFX_TerraGrass::~TNode_GFX_TerraGrass() = default;

// Null without an owner or when the owner is not a terrain; callers must test for it.
TNode_Terra* TNode_GFX_TerraGrass::Terrain() const { return dynamic_cast<TNode_Terra*>(Owner); }

void TNode_GFX_TerraGrass::AttachTo(TNode* owner) {
    Owner = owner;
    if (!Scene && owner) Scene = owner->Scene;
    Types.clear();
    CurrentType = -1;
    BrushValue = 5;
    PickedCol = PickedRow = -1;
    Time = 0;
    Editing = false;
    // GridX and GridZ hold the grid size that the Intensity arrays are laid out for, which
    // SyncWithTerrain compares with the terrain's present size.
    if (const TNode_Terra* t = Terrain()) GridX = t->Grid.NumX, GridZ = t->Grid.NumZ;
    if (Scene) Scene->RegisterRender(this, 11);
    BufferSource = ServicesOf(Scene).Buffers;
}

void TNode_GFX_TerraGrass::Detach() {
    for (GrassType& t : Types) FreeBuffer(t);
    if (Scene) Scene->UnregisterRender(this);
}

// The handle goes back only to the manager that made it; under another one it is just forgotten.
// Clearing Capacity makes the next RebuildType create a buffer.
void TNode_GFX_TerraGrass::FreeBuffer(GrassType& type) {
    CBufferManager* buffers = ServicesOf(Scene).Buffers;
    if (buffers && buffers == BufferSource && type.Buffer >= 0) buffers->ReleaseVertexBuffer(type.Buffer);
    type.Buffer = -1;
    type.Capacity = 0;
    type.Triangles = 0;
}

void TNode_GFX_TerraGrass::OnServicesChanged() {
    const TSceneServices& s = ServicesOf(Scene);
    if (s.Buffers != BufferSource) {
        // The old manager's handles mean nothing to the new one, so they are dropped without a
        // release. BufferSource must be switched before the loop below, or RebuildType would
        // return without filling anything.
        for (GrassType& t : Types) t.Buffer = -1, t.Capacity = 0;
        BufferSource = s.Buffers;
    }
    for (int i = 0; i < int(Types.size()); ++i) {
        Types[size_t(i)].Texture = CTextureManager::LoadOrName(s.Textures, Types[size_t(i)].TexName, kTextureFolder);
        RebuildType(i);
    }
}

void TNode_GFX_TerraGrass::CopyFieldsFrom(const TNode_GFX_TerraGrass& o) {
    for (GrassType& t : Types) FreeBuffer(t);
    Types = o.Types;
    // The copied handles belong to the other node; each node must fill and release only its own
    // buffers.
    for (GrassType& t : Types) t.Buffer = -1, t.Capacity = 0, t.Triangles = 0;
    CurrentType = o.CurrentType;
    BrushValue = o.BrushValue;
    // The counts are stored in rows of GridX, so the grid size has to travel with the arrays.
    GridX = o.GridX, GridZ = o.GridZ;
    for (int i = 0; i < int(Types.size()); ++i) RebuildType(i);
}

// Clamps each count just as RebuildType does, so the sum matches the clumps it will place. It is
// 64 bits wide, so large grids do not overflow it.
int64_t TNode_GFX_TerraGrass::ClumpTotal(const GrassType& type) {
    int64_t total = 0;
    for (int v : type.Intensity) total += ClampIntensity(v);
    return total;
}

// Moves the counts to the new grid first and rebuilds second. The order matters: RebuildType only
// resizes the flat array, which would shift the rows when the width has changed.
void TNode_GFX_TerraGrass::SyncWithTerrain() {
    const TNode_Terra* t = Terrain();
    if (!t) return;
    if (t->Grid.NumX != GridX || t->Grid.NumZ != GridZ) {
        // The vertices that were in both grids keep their clumps, as the terrain keeps heights.
        for (GrassType& type : Types) {
            std::vector<int> fresh(size_t(t->Grid.NumX) * size_t(t->Grid.NumZ), 0);
            for (int i = 0; i < std::min(GridZ, t->Grid.NumZ); ++i)
                for (int j = 0; j < std::min(GridX, t->Grid.NumX); ++j) {
                    // The same column and row get a new flat index when the width changes. Going
                    // from 3 to 5 columns, column 1 of row 2 moves from 1 + 2 * 3 = 7 to 1 + 2 * 5
                    // = 11.
                    const size_t from = size_t(j) + size_t(i) * size_t(GridX);
                    if (from < type.Intensity.size()) fresh[size_t(j) + size_t(i) * size_t(t->Grid.NumX)] = type.Intensity[from];
                }
            type.Intensity.swap(fresh);
        }
        GridX = t->Grid.NumX;
        GridZ = t->Grid.NumZ;
        // The picked vertex may not exist in the new grid, so it has to be picked again.
        PickedCol = PickedRow = -1;
    }
    // A change in the ground's shape needs a rebuild even at the same grid size, because each
    // clump's height is stored in its vertices.
    if (SeenVersion != t->GeometryVersion) {
        SeenVersion = t->GeometryVersion;
        for (int i = 0; i < int(Types.size()); ++i) RebuildType(i);
    }
}

// Writes all clumps of one type in vertex order. Early returns leave the type without triangles,
// and Render then skips it.
void TNode_GFX_TerraGrass::RebuildType(int index) {
    if (index < 0 || index >= int(Types.size())) return;
    GrassType& type = Types[size_t(index)];
    const TNode_Terra* terrain = Terrain();
    type.Triangles = 0;
    if (!terrain) return;
    const TTerraGrid& g = terrain->Grid;
    // Gives every vertex a count, new ones 0, so the loop below can index by vertex without a
    // check.
    type.Intensity.resize(g.Vertices.size(), 0);
    SeenVersion = terrain->GeometryVersion;
    int64_t total = ClumpTotal(type);
    if (total > kMaxClumps) {
        Log().Write("Grass on %s: %lld clumps of %s, only the first %lld placed", Owner ? Owner->Name : "",
                    (long long)total, type.TexName, (long long)kMaxClumps);
        // Clumps are placed in vertex order, so beyond the limit it is the last vertices of the
        // grid that stay bare.
        total = kMaxClumps;
    }
    CBufferManager* buffers = ServicesOf(Scene).Buffers;
    if (total == 0 || !buffers || buffers != BufferSource) return;
    // Two quads of two triangles make 12 vertices a clump: 100 clumps need 1200 vertices and give
    // 400 triangles.
    const uint32_t vertices = uint32_t(total * 12);
    if (type.Buffer < 0 || type.Capacity < vertices) {
        if (!buffers->CreateVertexBuffer(type.Buffer, kFormatMesh36, vertices)) return;
        type.Capacity = vertices;
    }
    auto* out = static_cast<TerraBufferVertex*>(buffers->LockVertexBuffer(type.Buffer));
    if (!out) return;
    int64_t placed = 0;
    for (size_t v = 0; v < g.Vertices.size() && placed < total; ++v) {
        const int count = ClampIntensity(type.Intensity[v]);
        for (int k = 0; k < count && placed < total; ++k, ++placed) {
            // Vertex, clump number and type all enter the seed, so clumps on one vertex differ and
            // two types painted on it do not stand in the same spots. The offsets 1 to 3 below
            // draw further values for the same clump.
            const uint32_t seed = uint32_t(v * 2654435761u) ^ uint32_t(k * 40503u) ^ uint32_t(index * 977u);
            // Runs evenly between the limits: with 1 and 3 a hash of 0.25 gives a height of 1.5.
            const float h = type.MinHgt + Hash01(seed) * (type.MaxHgt - type.MinHgt);
            // Half the width, because the quads run from -w to w around the root.
            const float w = (type.MinWd + Hash01(seed + 1) * (type.MaxWd - type.MinWd)) / 2;
            // Clumps of the edge vertices stay on the terrain instead of floating past its edge.
            const float x = std::clamp(g.Vertices[v].x + Hash01(seed + 2) * g.CellSizeX - g.CellSizeX / 2,
                                       -g.SizeX / 2, g.SizeX / 2);
            // Spreads clumps up to half a cell either side of the vertex: with cells of 4 and a
            // hash of 0.75 the shift is 3 - 2 = 1.
            const float z = std::clamp(g.Vertices[v].z + Hash01(seed + 3) * g.CellSizeZ - g.CellSizeZ / 2,
                                       -g.SizeZ / 2, g.SizeZ / 2);
            // Taken at the shifted place rather than at the vertex, so the root sits on the slope
            // between vertices.
            const float y = g.Height(x, z);
            // Two quads crossing at right angles; v = 1 at the ground, 0 at the tips.
            const float quad[6][3] = {{-w, 0, 0}, {-w, h, 1}, {w, h, 2}, {-w, 0, 0}, {w, h, 2}, {w, 0, 3}};
            // The first quad stands along x, the second along z. The position slot holds only the
            // corner's offset from the root, and the root itself goes into the slot where a decal
            // vertex has its normal, so a corner's place on the terrain is the sum of the two.
            for (int q = 0; q < 2; ++q)
                for (const auto& c : quad) {
                    // The third number in the table is the corner, not a z value: 0 and 3 are at
                    // the ground, 1 and 2 at the tips.
                    const int corner = int(c[2]);
                    const float u = (corner == 0 || corner == 1) ? 0.0f : 1.0f;
                    const float tv = (corner == 1 || corner == 2) ? 0.0f : 1.0f;
                    *out++ = q == 0 ? TerraBufferVertex{c[0], c[1], 0, x, y, z, 0xFFFFFFFFu, u, tv}
                                    : TerraBufferVertex{0, c[1], c[0], x, y, z, 0xFFFFFFFFu, u, tv};
                }
        }
    }
    buffers->UnlockVertexBuffer(type.Buffer);
    // Counts what was really written, four triangles a clump, and is set only after the unlock.
    type.Triangles = int(placed * 4);
}

// ---- editing --------------------------------------------------------------------------------

int TNode_GFX_TerraGrass::AddType(const char* texName) {
    GrassType t;
    CopyText(t.TexName, texName ? texName : "");
    t.Texture = CTextureManager::LoadOrName(ServicesOf(Scene).Textures, t.TexName, kTextureFolder);
    // All counts start at 0, so there is nothing to draw and no rebuild is needed until something
    // is painted.
    if (const TNode_Terra* terrain = Terrain()) t.Intensity.assign(terrain->Grid.Vertices.size(), 0);
    Types.push_back(std::move(t));
    CurrentType = int(Types.size()) - 1;
    return CurrentType;
}

void TNode_GFX_TerraGrass::DeleteType(int index) {
    if (index < 0 || index >= int(Types.size())) return;
    FreeBuffer(Types[size_t(index)]);
    Types.erase(Types.begin() + index);
    // The current index stays unless it now lies past the end: deleting the last of three types
    // while it is current gives 1, and deleting the only one gives -1.
    CurrentType = Types.empty() ? -1 : std::min(CurrentType, int(Types.size()) - 1);
}

void TNode_GFX_TerraGrass::SetTexture(int index, const char* texName) {
    if (index < 0 || index >= int(Types.size())) return;
    GrassType& t = Types[size_t(index)];
    CopyText(t.TexName, texName ? texName : "");
    t.Texture = CTextureManager::LoadOrName(ServicesOf(Scene).Textures, t.TexName, kTextureFolder);
}

void TNode_GFX_TerraGrass::SetSizes(int index, float minHgt, float maxHgt, float minWd, float maxWd) {
    if (index < 0 || index >= int(Types.size())) return;
    GrassType& t = Types[size_t(index)];
    t.MinHgt = minHgt, t.MaxHgt = maxHgt, t.MinWd = minWd, t.MaxWd = maxWd;
    // Sizes are part of the vertices, so they need a rebuild. The clumps keep their places, since
    // those come from the hash and the grid alone.
    RebuildType(index);
}

// Sends a ray from the eye through the screen point and asks the grid for the vertex it hits, all
// in the terrain's own frame.
bool TNode_GFX_TerraGrass::PickVertex(float px, float py, const Matrix& view, const Matrix& projection) {
    // Cleared first, so a miss leaves no vertex picked and neither painting nor the marker uses an
    // old one.
    PickedCol = PickedRow = -1;
    const TNode_Terra* terrain = Terrain();
    if (!terrain || projection._11 == 0 || projection._22 == 0) return false;
    Matrix invView, invWorld;
    if (!MatrixInverse(invView, view) || !MatrixInverse(invWorld, terrain->WorldMatrix())) return false;
    // Screen 0..1 with y down becomes a view direction at depth 1. The middle (0.5, 0.5) looks
    // straight ahead as (0, 0, 1); px = 0.75 with _11 = 1 gives x = 0.5.
    const Vec3 viewDir{(2 * px - 1) / projection._11, -(2 * py - 1) / projection._22, 1};
    const Vec3 worldDir = Vec3Normalize(Vec3TransformNormal(viewDir, invView));
    // The eye is the view frame's origin, carried to the world and then into the terrain's frame.
    const Vec3 origin = Vec3TransformCoord(Vec3TransformCoord({0, 0, 0}, invView), invWorld);
    // The distance limit is in world units: a unit world direction carried into the terrain's
    // frame keeps t measured in them.
    const Vec3 dir = Vec3TransformNormal(worldDir, invWorld);
    int j = 0, i = 0;
    float t = 0;
    if (!terrain->Grid.Pick(origin, dir, j, i, t, 5000.0f)) return false;
    PickedCol = j;
    PickedRow = i;
    return true;
}

void TNode_GFX_TerraGrass::PaintPicked() {
    // Must come first: the index below assumes the present grid width, and RebuildType marks the
    // terrain version as seen for the whole node, so types not yet rebuilt for it would be left
    // behind.
    SyncWithTerrain();
    const TNode_Terra* terrain = Terrain();
    if (!terrain || CurrentType < 0 || CurrentType >= int(Types.size()) || PickedCol < 0 || PickedRow < 0) return;
    GrassType& t = Types[size_t(CurrentType)];
    const size_t at = size_t(PickedCol) + size_t(PickedRow) * size_t(terrain->Grid.NumX);
    if (at >= t.Intensity.size()) return;
    // The brush sets the count rather than adding to it, so painting twice changes nothing and a
    // value of 0 removes the clumps.
    t.Intensity[at] = ClampIntensity(BrushValue);
    RebuildType(CurrentType);
}

// ---- frame ----------------------------------------------------------------------------------

void TNode_GFX_TerraGrass::Update(float dt) {
    Time += dt;
    // Terrain edits are noticed here by comparing size and version, so the grass follows the
    // ground without being told.
    SyncWithTerrain();
}

void TNode_GFX_TerraGrass::Render() {
    const TSceneServices& s = ServicesOf(Scene);
    const TNode_Terra* terrain = Terrain();
    if (!terrain || !s.Device || !s.Transforms || !s.Effects || !s.Buffers || s.Buffers != BufferSource) return;
    TTransformState& tr = *s.Transforms;
    const Matrix savedWorld = tr.GetWorld();
    tr.SetWorld(terrain->WorldMatrix());
    const TEffectHandle effect = s.Effects->Find("Grass");
    if (effect.Index >= 0) {
        // The product has to be read after SetWorld above, as it takes in the terrain's world
        // matrix.
        s.Effects->SetMatrix(effect, "matWorldViewProj", tr.GetWorldViewProj().Data());
        s.Effects->SetFloat(effect, "fTime", Time);
        s.Effects->Begin(effect, "Grass");
        while (s.Effects->NextPass(effect)) {
            // All types share one pass, since only the texture and the vertex stream differ
            // between them.
            for (const GrassType& t : Types) {
                if (t.Triangles <= 0 || t.Buffer < 0) continue;
                if (s.Textures) s.Textures->Bind(0, t.Texture.Index);
                s.Buffers->SetStream(0, t.Buffer);
                s.Device->DrawPrimitive(PT_TRIANGLELIST, 0, uint32_t(t.Triangles));
            }
            s.Effects->EndPass(effect);
        }
        s.Effects->End(effect);
        if (s.Textures) s.Textures->Bind(0, -1);
    }
    // The marker shows only while editing a scene that is not running, and the pick is checked
    // against the present grid because the terrain may have been resized since the last sync.
    if (Editing && PickedCol >= 0 && PickedRow >= 0 && PickedCol < terrain->Grid.NumX &&
        PickedRow < terrain->Grid.NumZ && Scene && !Scene->IsSceneRunning())
        DrawEditorMesh(Scene, kMarkerMesh, Matrix(),
                       Vec3TransformCoord(terrain->Grid.Position(PickedCol, PickedRow), terrain->WorldMatrix()), 0.5f);
    tr.SetWorld(savedWorld);
}

// ---- scene file -----------------------------------------------------------------------------

void TNode_GFX_TerraGrass::WriteProperties(TSceneWriter& w) {
    TNode_GFX::WriteProperties(w);
    // Fits the counts to the grid before they are written, as the file holds them without column
    // or row.
    SyncWithTerrain();
    const int level = kPropertyLevel;
    for (const GrassType& t : Types) {
        w.Line(level, "<Grass>\n");
        w.Text(level + 1, "TexName", t.TexName);
        w.Real(level + 1, "MinHgt", t.MinHgt);
        w.Real(level + 1, "MaxHgt", t.MaxHgt);
        w.Real(level + 1, "MinWd", t.MinWd);
        w.Real(level + 1, "MaxWd", t.MaxWd);
        // One element per vertex, in vertex order. The order is the only link to the place, and
        // the spelling must match the one ReadProperties looks for.
        for (int v : t.Intensity) w.Int(level + 1, "Intencity", v);
        w.Line(level, "</Grass>\n");
    }
}

void TNode_GFX_TerraGrass::ReadProperties(const tinyxml2::XMLElement* e) {
    if (!e) return;
    TNode_GFX::ReadProperties(e);
    // The old types are replaced, so their buffers are released before the list that holds the
    // handles is cleared.
    for (GrassType& t : Types) FreeBuffer(t);
    Types.clear();
    const TNode_Terra* terrain = Terrain();
    // The terrain's grid must have its final size by now: with no terrain the count is 0 and no
    // clump counts are read.
    const size_t vertexCount = terrain ? terrain->Grid.Vertices.size() : 0;
    if (terrain) GridX = terrain->Grid.NumX, GridZ = terrain->Grid.NumZ;
    int clamped = 0;
    for (const tinyxml2::XMLElement* g = e->FirstChildElement("Grass"); g; g = g->NextSiblingElement("Grass")) {
        GrassType t;
        ReadText(g, "TexName", t.TexName);
        ReadReal(g, "MinHgt", t.MinHgt);
        ReadReal(g, "MaxHgt", t.MaxHgt);
        ReadReal(g, "MinWd", t.MinWd);
        ReadReal(g, "MaxWd", t.MaxWd);
        t.Intensity.assign(vertexCount, 0);
        const tinyxml2::XMLElement* c = g->FirstChildElement("Intencity");
        // Too few elements leave the remaining vertices at 0, and any beyond the last vertex are
        // ignored.
        for (size_t v = 0; v < vertexCount && c; ++v, c = c->NextSiblingElement("Intencity")) {
            // An element without the attribute counts as 0 but still takes up its vertex, so those
            // after it stay in place.
            const int n = ParseInt(c->Attribute("val") ? c->Attribute("val") : "0");
            if (n != ClampIntensity(n)) ++clamped;
            t.Intensity[v] = ClampIntensity(n);
        }
        t.Texture = CTextureManager::LoadOrName(ServicesOf(Scene).Textures, t.TexName, kTextureFolder);
        Types.push_back(std::move(t));
    }
    if (clamped)
        Log().Write("Grass on %s: %d clump counts outside 0..%d were clamped", Owner ? Owner->Name : "", clamped,
                    kMaxIntensity);
    // The first type becomes current, or none if the file had no grass.
    CurrentType = Types.empty() ? -1 : 0;
    for (int i = 0; i < int(Types.size()); ++i) RebuildType(i);
}
