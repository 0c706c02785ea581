/*
 * Drapes textured rectangles over a terrain. Each decal takes the grid cells under its turned
 * rectangle, copies their triangles into a vertex buffer of its own and gives every vertex a
 * texture coordinate measured from the rectangle. Editing calls that change place, size or alpha
 * end in RebuildDecal, and Update rebuilds all decals when the terrain's GeometryVersion differs
 * from SeenVersion or while RebuildCounter runs down after a load. BufferSource remembers which
 * buffer manager the handles came from, and they are released, filled or drawn only while that
 * manager is still the current one.
 */
#include "nodes/terrain/TNode_GFX_TerraDecal.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstring>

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

// A size of 0 (or one missing from the file) would divide the texture coordinates by zero.
float SaneSize(float s) { return (std::isfinite(s) && s > 1e-4f) ? s : 1.0f; }

}  // namespace

TNode_GFX_TerraDecal::~TNode_GFX_TerraDecal() = default;

// Null when there is no owner or the owner is not a terrain, so callers test the result before
// using the grid.
TNode_Terra* TNode_GFX_TerraDecal::Terrain() const { return dynamic_cast<TNode_Terra*>(Owner); }

// A Scene that is already set is kept; otherwise the owner's is taken, which has to happen before
// the buffer manager is looked up and the render entry registered.
void TNode_GFX_TerraDecal::AttachTo(TNode* owner) {
    Owner = owner;
    if (!Scene && owner) Scene = owner->Scene;
    Decals.clear();
    SelectedDecal = -1;
    RebuildCounter = 0;
    Editing = false;
    BufferSource = ServicesOf(Scene).Buffers;
    if (Scene) Scene->RegisterRender(this, 11);
}

void TNode_GFX_TerraDecal::Detach() {
    for (TerraDecal& d : Decals) FreeBuffer(d);
    if (Scene) Scene->UnregisterRender(this);
}

// A handle means something only to the manager that made it, so it is released only if that
// manager is still current. The fields are reset either way, which makes the next RebuildDecal
// create a new buffer.
void TNode_GFX_TerraDecal::FreeBuffer(TerraDecal& d) {
    CBufferManager* buffers = ServicesOf(Scene).Buffers;
    if (buffers && buffers == BufferSource && d.Buffer >= 0) buffers->ReleaseVertexBuffer(d.Buffer);
    d.Buffer = -1;
    d.Capacity = 0;
    d.Triangles = 0;
}

// Switching BufferSource has to come before RebuildAll, because RebuildDecal fills nothing while
// the current manager differs from it.
void TNode_GFX_TerraDecal::OnServicesChanged() {
    const TSceneServices& s = ServicesOf(Scene);
    if (s.Buffers != BufferSource) {
        // These handles belong to the previous manager, so they are forgotten rather than released
        // to the new one.
        for (TerraDecal& d : Decals) d.Buffer = -1, d.Capacity = 0;
        BufferSource = s.Buffers;
    }
    for (TerraDecal& d : Decals) {
        char name[sizeof d.TexName];
        CopyText(name, d.TexName);
        // A decal still carrying the placeholder name gets an empty handle instead of a try at
        // loading a file of that name.
        d.Texture = strcmp(name, kNotLoaded) == 0 ? TTextureHandle() : CTextureManager::LoadOrName(s.Textures, name, kTextureFolder);
    }
    RebuildAll();
}

// Frees this node's own buffers before the list is replaced, since the assignment overwrites their
// handles.
void TNode_GFX_TerraDecal::CopyFieldsFrom(const TNode_GFX_TerraDecal& o) {
    for (TerraDecal& d : Decals) FreeBuffer(d);
    Decals = o.Decals;
    // The copied handles still belong to the other node. Dropping them gives each node its own
    // buffers, so neither writes into nor releases the other's.
    for (TerraDecal& d : Decals) d.Buffer = -1, d.Capacity = 0, d.Triangles = 0;
    SelectedDecal = o.SelectedDecal;
    RebuildAll();
}

