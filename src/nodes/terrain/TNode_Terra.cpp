/*
 * Keeps an editable height grid and draws it as rectangular patches with one vertex buffer per
 * material slot. Edits go into Grid first; RebuildVertices then refreshes the patches around a few
 * changed vertices, RebuildAll refreshes them all, and MakePatches lays them out anew when the
 * grid's dimensions or the buffer manager change. Pick turns a screen point into BrushCells, which
 * StrokeStep applies on updates while the mouse is held. Rebuilding raises GeometryVersion, the
 * sign for dependents that the surface has changed. Buffer handles are valid only for the manager
 * remembered in BufferSource, so drawing and releasing compare it first.
 */
#include "nodes/terrain/TNode_Terra.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "mesh/EditorMesh.h"
#include "packed/DataFiles.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "render/BufferManager.h"
#include "render/CEffectManager.h"
#include "render/Math.h"
#include "render/RenderDevice.h"
#include "scene/SceneLights.h"
#include "scene/SceneValues.h"
#include "scene/TScene.h"

TNode_Terra::TNode_Terra() = default;
TNode_Terra::~TNode_Terra() = default;

// Patches are not copied, because their slots hold buffer handles owned by this node; MakePatches
// releases the old ones and builds new ones from the copied grid.
TNode_Terra& TNode_Terra::operator=(const TNode_Terra& o) {
    if (this == &o) return *this;
    TNode::operator=(o);
    Grid = o.Grid;
    Materials = o.Materials;
    CurrentMaterial = o.CurrentMaterial;
    Tile = o.Tile;
    Brushes = o.Brushes;
    CurrentBrush = o.CurrentBrush;
    FogR = o.FogR, FogG = o.FogG, FogB = o.FogB;
    FogDistance = o.FogDistance;
    IsFogged = o.IsFogged;
    // Picked cells index the grid that was just replaced and could lie outside the new one.
    BrushCells.clear();
    MouseHeld = false;
    MakePatches();
    return *this;
}

void TNode_Terra::Init() {
    RenderOrder = 0;
    Mode = EditNone;
    CurrentMaterial = -1;
    LoadBrushes();
    // Slot 0 holds the base material, so materials added later start at index 1. Materials and
    // Grid must both be set before MakePatches, which builds geometry from them.
    Materials.assign(1, TerraMaterial());
    CopyText(Materials[0].FileName, kBaseMaterial);
    LoadMaterialTexture(Materials[0]);
    Grid = TTerraGrid();
    FogR = FogG = FogB = 0.5f;
    FogDistance = 300;
    IsFogged = true;
    MakePatches();
    if (Scene) Scene->RegisterRender(this, 0);
}

void TNode_Terra::Release() {
    // The buffer handles live in the patches, so they have to be released before the patches are
    // cleared.
    FreeBuffers();
    Patches.clear();
    BrushCells.clear();
    if (Scene) Scene->UnregisterRender(this);
}

void TNode_Terra::LoadBrushes() {
    std::vector<uint8_t> bytes;
    const CTextureManager* textures = ServicesOf(Scene).Textures;
    // A brush file that cannot be read or is larger than 1,048,576 bytes is not handed to the
    // parser.
    if (!ReadDataFile(kTerraBrushFile, textures && textures->use_packed_data, bytes) || bytes.size() > (1u << 20)) {
        Brushes = ParseTerraBrushes("", kTerraBrushFile);
        return;
    }
    Brushes = ParseTerraBrushes(std::string(bytes.begin(), bytes.end()), kTerraBrushFile);
}

void TNode_Terra::LoadMaterialTexture(TerraMaterial& m) {
    m.Texture = CTextureManager::LoadOrName(ServicesOf(Scene).Textures, m.FileName, kMaterialFolder);
}

