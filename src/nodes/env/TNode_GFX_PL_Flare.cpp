/*
 * Draws a textured quad at the owner's position, turned to the camera and lit by the measured
 * visibility of a proxy mesh at the same spot. AttachTo has to come first: it supplies the owner
 * and scene, registers the drawing and, through OnServicesChanged, makes the queries and loads the
 * texture. Render then measures, builds the six corners in world space and draws them straight
 * from memory.
 */
#include "nodes/env/TNode_GFX_PL_Flare.h"

#include "mesh/EditorMesh.h"
#include "nodes/env/ColorBytes.h"
#include "nodes/env/ViewSpace.h"
#include "platform/Text.h"
#include "render/BufferManager.h"
#include "render/Math.h"
#include "render/RenderDevice.h"
#include "scene/SceneValues.h"
#include "scene/TScene.h"

namespace {

struct TFlareVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t color;
    float u, v;
};
// The size doubles as the stride of the draw call and has to agree with the kFormatMesh36 layout.
static_assert(sizeof(TFlareVertex) == 36);

// The quad template: two triangles of corners (+-1, +-1) with their texture coordinates.
constexpr float kQuad[6][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {-1, -1, 0, 1}, {1, 1, 1, 0}, {1, -1, 1, 1}};

}  // namespace

void TNode_GFX_PL_Flare::AttachTo(TNode* owner) {
    Owner = owner;
    // A scene already set is kept. This comes before the other steps because registration and the
    // service lookup both go through Scene.
    if (!Scene && owner) Scene = owner->Scene;
    if (Scene) Scene->RegisterRender(this, 12);
    OnServicesChanged();
}

void TNode_GFX_PL_Flare::Detach() {
    if (Scene) Scene->UnregisterRender(this);
}

void TNode_GFX_PL_Flare::OnServicesChanged() {
    const TSceneServices& s = ServicesOf(Scene);
    // Queries belong to the device they were made on, so they are replaced only when it changes;
    // with no device the set stays empty.
    if (s.Device != QuerySource) {
        QuerySource = s.Device;
        Queries = TOcclusionPairs();
        if (s.Device) Queries.Create(*s.Device);
    }
    // LoadTexture writes into TexName, so it is given a copy instead of its own destination.
    // Loading again by name renews the handle for the present texture manager.
    char name[sizeof(TexName)];
    CopyText(name, TexName);
    LoadTexture(name);
}

void TNode_GFX_PL_Flare::LoadTexture(const char* name) {
    CopyText(TexName, name ? name : "");
    Texture = CTextureManager::LoadOrName(ServicesOf(Scene).Textures, TexName, kTextureFolder);
}

void TNode_GFX_PL_Flare::CopyFieldsFrom(const TNode_GFX_PL_Flare& o) {
    Size = o.Size;
    // Loaded by name through this node's own services; the other node's handle, queries and owner
    // are not taken.
    LoadTexture(o.TexName);
}

void TNode_GFX_PL_Flare::WriteProperties(TSceneWriter& w) {
    w.Text(6, "TexName", TexName);
    w.Real(6, "Size", Size);
}

void TNode_GFX_PL_Flare::ReadProperties(const tinyxml2::XMLElement* e) {
    char name[sizeof(TexName)] = {};
    if (ReadText(e, "TexName", name)) LoadTexture(name);
    ReadReal(e, "Size", Size);
}

void TNode_GFX_PL_Flare::Render() {
    const TSceneServices& s = ServicesOf(Scene);
    if (!Owner || !s.Device || !s.Transforms) return;
    CRenderDevice& device = *s.Device;
    TTransformState& t = *s.Transforms;
    const Vec3 at = Owner->Position;

    // The pairs put the colour mask back as it was: all four channels stay writable for what
    // follows (the water's reflections need alpha).
    Visibility = Queries.Measure(device, [&] { DrawEditorMesh(Scene, kProxyMesh, Matrix(), at, 1.0f); });

    // Tested after the measurement, so the queries still get their draw on a frame where the light
    // lies exactly in the eye's plane and no sprite is drawn.
    if (Vec3TransformCoord(at, t.GetView()).z == 0) return;
    Matrix cameraRotation;
    // The inverse of the view's turn takes view axes to world axes, so corners laid out in the
    // view's x-y plane face the camera. Size 3 puts them 1.5 to each side of the light.
    MatrixInverse(cameraRotation, ViewRotation(t.GetView()));
    const float half = Size * 0.5f;
    const uint32_t byte = ColorByte(Visibility);
    // Visibility dims colour and alpha alike: a byte of 0x80 gives 0x80808080.
    const uint32_t color = byte << 24 | byte << 16 | byte << 8 | byte;
    TFlareVertex quad[6];
    for (int i = 0; i < 6; ++i) {
        const Vec3 corner = Vec3TransformNormal(Vec3{kQuad[i][0] * half, kQuad[i][1] * half, 0}, cameraRotation) + at;
        const Vec3 normal = Vec3TransformNormal(Vec3{0, 0, -1}, cameraRotation);
        quad[i] = TFlareVertex{corner.x, corner.y, corner.z, normal.x, normal.y, normal.z, color, kQuad[i][2], kQuad[i][3]};
    }

    const Matrix savedWorld = t.GetWorld();
    const uint32_t zWrite = device.GetRenderState(RS_ZWRITEENABLE);
    const uint32_t blend = device.GetRenderState(RS_ALPHABLENDENABLE);
    // The corners already include the light's position; a world matrix left from earlier drawing
    // would move them a second time.
    t.SetWorld(Matrix());
    device.SetRenderState(RS_ZWRITEENABLE, 0);
    // Only the switch is set here. The blend factors are those already in force, so the sprite's
    // look depends on them.
    device.SetRenderState(RS_ALPHABLENDENABLE, 1);
    if (s.Textures) s.Textures->Bind(0, Texture.Index);
    device.SetFVF(kFormatMesh36.Fvf);
    device.DrawPrimitiveUP(PT_TRIANGLELIST, 2, quad, sizeof(TFlareVertex));
    if (s.Textures) s.Textures->Bind(0, -1);
    device.SetRenderState(RS_ZWRITEENABLE, zWrite);
    device.SetRenderState(RS_ALPHABLENDENABLE, blend);
    t.SetWorld(savedWorld);
}