// ---- geometry -------------------------------------------------------------------------------

void TNode_GFX_TerraDecal::DecalUV(const TerraDecal& d, float vx, float vz, float& u, float& v) {
    const float a = DegToRad(d.angle), c = std::cos(a), s = std::sin(a);
    const float dx = SaneSize(d.dx), dz = SaneSize(d.dz);
    // The offset from the centre is turned into the rectangle's own axes and divided by its size,
    // so points inside give 0..1. At angle 0, u falls as x grows: with d.x = 10, dx = 4 and vx = 9
    // it is (2 + 1) / 4 = 0.75. In general u falls along (cos a, sin a) in x and z, the same axis
    // the manipulator is given.
    u = (dx / 2 + c * (d.x - vx) - s * (vz - d.z)) / dx;
    v = (dz / 2 + s * (d.x - vx) + c * (vz - d.z)) / dz;
}

// Works on the upright bounding box of the turned rectangle, so at a slant some returned cells lie
// outside the rectangle itself. They do no harm to the picture, because their texture coordinates
// fall outside 0..1.
void TNode_GFX_TerraDecal::CoveredCells(const TNode_Terra& terrain, const TerraDecal& d, int& col0, int& row0,
                                        int& col1, int& row1) {
    const TTerraGrid& g = terrain.Grid;
    const float a = DegToRad(d.angle), c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    const float dx = SaneSize(d.dx), dz = SaneSize(d.dz);
    // Half extents of the turned rectangle along x and z. A 2 x 2 decal at 45 degrees reaches
    // about 1.41 each way; at 90 degrees dx and dz simply change places.
    const float ex = c * dx / 2 + s * dz / 2, ez = s * dx / 2 + c * dz / 2;
    const float minX = d.x - ex, maxX = d.x + ex, minZ = d.z - ez, maxZ = d.z + ez;
    // An empty range is set first, so the early return below reports no cells.
    col0 = 0, row0 = 0, col1 = -1, row1 = -1;
    // A decal wholly off the grid covers nothing (and a non-finite place is off the grid).
    if (!(maxX >= -g.SizeX / 2 && minX <= g.SizeX / 2 && maxZ >= -g.SizeZ / 2 && minZ <= g.SizeZ / 2)) return;
    // A cell only touched along its border is not covered: the far ends round up, less one.
    const auto clampCol = [&](float c) { return int(std::clamp(c, 0.0f, float(g.NumX - 2))); };
    // A line of NumZ vertices has NumZ - 1 cells, so the last cell index is NumZ - 2.
    const auto clampRow = [&](float r) { return int(std::clamp(r, 0.0f, float(g.NumZ - 2))); };
    // Example: SizeX 100, cells of 10, a decal at x = 0 with dx = 20 and angle 0. The left end
    // gives floor(40 / 10) = 4 and the right end ceil(60 / 10) - 1 = 5, so columns 4 and 5 are
    // covered.
    col0 = clampCol(std::floor((g.SizeX / 2 + minX) / g.CellSizeX));
    col1 = clampCol(std::ceil((g.SizeX / 2 + maxX) / g.CellSizeX) - 1);
    // Rows run from the +z edge towards -z, so the first row comes from maxZ and the last from
    // minZ.
    row0 = clampRow(std::floor((g.SizeZ / 2 - maxZ) / g.CellSizeZ));
    row1 = clampRow(std::ceil((g.SizeZ / 2 - minZ) / g.CellSizeZ) - 1);
    // If the extent rounds away to nothing on a cell border, floor can give 5 where ceil less one
    // gives 4. The max keeps one cell, so the pair is not taken for an empty range.
    col1 = std::max(col0, col1);
    row1 = std::max(row0, row1);
}