void TNode_Terra::OnServicesChanged() {
    for (TerraMaterial& m : Materials) LoadMaterialTexture(m);
    // Textures are reloaded at each change of services, but the geometry is remade only when the
    // buffer manager is a different one, since the handles in the patches mean nothing to another
    // manager.
    if (ServicesOf(Scene).Buffers != BufferSource) MakePatches();
}

Matrix TNode_Terra::WorldMatrix() const {
    // ScaleXYZ.x scales all three axes. The translation is written into the fourth row after scale
    // and rotation are multiplied, so neither of them affects it.
    Matrix w = MatrixScaling(ScaleXYZ.x, ScaleXYZ.x, ScaleXYZ.x) * Rotation;
    w._41 = Position.x;
    w._42 = Position.y;
    w._43 = Position.z;
    return w;
}

// ---- geometry -------------------------------------------------------------------------------

void TNode_Terra::FreeBuffers() {
    CBufferManager* buffers = ServicesOf(Scene).Buffers;
    for (TerraPatch& p : Patches)
        for (TerraSlot& s : p.Slots) {
            // A handle goes back only to the manager that created it; after a change of manager it
            // is just forgotten. The reset also zeroes the slot's capacity and counts with it.
            if (buffers && buffers == BufferSource && s.Buffer >= 0) buffers->ReleaseVertexBuffer(s.Buffer);
            s = TerraSlot();
        }
}

// FreeBuffers must run before BufferSource is updated, or old handles would be released into the
// new manager. Patches count cells, one fewer than vertices along each side: a grid of 2 x 2
// vertices gives a single patch of 1 x 1 cell. Patches at the far edges shrink to the cells left
// over.
void TNode_Terra::MakePatches() {
    FreeBuffers();
    Patches.clear();
    BufferSource = ServicesOf(Scene).Buffers;
    const int cellsX = Grid.NumX - 1, cellsZ = Grid.NumZ - 1;
    for (int row = 0; row < cellsZ; row += kPatchCells)
        for (int col = 0; col < cellsX; col += kPatchCells) {
            TerraPatch p;
            p.Col = col;
            p.Row = row;
            p.Width = std::min(kPatchCells, cellsX - col);
            p.Height = std::min(kPatchCells, cellsZ - row);
            Patches.push_back(p);
        }
    RebuildAll();
}

void TNode_Terra::RebuildAll() {
    // BuildPatch reads NormalCache, so the normals of the whole grid come first.
    Grid.Normals(NormalCache);
    for (TerraPatch& p : Patches) BuildPatch(p);
    ++GeometryVersion;
}

// Takes an inclusive rectangle of changed vertices, columns j0 to j1 and rows i0 to i1. A moved
// vertex alters the normals of its neighbours, so the range grows by one vertex, and each vertex
// is a corner of the cells before and after it. Away from the border, a change at column 10 renews
// normals 9 to 11 and touches cells 8 to 11. A cache that does not fit the grid leads to a full
// rebuild.
void TNode_Terra::RebuildVertices(int j0, int i0, int j1, int i1) {
    if (NormalCache.size() != Grid.Vertices.size()) return RebuildAll();
    const int nj0 = std::max(0, j0 - 1), nj1 = std::min(Grid.NumX - 1, j1 + 1);
    const int ni0 = std::max(0, i0 - 1), ni1 = std::min(Grid.NumZ - 1, i1 + 1);
    for (int i = ni0; i <= ni1; ++i)
        for (int j = nj0; j <= nj1; ++j) NormalCache[size_t(j) + size_t(i) * size_t(Grid.NumX)] = Grid.Normal(j, i);
    // Cells with a corner among the changed normals.
    const int cj0 = nj0 - 1, cj1 = nj1, ci0 = ni0 - 1, ci1 = ni1;
    for (TerraPatch& p : Patches) {
        // A patch covers cells Col to Col + Width - 1; those without a cell in the range keep
        // their buffers.
        if (p.Col > cj1 || p.Col + p.Width - 1 < cj0 || p.Row > ci1 || p.Row + p.Height - 1 < ci0) continue;
        BuildPatch(p);
    }
    ++GeometryVersion;
}

