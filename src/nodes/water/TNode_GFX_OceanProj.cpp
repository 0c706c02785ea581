/*
 * Projects one or two textures onto the surface of the ocean node that owns this modifier. The
 * layer names and the placement come from the declared properties, the camera position on
 * attaching, or a copy, and whatever changes the names must call LoadLayers so that the handles
 * follow. Render borrows the owner's vertex and index buffers and redraws nine of its tiles with a
 * projection technique of the "Ocean" effect. The tile matrices come from the ocean itself, so the
 * layer moves with its drift, scale and height.
 */
#include "nodes/water/TNode_GFX_OceanProj.h"

#include <cmath>

#include "nodes/water/TNode_Ocean.h"
#include "platform/Text.h"
#include "render/BufferManager.h"
#include "render/CEffectManager.h"
#include "render/Math.h"
#include "render/RenderDevice.h"
#include "scene/TScene.h"

void TNode_GFX_OceanProj::DeclareProperties(TPropertyTable<TNode_GFX_OceanProj>& t) {
    t.Text("first_layer_name", "Layers", &TNode_GFX_OceanProj::FirstName);
    t.Text("first_layer_path", "Layers", &TNode_GFX_OceanProj::FirstPath);
    t.Text("second_layer_name", "Layers", &TNode_GFX_OceanProj::SecondName);
    t.Text("second_layer_path", "Layers", &TNode_GFX_OceanProj::SecondPath);
    t.Bool("use_secondLayer", "Layers", &TNode_GFX_OceanProj::UseSecondLayer);
    t.Float("x", "Placement", &TNode_GFX_OceanProj::X);
    t.Float("z", "Placement", &TNode_GFX_OceanProj::Z);
    t.Float("size", "Placement", &TNode_GFX_OceanProj::Size);
    t.Float("angle", "Placement", &TNode_GFX_OceanProj::Angle);
    t.Float("sec_layer_tile", "Layers", &TNode_GFX_OceanProj::SecondLayerTile);
}

// Moves the point into the square's frame, scales it by the size and turns it back by the angle.
// With the centre at (10, 0), size 4 and angle 0, world point (12, 0) gives a = 0.5 and so (1,
// 0.5); at a quarter turn the same point gives (0.5, 0). The size must not be zero.
Vec2 TNode_GFX_OceanProj::ProjectedUV(float wx, float wz, float x, float z, float size, float angle) {
    const float a = (wx - x) / size, b = (wz - z) / size;
    const float c = std::cos(angle), s = std::sin(angle);
    return Vec2{c * a + s * b + 0.5f, c * b - s * a + 0.5f};
}

float TNode_GFX_OceanProj::AxisAngle(float ax, float az) {
    constexpr float kPi = 3.14159265f;
    // A vertical axis is handled first because az / ax would divide by zero; a zero vector yields
    // 0.
    if (ax == 0) return az > 0 ? kPi / 2 : (az < 0 ? 3 * kPi / 2 : 0.0f);
    float angle = std::atan(az / ax);
    // atan covers only the right half plane, so the quadrant is restored here: (-1, -1) gives pi/4
    // + pi = 5 pi/4, and (1, -1) gives -pi/4 + 2 pi = 7 pi/4.
    if (ax < 0) angle += kPi;
    else if (az < 0) angle += 2 * kPi;
    return angle;
}

void TNode_GFX_OceanProj::AttachTo(TNode* owner) {
    Owner = owner;
    if (!Scene && owner) Scene = owner->Scene;
    if (Scene) {
        // Attaching to a scene overwrites the placement with the camera's position, so x and z set
        // earlier are lost.
        X = Scene->SceneCamera.X;
        Z = Scene->SceneCamera.Z;
        Scene->RegisterRender(this, 11);
    }
    LoadLayers();
}

void TNode_GFX_OceanProj::Detach() {
    if (Scene) Scene->UnregisterRender(this);
}

void TNode_GFX_OceanProj::ReadProperties(const tinyxml2::XMLElement* properties) {
    TNode_GFX::ReadProperties(properties);
    LoadLayers();
}

void TNode_GFX_OceanProj::OnServicesChanged() { LoadLayers(); }

void TNode_GFX_OceanProj::CopyFieldsFrom(const TNode_GFX_OceanProj& o) {
    // Owner, Scene and the panel token stay this object's own. The texture handles are not copied
    // either: LoadLayers fetches them through this object's scene.
    CopyText(FirstName, o.FirstName);
    CopyText(FirstPath, o.FirstPath);
    CopyText(SecondName, o.SecondName);
    CopyText(SecondPath, o.SecondPath);
    UseSecondLayer = o.UseSecondLayer;
    X = o.X;
    Z = o.Z;
    Size = o.Size;
    Angle = o.Angle;
    SecondLayerTile = o.SecondLayerTile;
    LoadLayers();
}