// Refreshes the height, cell range and box first and the vertex buffer after that, so those values
// are up to date even when there is no buffer manager to fill a mesh with.
void TNode_GFX_TerraDecal::RebuildDecal(int index) {
    if (index < 0 || index >= int(Decals.size())) return;
    TerraDecal& d = Decals[size_t(index)];
    const TNode_Terra* terrain = Terrain();
    // Zeroed before any early return: Render skips a decal without triangles, so a rebuild that
    // stops halfway draws nothing instead of an old mesh.
    d.Triangles = 0;
    if (!terrain) return;
    const TTerraGrid& g = terrain->Grid;
    d.y = g.Height(d.x, d.z);
    CoveredCells(*terrain, d, d.Col0, d.Row0, d.Col1, d.Row1);
    if (d.Col0 > d.Col1 || d.Row0 > d.Row1) return;
    TBox& b = d.Box;
    // Starts inside out, so the first vertex sets both ends of each axis.
    b = TBox{-1e30f, 1e30f, -1e30f, 1e30f, -1e30f, 1e30f};
    // One more row and column than there are cells, because the far corners of the last cells
    // belong to the box too.
    for (int i = d.Row0; i <= d.Row1 + 1; ++i)
        for (int j = d.Col0; j <= d.Col1 + 1; ++j) {
            const Vec3 p = g.Position(j, i);
            b.maxX = std::max(b.maxX, p.x), b.minX = std::min(b.minX, p.x);
            b.maxY = std::max(b.maxY, p.y), b.minY = std::min(b.minY, p.y);
            b.maxZ = std::max(b.maxZ, p.z), b.minZ = std::min(b.minZ, p.z);
        }
    CBufferManager* buffers = ServicesOf(Scene).Buffers;
    if (!buffers || buffers != BufferSource) return;
    const uint32_t cells = uint32_t(d.Col1 - d.Col0 + 1) * uint32_t(d.Row1 - d.Row0 + 1);
    // The buffer only grows: a decal that now covers fewer cells reuses the larger one. Each cell
    // takes two triangles, six vertices, so a range of 2 x 2 cells needs 24.
    if (d.Buffer < 0 || d.Capacity < cells * 6) {
        if (!buffers->CreateVertexBuffer(d.Buffer, kFormatMesh36, cells * 6)) return;
        d.Capacity = cells * 6;
    }
    auto* out = static_cast<TerraBufferVertex*>(buffers->LockVertexBuffer(d.Buffer));
    if (!out) return;
    // Alpha goes into the top byte over white, rounded to the nearest step: 0.5 becomes 128,
    // giving 0x80FFFFFF.
    const uint32_t color = (uint32_t(std::clamp(d.alpha, 0.0f, 1.0f) * 255.0f + 0.5f) << 24) | 0xFFFFFFu;
    TerraCorner tri[2][3];
    for (int i = d.Row0; i <= d.Row1; ++i)
        for (int j = d.Col0; j <= d.Col1; ++j) {
            // The corners come from the grid's own split of the cell, so the decal follows the
            // same slopes as the grid and not a second diagonal.
            TTerraGrid::CellTriangles(j, i, tri);
            for (const auto& t : tri)
                for (const TerraCorner& c : t) {
                    const Vec3 p = g.Position(c.j, c.i);
                    const Vec3 n = g.Normal(c.j, c.i);
                    float u = 0, v = 0;
                    // Whole cells are meshed, so vertices beyond the rectangle get coordinates
                    // outside 0..1; the border addressing set in Render hides that part.
                    DecalUV(d, p.x, p.z, u, v);
                    *out++ = TerraBufferVertex{p.x, p.y, p.z, n.x, n.y, n.z, color, u, v};
                }
        }
    buffers->UnlockVertexBuffer(d.Buffer);
    // Set last, once the buffer is filled and unlocked, since this count is what lets Render draw
    // the decal.
    d.Triangles = int(cells * 2);
}