void TNode_Terra::BuildPatch(TerraPatch& patch) {
    ++PatchRebuilds;
    patch.Dirty = false;
    TBox& b = patch.Box;
    // The box starts inside out, each maximum at -1e30 and each minimum at 1e30, so the first
    // vertex replaces all six values.
    b = TBox{-1e30f, 1e30f, -1e30f, 1e30f, -1e30f, 1e30f};
    // The bounds are inclusive because a patch of Width cells has Width + 1 vertex columns;
    // neighbouring patches share their border vertices. The box stays in the terrain's local
    // space.
    for (int i = patch.Row; i <= patch.Row + patch.Height; ++i)
        for (int j = patch.Col; j <= patch.Col + patch.Width; ++j) {
            const TerraVertex& v = Grid.At(j, i);
            b.maxX = std::max(b.maxX, v.x), b.minX = std::min(b.minX, v.x);
            b.maxY = std::max(b.maxY, v.y), b.minY = std::min(b.minY, v.y);
            b.maxZ = std::max(b.maxZ, v.z), b.minZ = std::min(b.minZ, v.z);
        }
    // The scratch geometry is shared by successive calls on the same thread, so its contents must
    // be copied out before the next patch is built.
    thread_local TTerraGeometry geometry;
    BuildTerraGeometry(Grid, NormalCache, MaterialCount(), Tile, patch.Col, patch.Row, patch.Width, patch.Height,
                       geometry);
    CBufferManager* buffers = BufferSource == ServicesOf(Scene).Buffers ? ServicesOf(Scene).Buffers : nullptr;
    for (int m = 0; m < kMaxMaterials; ++m) {
        TerraSlot& s = patch.Slots[m];
        // Slots past the last material get zero counts, so what a deleted material left behind is
        // not drawn. The geometry is a plain triangle list, hence three vertices per triangle.
        const size_t full = m < MaterialCount() ? geometry.Full[size_t(m)].size() : 0;
        const size_t blend = m < MaterialCount() ? geometry.Blend[size_t(m)].size() : 0;
        s.FullCount = int(full / 3);
        s.BlendCount = int(blend / 3);
        // An empty slot keeps the buffer it has, ready for when the material returns to this
        // patch.
        if (!buffers || full + blend == 0) continue;
        // For 600 vertices the request is 600 + 150 + 48 = 798, cut to 12 per cell where the patch
        // is small. The later maximum with the needed count makes sure that this cut cannot leave
        // too little room.
        if (s.Buffer < 0 || s.Capacity < full + blend) {
            // Room for growth, so a stroke does not remake the buffer at every step.
            const uint32_t want = uint32_t(std::min<size_t>(full + blend + (full + blend) / 4 + 48,
                                                            size_t(patch.Width) * size_t(patch.Height) * 12));
            if (!buffers->CreateVertexBuffer(s.Buffer, kFormatMesh36, std::max<uint32_t>(want, uint32_t(full + blend)))) {
                // Zero counts make Render skip the slot, which has no filled buffer to draw; a
                // failed lock below is handled in the same way.
                s.FullCount = s.BlendCount = 0;
                continue;
            }
            s.Capacity = std::max<uint32_t>(want, uint32_t(full + blend));
        }
        auto* out = static_cast<TerraBufferVertex*>(buffers->LockVertexBuffer(s.Buffer));
        if (!out) {
            s.FullCount = s.BlendCount = 0;
            continue;
        }
        // Full triangles lie first and blended ones directly behind them. Render relies on this
        // when it starts the blended draw at vertex FullCount * 3.
        if (full) memcpy(out, geometry.Full[size_t(m)].data(), full * sizeof(TerraBufferVertex));
        if (blend) memcpy(out + full, geometry.Blend[size_t(m)].data(), blend * sizeof(TerraBufferVertex));
        buffers->UnlockVertexBuffer(s.Buffer);
    }
}

