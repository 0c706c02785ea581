/*
 * Draws the owning terrain's triangles a second time through the "Terra" effect with ShadowTarget
 * bound. The render targets and the vertex buffer come from the scene's managers, and
 * TextureSource and BufferSource remember which manager issued them. When OnServicesChanged finds
 * a different manager, the old handles are dropped rather than released, since the new one did not
 * issue them. Update rebuilds the mesh when the terrain's GeometryVersion moves on, and Triangles
 * stays 0 until a build has completed, which keeps Render from drawing a partial one.
 */
#include "nodes/terrain/TNode_GFX_GlobalTerraShadow.h"

#include "nodes/terrain/TNode_Terra.h"
#include "render/BufferManager.h"
#include "render/CEffectManager.h"
#include "render/Math.h"
#include "render/RenderDevice.h"
#include "scene/TScene.h"

TNode_GFX_GlobalTerraShadow::~TNode_GFX_GlobalTerraShadow() = default;

// Null without an owner or when the owner is not a terrain, so callers have to test the result.
TNode_Terra* TNode_GFX_GlobalTerraShadow::Terrain() const { return dynamic_cast<TNode_Terra*>(Owner); }

void TNode_GFX_GlobalTerraShadow::AttachTo(TNode* owner) {
    Owner = owner;
    // The scene must be known before the next two steps: registration needs it, and the services
    // are found through it.
    if (!Scene && owner) Scene = owner->Scene;
    if (Scene) Scene->RegisterRender(this, 1);
    OnServicesChanged();
}

void TNode_GFX_GlobalTerraShadow::Detach() {
    CBufferManager* buffers = ServicesOf(Scene).Buffers;
    // Released only to the manager that issued it; in another manager the same index could belong
    // to someone else's buffer.
    if (buffers && buffers == BufferSource && Buffer >= 0) buffers->ReleaseVertexBuffer(Buffer);
    Buffer = -1;
    // The three surfaces are 12 MB together and belong to this modifier alone.
    if (CTextureManager* textures = ServicesOf(Scene).Textures; textures && textures == TextureSource)
        for (TTextureHandle* t : {&WorkTarget, &ShadowTarget, &DepthTarget}) {
            if (t->Index >= 0) textures->Free(t->Index);
            *t = TTextureHandle();
        }
    if (Scene) Scene->UnregisterRender(this);
}

void TNode_GFX_GlobalTerraShadow::OnServicesChanged() {
    const TSceneServices& s = ServicesOf(Scene);
    if (s.Textures != TextureSource) MakeTargets();
    if (s.Buffers != BufferSource) {
        // Forces BuildOverlay to create a new buffer. BufferSource has to be updated before that
        // call, because BuildOverlay returns when it differs from the current manager.
        Buffer = -1;
        Capacity = 0;
        BufferSource = s.Buffers;
    }
    BuildOverlay();
}

void TNode_GFX_GlobalTerraShadow::MakeTargets() {
    CTextureManager* textures = ServicesOf(Scene).Textures;
    TextureSource = textures;
    WorkTarget = ShadowTarget = DepthTarget = TTextureHandle();
    if (!textures) return;
    // Each surface has 1024 x 1024 pixels of 4 bytes, which makes 4 MB.
    WorkTarget = textures->Create(kTargetSize, kTargetSize, 3, FMT_A8R8G8B8);
    ShadowTarget = textures->Create(kTargetSize, kTargetSize, 3, FMT_A8R8G8B8);
    DepthTarget = textures->Create(kTargetSize, kTargetSize, 5, FMT_D24S8);
    ClearTargets();
}

void TNode_GFX_GlobalTerraShadow::ClearTargets() {
    const TSceneServices& s = ServicesOf(Scene);
    if (!s.Textures || !s.Device) return;
    for (const TTextureHandle* t : {&WorkTarget, &ShadowTarget}) {
        // A target that was not created, or a failed push, is skipped whole, so PopTarget runs
        // only after a successful push.
        if (t->Index < 0 || s.Textures->PushTarget() < 0) continue;
        // The depth flag is added only if there is a depth surface to clear.
        if (s.Textures->SetTarget(t->Index, DepthTarget.Index))
            s.Device->Clear(CLEAR_TARGET | (DepthTarget.Index >= 0 ? uint32_t(CLEAR_ZBUFFER) : 0u), 0xFFFFFFFFu, 1.0f);
        // Runs even when SetTarget failed, because the push above still has to be undone.
        s.Textures->PopTarget();
    }
}