void TNode_GFX_TerraDecal::RebuildAll() {
    // Noted here so that Update does not see the same terrain version as new and rebuild again on
    // the next frame.
    if (const TNode_Terra* t = Terrain()) SeenVersion = t->GeometryVersion;
    for (int i = 0; i < int(Decals.size()); ++i) RebuildDecal(i);
}

// ---- editing --------------------------------------------------------------------------------

int TNode_GFX_TerraDecal::AddDecal() {
    Decals.push_back(TerraDecal());
    SelectedDecal = int(Decals.size()) - 1;
    Editing = true;
    RebuildDecal(SelectedDecal);
    return SelectedDecal;
}

// Later decals move down by one index, so the selection is cleared rather than left pointing at a
// neighbour. The buffer must be freed before the erase, because the handle goes with the element.
void TNode_GFX_TerraDecal::DeleteDecal(int index) {
    if (index < 0 || index >= int(Decals.size())) return;
    FreeBuffer(Decals[size_t(index)]);
    Decals.erase(Decals.begin() + index);
    SelectedDecal = -1;
}

int TNode_GFX_TerraDecal::CopyDecal(int index) {
    if (index < 0 || index >= int(Decals.size())) return -1;
    // Taken by value, since push_back may move the vector's storage. The handle is dropped so that
    // the copy gets a buffer of its own.
    TerraDecal copy = Decals[size_t(index)];
    copy.Buffer = -1, copy.Capacity = 0, copy.Triangles = 0;
    Decals.push_back(copy);
    SelectedDecal = int(Decals.size()) - 1;
    RebuildDecal(SelectedDecal);
    return SelectedDecal;
}

// No rebuild is needed: the mesh does not depend on the texture, which Render binds from the
// handle. A null name is stored as an empty one.
void TNode_GFX_TerraDecal::SetTexture(int index, const char* texName) {
    if (index < 0 || index >= int(Decals.size())) return;
    TerraDecal& d = Decals[size_t(index)];
    CopyText(d.TexName, texName ? texName : "");
    d.Texture = CTextureManager::LoadOrName(ServicesOf(Scene).Textures, d.TexName, kTextureFolder);
}

void TNode_GFX_TerraDecal::SetAlpha(int index, float alpha) {
    if (index < 0 || index >= int(Decals.size())) return;
    Decals[size_t(index)].alpha = std::clamp(alpha, 0.0f, 1.0f);
    // Alpha is stored in the vertex colours, so a new value shows only after the mesh is written
    // again.
    RebuildDecal(index);
}

void TNode_GFX_TerraDecal::PlaceDecal(int index, const Vec3& worldPosition, const Vec3& axisX, float scale) {
    const TNode_Terra* terrain = Terrain();
    if (!terrain || index < 0 || index >= int(Decals.size())) return;
    TerraDecal& d = Decals[size_t(index)];
    Matrix inv;
    // Without an inverse the world position cannot be brought into terrain units, so the decal is
    // left as it was.
    if (!MatrixInverse(inv, terrain->WorldMatrix())) return;
    const Vec3 local = Vec3TransformCoord(worldPosition, inv);
    d.x = std::clamp(local.x, -terrain->Grid.SizeX / 2, terrain->Grid.SizeX / 2);
    d.z = std::clamp(local.z, -terrain->Grid.SizeZ / 2, terrain->Grid.SizeZ / 2);
    if (axisX.x != 0 || axisX.z != 0) {
        // atan covers only -90..90, so the signs of the axis pick the half turn. Axis (-1, 0, 1)
        // gives -45 + 180 = 135, (1, 0, -1) gives -45 + 360 = 315, and x = 0 with negative z gives
        // -90 + 360 = 270.
        float a = axisX.x != 0 ? RadToDeg(std::atan(axisX.z / axisX.x)) : (axisX.z > 0 ? 90.0f : -90.0f);
        if (axisX.x < 0) a += 180;
        else if (axisX.z < 0) a += 360;
        d.angle = a;
    }
    // The manipulator scales uniformly: a decal keeps its proportions (a square one stays
    // square; a longer one loaded from a file is not squashed by a move).
    const float dx = SaneSize(scale);
    // Must run before d.dx is overwritten, as it needs the old width. A 2 x 1 decal scaled to 4
    // gets dz = 1 * 4 / 2 = 2.
    d.dz = SaneSize(d.dz * dx / SaneSize(d.dx));
    d.dx = dx;
    RebuildDecal(index);
}