// ---- materials and grid ---------------------------------------------------------------------

bool TNode_Terra::AddMaterial(const char* fileName) {
    // The limit includes the base material in slot 0, which is why the message names one slot
    // fewer.
    if (MaterialCount() >= kMaxMaterials) {
        Log().Write("Terrain %s: material %s not added, all %d material slots are taken", Name,
                    fileName ? fileName : "", kMaxMaterials - 1);
        return false;
    }
    TerraMaterial m;
    CopyText(m.FileName, fileName ? fileName : "");
    LoadMaterialTexture(m);
    Materials.push_back(m);
    CurrentMaterial = MaterialCount() - 1;
    // Vertices may already carry index 1 while no such material exists, as after loading a file
    // without materials, so a new material can change what the existing cells draw.
    RebuildAll();
    return true;
}

void TNode_Terra::ReplaceMaterial(int index, const char* fileName) {
    // The base material in slot 0 cannot be replaced. The indices stay as they are, so a new
    // texture needs no geometry rebuild.
    if (index < 1 || index >= MaterialCount()) return;
    CopyText(Materials[size_t(index)].FileName, fileName ? fileName : "");
    LoadMaterialTexture(Materials[size_t(index)]);
}

void TNode_Terra::DeleteMaterial(int index) {
    if (index < 1 || index >= MaterialCount()) return;
    Materials.erase(Materials.begin() + index);
    // Later materials move down one slot, and vertices of the deleted one go to the material
    // before it. Deleting 3 turns index 3 into 2 and 4 into 3; deleting 1 leaves its vertices at
    // 1, now the former material 2, because painted indices do not fall to the base slot.
    for (TerraVertex& v : Grid.Vertices)
        if (v.MaterialIndex >= index) v.MaterialIndex = std::max(1, v.MaterialIndex - 1);
    CurrentMaterial = index - 1 >= 1 ? index - 1 : -1;
    RebuildAll();
}

bool TNode_Terra::ResizeGrid(float sizeX, float sizeZ, int numX, int numZ) {
    // A refused resize returns before the patches or picked cells are touched.
    if (!Grid.Resize(sizeX, sizeZ, numX, numZ)) {
        Log().Write("Terrain %s: grid %d x %d of %g x %g refused (counts 2..%d, sizes above 0)", Name, numX, numZ,
                    double(sizeX), double(sizeZ), TTerraGrid::kMaxCount);
        return false;
    }
    BrushCells.clear();
    MakePatches();
    // Update lowers Dirty by one per call and recomputes the bounds each time, so 2 refreshes them
    // on the next two updates.
    Dirty = 2;
    return true;
}

void TNode_Terra::UpdateBounds() {
    World = WorldMatrix();
    // TBox lists the maximum before the minimum on each axis; a SizeX of 100 gives 50 and -50.
    const TBox local{Grid.SizeX / 2, -Grid.SizeX / 2, 5, -5, Grid.SizeZ / 2, -Grid.SizeZ / 2};
    Box = TransformBox(local, World);
}

// ---- editing --------------------------------------------------------------------------------

void TNode_Terra::SetBrush(int index) {
    if (index >= 0 && index < int(Brushes.size())) CurrentBrush = index;
}

