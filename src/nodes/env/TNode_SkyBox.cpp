/*
 * Draws a six-sided textured box around the camera and fades its opacity. Init fills one vertex
 * buffer, SetSideTexture ties a file name to a texture for each side, and Render draws the sides
 * from that buffer as long as a device, transforms, effects and the buffer are present. Commands
 * only set TargetPower and PowerRate; Update then moves Power towards the target while the scene
 * runs, and Render passes Power on as the alpha of the effect's colour. OnStart and OnStop bracket
 * a run, so fades made during it do not outlast it.
 */
#include "nodes/env/TNode_SkyBox.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstring>

#include "nodes/env/CommandNumbers.h"
#include "nodes/env/ViewSpace.h"
#include "platform/Text.h"
#include "render/BufferManager.h"
#include "render/CEffectManager.h"
#include "render/Math.h"
#include "render/RenderDevice.h"
#include "scene/MoveTowards.h"
#include "scene/SceneValues.h"
#include "scene/TScene.h"

namespace {

// One vertex as the buffer holds it: eight floats and a packed colour, 8 * 4 + 4 = 36 bytes.
// FillVertices writes straight into the locked buffer, so order and size have to agree with
// kFormatMesh36.
struct TSkyVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(TSkyVertex) == 36);

// Has to match the default of TSide::FileName: SetSideTexture compares against it so that the
// placeholder is not loaded as a file.
constexpr const char* kNotLoaded = "Not Loaded";
constexpr float kCornerDistance = 1601.0f;  // sqrt(1000^2 + 750^2 + 1000^2), rounded up
constexpr float kFarPlaneShare = 0.9f;

// Not a cube: the box is flatter than it is wide. Normals point inwards.
constexpr float kSkyVertices[TNode_SkyBox::kVertexCount][8] = {
    // Front (z = +1000)
    {-1000, -750, 1000, 0, 0, -1, 1, 1}, {-1000, 750, 1000, 0, 0, -1, 1, 0}, {1000, 750, 1000, 0, 0, -1, 0, 0},
    {1000, 750, 1000, 0, 0, -1, 0, 0}, {1000, -750, 1000, 0, 0, -1, 0, 1}, {-1000, -750, 1000, 0, 0, -1, 1, 1},
    // Back (z = -1000)
    {-1000, 750, -1000, 0, 0, 1, 0, 0}, {-1000, -750, -1000, 0, 0, 1, 0, 1}, {1000, 750, -1000, 0, 0, 1, 1, 0},
    {1000, -750, -1000, 0, 0, 1, 1, 1}, {1000, 750, -1000, 0, 0, 1, 1, 0}, {-1000, -750, -1000, 0, 0, 1, 0, 1},
    // Left (x = -1000)
    {-1000, -750, -1000, 1, 0, 0, 1, 1}, {-1000, 750, -1000, 1, 0, 0, 1, 0}, {-1000, 750, 1000, 1, 0, 0, 0, 0},
    {-1000, 750, 1000, 1, 0, 0, 0, 0}, {-1000, -750, 1000, 1, 0, 0, 0, 1}, {-1000, -750, -1000, 1, 0, 0, 1, 1},
    // Right (x = +1000)
    {1000, 750, -1000, -1, 0, 0, 0, 0}, {1000, -750, -1000, -1, 0, 0, 0, 1}, {1000, 750, 1000, -1, 0, 0, 1, 0},
    {1000, 750, 1000, -1, 0, 0, 1, 0}, {1000, -750, -1000, -1, 0, 0, 0, 1}, {1000, -750, 1000, -1, 0, 0, 1, 1},
    // Up (y = +750)
    {-1000, 750, -1000, 0, -1, 0, 0, 0}, {1000, 750, -1000, 0, -1, 0, 0, 1}, {1000, 750, 1000, 0, -1, 0, 1, 1},
    {1000, 750, 1000, 0, -1, 0, 1, 1}, {-1000, 750, 1000, 0, -1, 0, 1, 0}, {-1000, 750, -1000, 0, -1, 0, 0, 0},
    // Down (y = -750)
    {1000, -750, -1000, 0, -1, 0, 1, 1}, {-1000, -750, -1000, 0, -1, 0, 0, 1}, {1000, -750, 1000, 0, -1, 0, 1, 0},
    {1000, -750, 1000, 0, -1, 0, 1, 0}, {-1000, -750, -1000, 0, -1, 0, 0, 1}, {-1000, -750, 1000, 0, -1, 0, 0, 0},
};

}  // namespace

// Only the power is in the table. The side files are handled by WriteProperties and
// ReadProperties.
void TNode_SkyBox::DeclareProperties(TPropertyTable<TNode_SkyBox>& t) {
    t.Float("power", "Properties", &TNode_SkyBox::Power);
}