// Projects each centre and tests the point against a square around it that ignores the decal's
// angle. The selection is overwritten even on a miss, so a caller that wants to notice a change
// must save it first.
int TNode_GFX_TerraDecal::PickDecal(float px, float py, const Matrix& view, const Matrix& projection) {
    SelectedDecal = -1;
    const TNode_Terra* terrain = Terrain();
    if (!terrain) return -1;
    const Matrix world = terrain->WorldMatrix();
    for (int k = 0; k < int(Decals.size()); ++k) {
        const TerraDecal& d = Decals[size_t(k)];
        const Vec3 centre = Vec3TransformCoord({d.x, terrain->HeightAt(d.x, d.z), d.z}, world);
        const Vec3 v = Vec3TransformCoord(centre, view);
        // Centres at or behind the eye are skipped; the projection below divides by v.z.
        if (v.z <= 0) continue;
        // A quarter of the diagonal, so a 1 x 1 decal is picked within about 0.35 of its centre.
        const float half = 0.25f * std::sqrt(d.dx * d.dx + d.dz * d.dz);
        const auto sx = [&](float x) { return (x * projection._11 / v.z + 1) / 2; };
        const auto sy = [&](float y) { return (1 - y * projection._22 / v.z) / 2; };
        const float x0 = sx(v.x - half), x1 = sx(v.x + half), y0 = sy(v.y + half), y1 = sy(v.y - half);
        if (px >= std::min(x0, x1) && px <= std::max(x0, x1) && py >= std::min(y0, y1) && py <= std::max(y0, y1))
            SelectedDecal = k;
    }
    return SelectedDecal;
}

// ---- frame ----------------------------------------------------------------------------------

void TNode_GFX_TerraDecal::Update(float) {
    const TNode_Terra* t = Terrain();
    // ReadProperties sets the counter to 2, so the meshes are rebuilt on the next two updates
    // whatever the terrain's version says.
    if (RebuildCounter > 0) {
        --RebuildCounter;
        RebuildAll();
    } else if (t && t->GeometryVersion != SeenVersion) {
        RebuildAll();
    }
}

void TNode_GFX_TerraDecal::Render() {
    const TSceneServices& s = ServicesOf(Scene);
    const TNode_Terra* terrain = Terrain();
    if (!terrain || !s.Device || !s.Transforms || !s.Effects || !s.Buffers || s.Buffers != BufferSource) return;
    const TEffectHandle effect = s.Effects->Find("Terra");
    if (effect.Index < 0) return;
    CRenderDevice& device = *s.Device;
    TTransformState& tr = *s.Transforms;
    const Matrix savedWorld = tr.GetWorld();
    tr.SetWorld(terrain->WorldMatrix());
    const uint32_t addressU = device.GetSamplerState(0, SAMP_ADDRESSU);
    const uint32_t addressV = device.GetSamplerState(0, SAMP_ADDRESSV);
    const uint32_t border = device.GetSamplerState(0, SAMP_BORDERCOLOR);
    // Cells reach past the rectangle, and a wrapping address mode would repeat the texture there.
    // The previous sampler states are put back after the loop, since they belong to the device and
    // not to this node.
    device.SetSamplerState(0, SAMP_ADDRESSU, TADDRESS_BORDER);
    device.SetSamplerState(0, SAMP_ADDRESSV, TADDRESS_BORDER);
    device.SetSamplerState(0, SAMP_BORDERCOLOR, 0);  // transparent: nothing outside the rectangle
    // Read after SetWorld, so that the product includes the terrain's world matrix.
    s.Effects->SetMatrix(effect, "matWorldViewProj", tr.GetWorldViewProj().Data());
    for (const TerraDecal& d : Decals) {
        if (d.Triangles <= 0 || d.Buffer < 0) continue;
        s.Effects->Begin(effect, "TerraBlendAlpha");
        while (s.Effects->NextPass(effect)) {
            if (s.Textures) s.Textures->Bind(0, d.Texture.Index);
            s.Buffers->SetStream(0, d.Buffer);
            device.DrawPrimitive(PT_TRIANGLELIST, 0, uint32_t(d.Triangles));
            s.Effects->EndPass(effect);
        }
        s.Effects->End(effect);
    }
    if (s.Textures) s.Textures->Bind(0, -1);
    device.SetSamplerState(0, SAMP_BORDERCOLOR, border);
    device.SetSamplerState(0, SAMP_ADDRESSU, addressU);
    device.SetSamplerState(0, SAMP_ADDRESSV, addressV);
    tr.SetWorld(savedWorld);
}