// Takes a screen point from 0 to 1 with y down and refills BrushCells. A hit on the grid places
// the current brush around the hit cell's first corner; otherwise the border vertices are tried
// one by one. With no brushes loaded a hit still returns true, but leaves no cells to edit.
bool TNode_Terra::Pick(float px, float py, const Matrix& view, const Matrix& projection) {
    // Both values are divisors below; a matrix that cannot be inverted likewise counts as a miss.
    if (projection._11 == 0 || projection._22 == 0) return false;
    Matrix invView, invWorld;
    if (!MatrixInverse(invView, view) || !MatrixInverse(invWorld, WorldMatrix())) return false;
    // Undoes the projection at depth 1: the screen centre (0.5, 0.5) gives (0, 0, 1), and the
    // right edge gives x = 1 / _11.
    const Vec3 viewDir{(2 * px - 1) / projection._11, -(2 * py - 1) / projection._22, 1};
    const Vec3 worldOrigin = Vec3TransformCoord({0, 0, 0}, invView);
    const Vec3 worldDir = Vec3TransformNormal(viewDir, invView);
    // Picking in local space is the same test as transforming every triangle by the world.
    const Vec3 origin = Vec3TransformCoord(worldOrigin, invWorld);
    const Vec3 dir = Vec3TransformNormal(worldDir, invWorld);
    // Cleared before the test, so that after a miss a held stroke changes nothing.
    BrushCells.clear();
    int j = 0, i = 0;
    float t = 0;
    if (Grid.Pick(origin, dir, j, i, t)) {
        if (Brushes.empty()) return true;
        const TTerraBrush& b = Brushes[size_t(std::clamp(CurrentBrush, 0, int(Brushes.size()) - 1))];
        // k runs row by row through the brush square, centred on the hit vertex. With Size 3, k =
        // 5 is column j + 2 - 1 = j + 1 and row i + 1 - 1 = i. Entries beyond the grid's edge are
        // skipped.
        for (int k = 0; k < b.Size * b.Size; ++k) {
            const int c = j + k % b.Size - b.Size / 2, r = i + k / b.Size - b.Size / 2;
            if (c < 0 || r < 0 || c >= Grid.NumX || r >= Grid.NumZ) continue;
            BrushCells.push_back({c, r, b.Flags[size_t(k)], b.Weights[size_t(k)]});
        }
        return true;
    }
    // The last row and column are no cell's first corner: a small screen square around each
    // lets a stroke reach them.
    const Matrix toView = WorldMatrix() * view;
    for (int r = 0; r < Grid.NumZ; ++r)
        for (int c = 0; c < Grid.NumX; ++c) {
            if (r != Grid.NumZ - 1 && c != Grid.NumX - 1) continue;
            const Vec3 v = Vec3TransformCoord(Grid.Position(c, r), toView);
            // Points behind the camera would project mirrored, and a depth of 0 would divide by
            // zero.
            if (v.z <= 0) continue;
            // The inverse of the mapping used for viewDir above. The square is 8 units wide in
            // view space, so under perspective it covers less of the screen with distance.
            const auto screen = [&](float x, float y, float& sx, float& sy) {
                sx = (x * projection._11 / v.z + 1) / 2;
                sy = (1 - y * projection._22 / v.z) / 2;
            };
            float x0, y0, x1, y1;
            screen(v.x - 4, v.y + 4, x0, y0);
            screen(v.x + 4, v.y - 4, x1, y1);
            // Border cells ignore the brush shape: each vertex whose square holds the point gets
            // flag 1 and full weight, and there may be several.
            if (px >= std::min(x0, x1) && px <= std::max(x0, x1) && py >= std::min(y0, y1) && py <= std::max(y0, y1))
                BrushCells.push_back({c, r, 1, 1.0f});
        }
    return !BrushCells.empty();
}