// Needs room for 36 vertices of 36 bytes, 1296 in all. The table has no colour, so opaque white is
// put between normal and texture coordinates; fading is left to the effect's "Color".
void TNode_SkyBox::FillVertices(void* out) {
    auto* v = static_cast<TSkyVertex*>(out);
    for (int i = 0; i < kVertexCount; ++i) {
        const float* s = kSkyVertices[i];
        v[i] = TSkyVertex{s[0], s[1], s[2], s[3], s[4], s[5], 0xFFFFFFFFu, s[6], s[7]};
    }
}

TNode_SkyBox::TNode_SkyBox() = default;
TNode_SkyBox::~TNode_SkyBox() = default;

TNode_SkyBox& TNode_SkyBox::operator=(const TNode_SkyBox& o) {
    if (this == &o) return *this;
    // The buffer and its manager are kept aside and put back, so each node goes on releasing only
    // the buffer it created itself.
    const int buffer = VertexBuffer;
    const void* source = BufferSource;
    TNode::operator=(o);
    for (int i = 0; i < SideCount; ++i) Sides[i] = o.Sides[i];
    SelectedSide = o.SelectedSide;
    Power = o.Power;
    SavedPower = o.SavedPower;
    TargetPower = o.TargetPower;
    PowerRate = o.PowerRate;
    VertexBuffer = buffer;
    BufferSource = source;
    return *this;
}

void TNode_SkyBox::Init() {
    RenderOrder = -14;
    Power = SavedPower = TargetPower = 1;
    PowerRate = 1;
    SelectedSide = 0;
    for (TSide& s : Sides) s = TSide();
    BuildBuffer();
    if (!Scene) return;
    Scene->RegisterRender(this, -14);
    Scene->AddToTypeIndex(this, "SkyBox");
}

// The handle goes back only to the manager that issued it; in another manager the same number
// could mean a different buffer. Setting it to -1 keeps a second call from releasing it again.
void TNode_SkyBox::Release() {
    const TSceneServices& s = ServicesOf(Scene);
    if (s.Buffers && s.Buffers == BufferSource && VertexBuffer >= 0) s.Buffers->ReleaseVertexBuffer(VertexBuffer);
    VertexBuffer = -1;
    if (!Scene) return;
    Scene->UnregisterRender(this);
    Scene->RemoveFromTypeIndex(this, "SkyBox");
}

void TNode_SkyBox::BuildBuffer() {
    const TSceneServices& s = ServicesOf(Scene);
    BufferSource = s.Buffers;
    // Reset before anything can fail, because Render takes a negative handle to mean there is
    // nothing to draw. An earlier handle is dropped, not released: after a change of services it
    // belongs to the former manager.
    VertexBuffer = -1;
    if (!s.Buffers) return;
    if (!s.Buffers->CreateVertexBuffer(VertexBuffer, kFormatMesh36, kVertexCount)) return;
    if (void* p = s.Buffers->LockVertexBuffer(VertexBuffer)) {
        FillVertices(p);
        s.Buffers->UnlockVertexBuffer(VertexBuffer);
    }
}

void TNode_SkyBox::OnServicesChanged() {
    if (ServicesOf(Scene).Buffers != BufferSource) BuildBuffer();
    for (int i = 0; i < SideCount; ++i) {
        char name[sizeof(TSide::FileName)];
        // SetSideTexture writes into the side's own FileName, so the name is passed from a copy
        // rather than from the array being overwritten.
        CopyText(name, Sides[i].FileName);
        SetSideTexture(i, name);
    }
}

// The name is stored even when nothing can be loaded, which lets OnServicesChanged load it once a
// texture manager is there. The old texture handle is cleared first, so an empty or placeholder
// name leaves the side without a texture instead of with the previous one.
void TNode_SkyBox::SetSideTexture(int side, const char* fileName) {
    if (side < 0 || side >= SideCount) return;
    TSide& s = Sides[side];
    CopyText(s.FileName, fileName ? fileName : "");
    s.Texture = TTextureHandle();
    CopyText(s.Texture.Name, "none");
    CTextureManager* textures = ServicesOf(Scene).Textures;
    if (!textures || !s.FileName[0] || strcmp(s.FileName, kNotLoaded) == 0) return;
    s.Texture = textures->Load(s.FileName, kSideFolder);
}

void TNode_SkyBox::WriteProperties(TSceneWriter& w) {
    TNode::WriteProperties(w);
    // Written in the order of the Side enum, because ReadProperties assigns by position alone.
    // Unset sides are written too; skipping one would shift those after it.
    for (const TSide& s : Sides) w.Text(5, "Side", s.FileName);
}

void TNode_SkyBox::ReadProperties(const tinyxml2::XMLElement* e) {
    if (!e) return;
    TNode::ReadProperties(e);
    // The Side elements fill the sides in order; fewer than six leave the rest as they are.
    int side = 0;
    for (const tinyxml2::XMLElement* c = e->FirstChildElement("Side"); c && side < SideCount;
         c = c->NextSiblingElement("Side"), ++side) {
        const char* name = c->Attribute("val");
        SetSideTexture(side, name ? name : "");
    }
}