void TNode_GFX_GlobalTerraShadow::BuildOverlay() {
    const TNode_Terra* terrain = Terrain();
    // Cleared first, so that each early return below leaves Render with nothing to draw.
    Triangles = 0;
    if (!terrain) return;
    // Noted before the buffer work: a failed build is not repeated on every Update, but waits for
    // the next height edit or change of services.
    SeenVersion = terrain->GeometryVersion;
    CBufferManager* buffers = ServicesOf(Scene).Buffers;
    if (!buffers || buffers != BufferSource) return;
    const TTerraGrid& g = terrain->Grid;
    // A grid has one cell fewer than points in each direction: 5 x 4 points give 12 cells, hence
    // 24 triangles and 72 vertices.
    const uint32_t cells = uint32_t(g.NumX - 1) * uint32_t(g.NumZ - 1);
    // Capacity counts vertices. A buffer that is large enough is reused, and Triangles keeps any
    // unused tail from being drawn.
    if (Buffer < 0 || Capacity < cells * 6) {
        if (!buffers->CreateVertexBuffer(Buffer, kFormatMesh36, cells * 6)) return;
        Capacity = cells * 6;
    }
    auto* out = static_cast<TerraBufferVertex*>(buffers->LockVertexBuffer(Buffer));
    if (!out) return;
    TerraCorner tri[2][3];
    for (int i = 0; i + 1 < g.NumZ; ++i)
        for (int j = 0; j + 1 < g.NumX; ++j) {
            TTerraGrid::CellTriangles(j, i, tri);
            for (const auto& t : tri)
                for (const TerraCorner& c : t) {
                    const Vec3 p = g.Position(c.j, c.i), n = g.Normal(c.j, c.i);
                    *out++ = TerraBufferVertex{p.x, p.y, p.z, n.x, n.y, n.z, 0xFFFFFFFFu, float(c.j) / float(g.NumX),
                                               float(c.i) / float(g.NumZ)};
                }
        }
    buffers->UnlockVertexBuffer(Buffer);
    // Set last, once the buffer is filled and unlocked.
    Triangles = int(cells * 2);
}

void TNode_GFX_GlobalTerraShadow::Update(float) {
    // The overlay lies on the ground: it follows every edit of the heights.
    if (const TNode_Terra* t = Terrain(); t && t->GeometryVersion != SeenVersion) BuildOverlay();
}

void TNode_GFX_GlobalTerraShadow::Render() {
    const TSceneServices& s = ServicesOf(Scene);
    const TNode_Terra* terrain = Terrain();
    // The source check also covers a manager swapped since the last build, for which Buffer would
    // be a foreign index.
    if (!terrain || !s.Device || !s.Transforms || !s.Effects || !s.Buffers || s.Buffers != BufferSource ||
        Triangles <= 0 || ShadowTarget.Index < 0)
        return;
    const TEffectHandle effect = s.Effects->Find("Terra");
    if (effect.Index < 0) return;
    TTransformState& tr = *s.Transforms;
    // The transform state is shared with the scene's other drawing, so the world matrix is put
    // back at the end.
    const Matrix savedWorld = tr.GetWorld();
    tr.SetWorld(terrain->WorldMatrix());
    // Has to follow SetWorld, since the combined matrix includes the terrain's world matrix.
    s.Effects->SetMatrix(effect, "matWorldViewProj", tr.GetWorldViewProj().Data());
    s.Effects->Begin(effect, "TerraShadow");
    while (s.Effects->NextPass(effect)) {
        if (s.Textures) s.Textures->Bind(0, ShadowTarget.Index);
        s.Buffers->SetStream(0, Buffer);
        s.Device->DrawPrimitive(PT_TRIANGLELIST, 0, uint32_t(Triangles));
        s.Effects->EndPass(effect);
    }
    s.Effects->End(effect);
    // Leaves the shadow texture unbound, so that it is not still a source when something draws
    // into it.
    if (s.Textures) s.Textures->Bind(0, -1);
    tr.SetWorld(savedWorld);
}