void TNode_Terra::StrokeStep(float dt) {
    if (BrushCells.empty()) return;
    // The rectangle of changed vertices starts empty, with its minimum past its maximum, and grows
    // with each cell that is really edited.
    int j0 = Grid.NumX, i0 = Grid.NumZ, j1 = -1, i1 = -1;
    bool changed = false;
    for (const TerraBrushCell& c : BrushCells) {
        TerraVertex& v = Grid.At(c.Col, c.Row);
        if (Mode == EditRaise || Mode == EditLower) {
            // Scaling by dt makes the speed independent of the frame rate; a weight of 0.5 moves a
            // vertex half as far as a weight of 1.
            v.y += (Mode == EditRaise ? 1.0f : -1.0f) * kRaiseRate * dt * c.Weight;
        } else if (Mode == EditPaint) {
            // Painting needs a selected material other than the base one, and reaches only cells
            // whose flag is 1; the weight plays no part.
            if (MaterialCount() == 1 || CurrentMaterial < 1 || CurrentMaterial >= MaterialCount() || c.Flag != 1) continue;
            v.MaterialIndex = CurrentMaterial;
        } else {
            return;
        }
        changed = true;
        j0 = std::min(j0, c.Col), j1 = std::max(j1, c.Col);
        i0 = std::min(i0, c.Row), i1 = std::max(i1, c.Row);
    }
    if (!changed) return;
    // One rebuild after the loop covers the whole rectangle, so patches are not remade for each
    // vertex.
    RebuildVertices(j0, i0, j1, i1);
    // Painting leaves the heights alone, so the bounds need no refresh.
    if (Mode != EditPaint) Dirty = 2;
}

void TNode_Terra::Update(float dt) {
    // Runs before the stroke, so bounds made dirty by a stroke are recomputed on the next update.
    if (Dirty > 0) {
        --Dirty;
        UpdateBounds();
    }
    if (MouseHeld) StrokeStep(dt);
}

// ---- drawing --------------------------------------------------------------------------------