// ---- scene file -----------------------------------------------------------------------------

void TNode_GFX_TerraDecal::WriteProperties(TSceneWriter& w) {
    TNode_GFX::WriteProperties(w);
    const int level = kPropertyLevel;
    // Height, box and cell range are not written, because RebuildDecal works them out from the
    // terrain.
    for (const TerraDecal& d : Decals) {
        w.Line(level, "<Decal>\n");
        w.Real(level + 1, "x", d.x);
        w.Real(level + 1, "z", d.z);
        w.Real(level + 1, "dx", d.dx);
        w.Real(level + 1, "dz", d.dz);
        w.Real(level + 1, "angle", d.angle);
        w.Real(level + 1, "alpha", d.alpha);
        w.Text(level + 1, "TexName", d.TexName);
        w.Line(level, "</Decal>\n");
    }
}

void TNode_GFX_TerraDecal::ReadProperties(const tinyxml2::XMLElement* e) {
    if (!e) return;
    TNode_GFX::ReadProperties(e);
    int fixed = 0;
    for (const tinyxml2::XMLElement* x = e->FirstChildElement("Decal"); x; x = x->NextSiblingElement("Decal")) {
        TerraDecal d;
        d.x = d.z = d.angle = 0;
        ReadReal(x, "x", d.x);
        ReadReal(x, "z", d.z);
        ReadReal(x, "dx", d.dx);
        ReadReal(x, "dz", d.dz);
        ReadReal(x, "angle", d.angle);
        ReadReal(x, "alpha", d.alpha);
        ReadText(x, "TexName", d.TexName);
        // SaneSize returns a usable size unchanged, so any difference marks a replaced one. NaN is
        // counted too, as it compares unequal to everything.
        if (SaneSize(d.dx) != d.dx || SaneSize(d.dz) != d.dz) ++fixed;
        d.dx = SaneSize(d.dx);
        d.dz = SaneSize(d.dz);
        if (!std::isfinite(d.x)) d.x = 0;
        if (!std::isfinite(d.z)) d.z = 0;
        if (!std::isfinite(d.angle)) d.angle = 0;
        d.alpha = std::isfinite(d.alpha) ? std::clamp(d.alpha, 0.0f, 1.0f) : 1.0f;
        if (strcmp(d.TexName, kNotLoaded) != 0)
            d.Texture = CTextureManager::LoadOrName(ServicesOf(Scene).Textures, d.TexName, kTextureFolder);
        Decals.push_back(d);
    }
    if (fixed) Log().Write("Decals on %s: %d decals without a usable size are 1 x 1", Owner ? Owner->Name : "", fixed);
    // No mesh is built here; the next updates do it through this counter.
    RebuildCounter = 2;
}