void TNode_GFX_OceanProj::LoadLayers() {
    CTextureManager* textures = ServicesOf(Scene).Textures;
    // Both layers are loaded whatever UseSecondLayer says, so switching the second one on needs no
    // load.
    FirstLayer = CTextureManager::LoadOrName(textures, FirstName, FirstPath);
    SecondLayer = CTextureManager::LoadOrName(textures, SecondName, SecondPath);
}

Matrix TNode_GFX_OceanProj::TileMatrix(const TNode_Ocean& ocean, int tx, int tz) const {
    const float tile = TOceanWaves::kTileSize;
    // Tile indices 0, 1, 2 give origins -128, 0, 128; the half-tile base moves the corners to
    // -192, -64, 64 before drift and scale. The block stays at the ocean's origin and does not
    // follow the camera.
    return ocean.TileMatrixAt(-tile + tx * tile, -tile + tz * tile, -tile / 2, -tile / 2);
}

void TNode_GFX_OceanProj::Render() {
    auto* ocean = dynamic_cast<TNode_Ocean*>(Owner);
    const TSceneServices& s = ServicesOf(Scene);
    if (!ocean || !s.Device || !s.Transforms || !s.Effects || !s.Buffers || !s.Textures) return;
    // The projection needs the shaded path and both of the ocean's buffers; on the fixed path
    // nothing is drawn.
    if (!ocean->ShaderPath() || ocean->VertexBuffer < 0 || ocean->IndexBuffer < 0) return;
    const TEffectHandle effect = s.Effects->Find("Ocean");
    if (effect.Index < 0) return;
    // A zero size would divide by zero in the projection: such a layer covers nothing.
    if (!(std::fabs(Size) > 1e-6f)) return;
    CRenderDevice& device = *s.Device;

    const Matrix viewProj = s.Transforms->GetView() * s.Transforms->GetProjection();
    const Matrix identity;
    s.Effects->SetMatrix(effect, "view_proj_matrix", viewProj.Data());
    s.Effects->SetMatrix(effect, "loc_matrix", identity.Data());
    s.Effects->SetFloat(effect, "proj_x", X);
    s.Effects->SetFloat(effect, "proj_z", Z);
    s.Effects->SetFloat(effect, "proj_size", Size);
    s.Effects->SetFloat(effect, "proj_angle", Angle);
    s.Buffers->SetStream(0, ocean->VertexBuffer);
    s.Buffers->SetIndices(ocean->IndexBuffer);
    s.Textures->Bind(0, FirstLayer.Index);
    if (UseSecondLayer) {
        s.Textures->Bind(1, SecondLayer.Index);
        s.Effects->SetFloat(effect, "proj_tile", SecondLayerTile);
    }
    // The loop leaves stage 0 on wrap addressing, so the states found here are kept and put back
    // after the effect ends.
    const uint32_t addressU = device.GetSamplerState(0, SAMP_ADDRESSU);
    const uint32_t addressV = device.GetSamplerState(0, SAMP_ADDRESSV);
    s.Effects->Begin(effect, UseSecondLayer ? "OceanProj2Layer" : "OceanProj");
    while (s.Effects->NextPass(effect)) {
        for (int tx = 0; tx < 3; ++tx) {
            for (int tz = 0; tz < 3; ++tz) {
                const Matrix tile = TileMatrix(*ocean, tx, tz);
                const Matrix wvp = tile * viewProj;
                s.Effects->SetMatrix(effect, "loc_matrix", tile.Data());
                // Despite its name, this parameter receives tile, view and projection combined.
                // The pass is already open, so Commit has to come after both matrices and before
                // the draw.
                s.Effects->SetMatrix(effect, "view_proj_matrix", wvp.Data());
                s.Effects->Commit(effect);
                // Border addressing: the layer shows once, not repeated over the sea.
                device.SetSamplerState(0, SAMP_ADDRESSU, TADDRESS_BORDER);
                // The loop changes the addressing of stage 0 alone; the second layer's stage is
                // left as it is.
                device.SetSamplerState(0, SAMP_ADDRESSV, TADDRESS_BORDER);
                device.DrawIndexedPrimitive(PT_TRIANGLELIST, 0, TOceanWaves::kVertexCount, 0, TOceanWaves::kTriangleCount);
                device.SetSamplerState(0, SAMP_ADDRESSU, TADDRESS_WRAP);
                device.SetSamplerState(0, SAMP_ADDRESSV, TADDRESS_WRAP);
            }
        }
        s.Effects->EndPass(effect);
    }
    s.Effects->End(effect);
    device.SetSamplerState(0, SAMP_ADDRESSU, addressU);
    device.SetSamplerState(0, SAMP_ADDRESSV, addressV);
    s.Textures->Bind(0, -1);
    s.Textures->Bind(1, -1);
}