// Power moves only while the scene runs, so a value edited in the stopped scene stays as set.
void TNode_SkyBox::Update(float dt) {
    if (Dirty > 0) --Dirty;
    if (Scene && Scene->IsSceneRunning()) Power = MoveTowards(Power, TargetPower, PowerRate, dt);
}

// Only exactly 1 selects the plain technique; 0.99 already draws with "SkyBoxBlend".
const char* TNode_SkyBox::Technique() const { return Power == 1.0f ? "SkyBox" : "SkyBoxBlend"; }

void TNode_SkyBox::Render() {
    const TSceneServices& s = ServicesOf(Scene);
    if (!s.Device || !s.Transforms || !s.Effects || !s.Buffers || VertexBuffer < 0) return;
    CRenderDevice& device = *s.Device;
    TTransformState& transforms = *s.Transforms;
    const TEffectHandle effect = s.Effects->Find("SkyBox");
    if (effect.Index < 0) return;

    // The box moves with the camera: the view without its translation.
    const Matrix savedView = transforms.GetView();
    const Matrix savedWorld = transforms.GetWorld();
    transforms.SetView(ViewRotation(savedView));
    // Its corners lie 1600 units out; a nearer far plane would clip the box away. Centred on the
    // camera, a smaller box looks the same, and nothing tests depth against it.
    const float scale = std::min(1.0f, kFarPlaneShare * FarPlaneOf(transforms.GetProjection()) / kCornerDistance);
    // With a far plane at 1000 the scale is 0.9 * 1000 / 1601 = 0.562, which brings the corners
    // from 1600.8 to about 900. From a far plane of about 1779 on, the scale stays 1.
    transforms.SetWorld(savedWorld * MatrixScaling(scale, scale, scale));
    const uint32_t addressU = device.GetSamplerState(0, SAMP_ADDRESSU);
    const uint32_t addressV = device.GetSamplerState(0, SAMP_ADDRESSV);
    // With wrapping, filtering at a side's border would mix in texels from the opposite edge and
    // show seams along the box edges. The previous modes are restored at the end.
    device.SetSamplerState(0, SAMP_ADDRESSU, TADDRESS_CLAMP);
    device.SetSamplerState(0, SAMP_ADDRESSV, TADDRESS_CLAMP);

    const float color[4] = {1, 1, 1, Power};
    s.Effects->SetMatrix(effect, "mWorldViewProj", transforms.GetWorldViewProj().Data());
    s.Effects->SetFloatArray(effect, "Color", color, 4);
    s.Buffers->SetStream(0, VertexBuffer);
    s.Effects->Begin(effect, Technique());
    while (s.Effects->NextPass(effect)) {
        // The draw order differs from the buffer order: Right is drawn before Left but starts at
        // vertex 18, Left at 12. kFirstVertex is indexed by side to bridge this; two triangles
        // cover a side's six vertices.
        for (Side side : kDrawOrder) {
            if (s.Textures) s.Textures->Bind(0, Sides[side].Texture.Index);
            else device.SetTexture(0, 0);
            device.DrawPrimitive(PT_TRIANGLELIST, kFirstVertex[side], 2);
        }
        s.Effects->EndPass(effect);
    }
    s.Effects->End(effect);
    if (s.Textures) s.Textures->Bind(0, -1);

    device.SetSamplerState(0, SAMP_ADDRESSU, addressU);
    device.SetSamplerState(0, SAMP_ADDRESSV, addressV);
    transforms.SetView(savedView);
    transforms.SetWorld(savedWorld);
}

// Remembers the edited power for OnStop and makes it the target, so that nothing fades until a
// command asks for it.
void TNode_SkyBox::OnStart() {
    SavedPower = TargetPower = Power;
    PowerRate = 1;
}

// A sky started at 0.8 and faded to 0 by "vanish" is back at 0.8 after the stop.
void TNode_SkyBox::OnStop() {
    Power = TargetPower = SavedPower;
}

// Parameters are read completely before any member changes, so a bad one leaves the current fade
// running. Rates are computed from the present Power, so a command arriving in mid-fade continues
// from there. "appear" aims at 1, not at the power the scene started with.
void TNode_SkyBox::Command(const char* name, int count, const TCommandParam* params) {
    float a = 0, b = 0;
    if (EqualNoCase(name, "appear") || EqualNoCase(name, "vanish")) {
        if (!HasParams(name, count, 1) || !CommandNumber(name, params, 0, a)) return;
        TargetPower = EqualNoCase(name, "appear") ? 1.0f : 0.0f;
        PowerRate = FadeRate(Power, TargetPower, a);
    } else if (EqualNoCase(name, "setPower")) {
        if (!HasParams(name, count, 2) || !CommandNumber(name, params, 0, a) || !CommandNumber(name, params, 1, b))
            return;
        TargetPower = a;
        PowerRate = FadeRate(Power, TargetPower, b);
    } else {
        TNode::Command(name, count, params);
    }
}