void TNode_Terra::Render() {
    const TSceneServices& s = ServicesOf(Scene);
    // When the buffer manager has been exchanged, the handles in the patches belong to the old
    // one; nothing is drawn until MakePatches has run again.
    if (!s.Device || !s.Transforms || !s.Effects || !s.Buffers || s.Buffers != BufferSource) return;
    const TEffectHandle effect = s.Effects->Find("Terra");
    if (effect.Index < 0) return;
    TTransformState& t = *s.Transforms;
    const Matrix savedWorld = t.GetWorld();
    const Matrix world = WorldMatrix();
    // Set before the effect parameters, because GetWorldViewProj is read from the same transform
    // state. The previous world matrix is put back after the patches are drawn.
    t.SetWorld(world);

    // The lights and fog go to the effect every frame, as its lit and fogged techniques expect;
    // the techniques drawn here use neither.
    const TSceneLights lights = GatherSceneLights(Scene);
    const float ambient[4] = {lights.HasAmbient ? lights.Ambient[0] : 0.5f, lights.HasAmbient ? lights.Ambient[1] : 0.5f,
                              lights.HasAmbient ? lights.Ambient[2] : 0.5f, 1};
    const float fog[4] = {FogR, FogG, FogB, 1};
    s.Effects->SetMatrix(effect, "matWorldViewProj", t.GetWorldViewProj().Data());
    s.Effects->SetMatrix(effect, "mRot", Rotation.Data());
    s.Effects->SetMatrix(effect, "mWorldView", (world * t.GetView()).Data());
    s.Effects->SetFloatArray(effect, "Ambient", ambient, 4);
    s.Effects->SetFloatArray(effect, "FogColor", fog, 4);
    s.Effects->SetFloat(effect, "fgDistance", FogDistance);
    s.Effects->SetVectorArray(effect, "Dir", lights.Dir, TSceneLights::kMaxDirections);
    s.Effects->SetVectorArray(effect, "DirColor", lights.DirColor, TSceneLights::kMaxDirections);

    const auto bind = [&](int m) {
        if (s.Textures) s.Textures->Bind(0, Materials[size_t(m)].Texture.Index);
        else s.Device->SetTexture(0, 0);
    };
    // Each patch is drawn twice, first the full triangles of its materials with one technique,
    // then the blended ones with the other. The texture and stream are set again for each slot
    // that has triangles.
    for (const TerraPatch& p : Patches) {
        s.Effects->Begin(effect, "Terra");
        while (s.Effects->NextPass(effect)) {
            for (int m = 0; m < MaterialCount(); ++m) {
                const TerraSlot& slot = p.Slots[m];
                if (slot.FullCount <= 0) continue;
                s.Buffers->SetStream(0, slot.Buffer);
                bind(m);
                s.Device->DrawPrimitive(PT_TRIANGLELIST, 0, uint32_t(slot.FullCount));
            }
            s.Effects->EndPass(effect);
        }
        s.Effects->End(effect);
        s.Effects->Begin(effect, "TerraBlend");
        while (s.Effects->NextPass(effect)) {
            for (int m = 0; m < MaterialCount(); ++m) {
                const TerraSlot& slot = p.Slots[m];
                if (slot.BlendCount <= 0) continue;
                s.Buffers->SetStream(0, slot.Buffer);
                bind(m);
                // The start is counted in vertices: with 10 full triangles the blended ones begin
                // at vertex 30.
                s.Device->DrawPrimitive(PT_TRIANGLELIST, uint32_t(slot.FullCount) * 3, uint32_t(slot.BlendCount));
            }
            s.Effects->EndPass(effect);
        }
        s.Effects->End(effect);
    }
    if (s.Textures) s.Textures->Bind(0, -1);
    t.SetWorld(savedWorld);

    // Brush markers appear only in an edit mode and while the scene is not running.
    if (Mode != EditNone && !BrushCells.empty() && !Scene->IsSceneRunning()) {
        CRenderDevice& d = *s.Device;
        // The four states changed for the markers are saved here and restored after the loop, so
        // they do not leak into later drawing.
        const uint32_t blend = d.GetRenderState(RS_ALPHABLENDENABLE), src = d.GetRenderState(RS_SRCBLEND),
                       dst = d.GetRenderState(RS_DESTBLEND), zwrite = d.GetRenderState(RS_ZWRITEENABLE);
        d.SetRenderState(RS_ALPHABLENDENABLE, 1);
        d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        // Adding to the target makes the markers brighten what lies behind them, and with depth
        // writes off they do not hide later geometry.
        d.SetRenderState(RS_DESTBLEND, BLEND_ONE);
        d.SetRenderState(RS_ZWRITEENABLE, 0);
        for (const TerraBrushCell& c : BrushCells)
            DrawEditorMesh(Scene, kMarkerMesh, Matrix(), Vec3TransformCoord(Grid.Position(c.Col, c.Row), world), 0.5f);
        d.SetRenderState(RS_ZWRITEENABLE, zwrite);
        d.SetRenderState(RS_SRCBLEND, src);
        d.SetRenderState(RS_DESTBLEND, dst);
        d.SetRenderState(RS_ALPHABLENDENABLE, blend);
    }
}

// ---- scene file -----------------------------------------------------------------------------

void TNode_Terra::WriteProperties(TSceneWriter& w) {
    TNode::WriteProperties(w);
    const int level = kPropertyLevel;
    // Starts at 1 because the base material is not stored; Init supplies it.
    for (int m = 1; m < MaterialCount(); ++m) {
        w.Line(level, "<Material>\n");
        w.Text(level + 1, "TexName", Materials[size_t(m)].FileName);
        w.Line(level, "</Material>\n");
    }
    w.Real(level, "sizeX", Grid.SizeX);
    w.Real(level, "sizeZ", Grid.SizeZ);
    w.Int(level, "NumX", Grid.NumX);
    w.Int(level, "NumZ", Grid.NumZ);
    // Cells carry no coordinates: they follow the order of Grid.Vertices, and ReadProperties
    // assigns them by position. Changing the order here would scramble saved terrains.
    for (const TerraVertex& v : Grid.Vertices) {
        w.Line(level, "<LandCell>\n");
        w.Int(level + 1, "TextIndex", v.MaterialIndex);
        w.Real(level + 1, "Height", v.y);
        w.Line(level, "</LandCell>\n");
    }
    w.Real(level, "fgR1", FogR);
    w.Real(level, "fgG1", FogG);
    w.Real(level, "fgB1", FogB);
    w.Real(level, "fgDistance", FogDistance);
    w.Bool(level, "isFogged", IsFogged);
}

void TNode_Terra::ReadProperties(const tinyxml2::XMLElement* e) {
    if (!e) return;
    TNode::ReadProperties(e);
    // Keeps the base material and drops the rest. The materials are read before the cells, whose
    // indices are checked against MaterialCount.
    Materials.resize(1);
    int dropped = 0;
    for (const tinyxml2::XMLElement* m = e->FirstChildElement("Material"); m; m = m->NextSiblingElement("Material")) {
        TerraMaterial material;
        ReadText(m, "TexName", material.FileName);
        if (MaterialCount() >= kMaxMaterials) {
            ++dropped;
            continue;
        }
        LoadMaterialTexture(material);
        Materials.push_back(material);
    }
    if (dropped)
        Log().Write("Terrain %s: %d materials beyond the %d slots were not loaded", Name, dropped, kMaxMaterials - 1);

    float sizeX = Grid.SizeX, sizeZ = Grid.SizeZ;
    int numX = Grid.NumX, numZ = Grid.NumZ;
    ReadReal(e, "sizeX", sizeX);
    ReadReal(e, "sizeZ", sizeZ);
    ReadInt(e, "NumX", numX);
    ReadInt(e, "NumZ", numZ);
    // Each bad value keeps the current one, so one wrong key does not lose the rest.
    const auto keep = [&](bool ok, const char* key, auto& value, auto current) {
        if (ok) return;
        Log().Write("Terrain %s: %s out of range, kept %g", Name, key, double(current));
        value = current;
    };
    keep(TTerraGrid::ValidSize(sizeX), "sizeX", sizeX, Grid.SizeX);
    keep(TTerraGrid::ValidSize(sizeZ), "sizeZ", sizeZ, Grid.SizeZ);
    keep(TTerraGrid::ValidCount(numX), "NumX", numX, Grid.NumX);
    keep(TTerraGrid::ValidCount(numZ), "NumZ", numZ, Grid.NumZ);
    // Has to come before the cells are read, since it decides how many vertices the loop below
    // fills.
    Grid.Resize(sizeX, sizeZ, numX, numZ);

    int badIndex = 0;
    const tinyxml2::XMLElement* cell = e->FirstChildElement("LandCell");
    for (TerraVertex& v : Grid.Vertices) {
        v.MaterialIndex = 1;
        v.y = 0;
        // When the file holds fewer cells than the grid has vertices, the rest stay flat with
        // index 1; surplus cells are ignored.
        if (!cell) continue;
        int index = 1;
        float height = 0;
        ReadInt(cell, "TextIndex", index);
        ReadReal(cell, "Height", height);
        // Index 1 is accepted even when the file has no materials, as it is the default for each
        // vertex.
        if (index < 1 || (index >= MaterialCount() && index != 1)) {
            ++badIndex;
            index = 1;
        }
        v.MaterialIndex = index;
        // An infinite or NaN height would spread into the normals and patch boxes, so it becomes
        // 0.
        v.y = std::isfinite(height) ? height : 0.0f;
        cell = cell->NextSiblingElement("LandCell");
    }
    if (badIndex) Log().Write("Terrain %s: %d cells named a material that does not exist; they use material 1", Name, badIndex);

    ReadReal(e, "fgR1", FogR);
    ReadReal(e, "fgG1", FogG);
    ReadReal(e, "fgB1", FogB);
    ReadReal(e, "fgDistance", FogDistance);
    ReadBool(e, "isFogged", IsFogged);
    CurrentMaterial = MaterialCount() > 1 ? 1 : -1;
    BrushCells.clear();
    // Runs last among the geometry steps, as it builds from the grid, the indices and the material
    // count read above.
    MakePatches();
    Dirty = 2;
}
