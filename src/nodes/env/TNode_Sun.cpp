/*
 * Draws the sun as a corona and a row of lens flares over the finished scene, dimmed by how much
 * of it the scene covers. Render turns the node's up axis into a view angle, measures a proxy mesh
 * with occlusion queries, multiplies the visible fraction by SunPower and places the sprites from
 * the projected direction. Commands set targets and rates for colour and power, which Update
 * follows while the scene runs; OnStart saves the values and OnStop brings them back. The queries
 * and the single quad buffer belong to one device and are made anew when it changes.
 */
#include "nodes/env/TNode_Sun.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>

#include "mesh/EditorMesh.h"
#include "nodes/env/ColorBytes.h"
#include "nodes/env/CommandNumbers.h"
#include "nodes/env/ViewSpace.h"
#include "platform/Text.h"
#include "render/BufferManager.h"
#include "render/Math.h"
#include "render/RenderDevice.h"
#include "scene/MoveTowards.h"
#include "scene/SceneValues.h"
#include "scene/TScene.h"

// Each row gives axis position, texture slot, size and colour. Slot 0 does not occur here, as
// Render uses it for the corona.
const TSunFlareElement TNode_Sun::kFlares[kFlareCount] = {
    {-0.75f, 3, 0.12f, 50, 30, 5},   {-0.25f, 2, 0.17f, 128, 50, 50}, {0.05f, 1, 0.21f, 64, 25, 25},
    {0.5f, 2, 0.17f, 128, 50, 50},   {0.65f, 3, 0.12f, 60, 30, 60},   {0.95f, 1, 0.15f, 50, 20, 35},
};

namespace {

// Row first, counted from 1: Rotation.m[0][2] is stored as "m13". Writing and reading share the
// table, so the names cannot drift apart.
const char* const kRotationKeys[3][3] = {{"m11", "m12", "m13"}, {"m21", "m22", "m23"}, {"m31", "m32", "m33"}};

// The proxy stays this far inside the far plane so that it is rasterised at all.
constexpr float kFarPlaneShare = 0.8f;

}  // namespace

void TNode_Sun::DeclareProperties(TPropertyTable<TNode_Sun>& t) {
    t.Color("sun_color", "Properties", &TNode_Sun::SunColor);
    t.Float("sun_pow", "Properties", &TNode_Sun::SunPower);
    t.Float("Sun_SizeMin", "Properties", &TNode_Sun::SizeMin);
    t.Float("Sun_SizeMax", "Properties", &TNode_Sun::SizeMax);
}

// Compares the sideways length with the depth: (3, 4, 5) gives atan2(5, 5), which is 45 degrees.
float TNode_Sun::ViewAngleOf(const Vec3& v) {
    // atan2 rather than atan(r / z): straight sideways (z = 0) is 90, not a division by zero,
    // and behind the camera is past 90 rather than negative.
    return std::atan2(std::sqrt(v.x * v.x + v.y * v.y), v.z) * kRadToDeg;
}

void TNode_Sun::FlareCentres(float sx, float sy, Vec2 out[kFlareCount]) {
    const float dx = sx - 0.5f, dy = sy - 0.5f;
    const float dist = std::sqrt(dx * dx + dy * dy);
    // At the centre the axis has no direction: every flare sits on the centre.
    const float theta = dist > 0 ? std::atan2(dy, dx) : 0.0f;
    for (int k = 0; k < kFlareCount; ++k) {
        // The minus sign puts positive positions across the centre from the sun and negative ones
        // on its side. For a sun at (0.9, 0.5) the distance is 0.4: position -0.75 lands at x =
        // 0.8 and 0.95 at x = 0.12.
        out[k].x = 0.5f - dist * kFlares[k].AxisPos * std::cos(theta);
        out[k].y = 0.5f - dist * kFlares[k].AxisPos * std::sin(theta);
    }
}

TNode_Sun::TNode_Sun() = default;
TNode_Sun::~TNode_Sun() = default;

TNode_Sun& TNode_Sun::operator=(const TNode_Sun& o) {
    if (this == &o) return *this;
    TNode::operator=(o);
    SunColor = o.SunColor;
    SunPower = o.SunPower;
    SizeMin = o.SizeMin;
    SizeMax = o.SizeMax;
    FullSizeAngle = o.FullSizeAngle;
    VisibleAngle = o.VisibleAngle;
    for (int c = 0; c < 3; ++c) {
        TargetColor[c] = o.TargetColor[c];
        ColorRate[c] = o.ColorRate[c];
    }
    TargetPower = o.TargetPower;
    PowerRate = o.PowerRate;
    SavedColor = o.SavedColor;
    SavedPower = o.SavedPower;
    StoredR = o.StoredR;
    StoredG = o.StoredG;
    StoredB = o.StoredB;
    // The copied rotation has yet to reach World; Update rebuilds the matrix while Dirty is above
    // zero.
    Dirty = 2;
    return *this;
}

void TNode_Sun::Init() {
    RenderOrder = 20;
    SunColor = TColor{230.0f / 255.0f, 180.0f / 255.0f, 55.0f / 255.0f, 1.0f};
    SunPower = TargetPower = SavedPower = 1;
    PowerRate = 1;
    SizeMin = 0.35f;
    SizeMax = 0.75f;
    FullSizeAngle = 22.0f;
    VisibleAngle = 35.0f;
    StoredR = StoredG = StoredB = 0.2f;
    for (int c = 0; c < 3; ++c) ColorRate[c] = 1;
    // The targets must start at the current colour. Left at their default of 0, they would make
    // Update fade the sun to black as soon as the scene runs.
    TargetColor[0] = SunColor.r;
    TargetColor[1] = SunColor.g;
    TargetColor[2] = SunColor.b;
    SavedColor = SunColor;
    MakeResources();
    if (!Scene) return;
    Scene->RegisterRender(this, 20);
    Scene->AddToTypeIndex(this, "Sun");
}

void TNode_Sun::Release() {
    const TSceneServices& s = ServicesOf(Scene);
    // The device stands for the origin of the buffer here: after a change of device the handle is
    // no longer given back, only forgotten.
    if (s.Buffers && s.Device == ResourceSource && QuadBuffer >= 0) s.Buffers->ReleaseVertexBuffer(QuadBuffer);
    QuadBuffer = -1;
    if (!Scene) return;
    Scene->UnregisterRender(this);
    Scene->RemoveFromTypeIndex(this, "Sun");
}

// Starts from empty queries and no buffer, so whatever cannot be created stays absent, and Render
// stops early on a negative QuadBuffer. The four vertices are one quad, shared by all sprites.
void TNode_Sun::MakeResources() {
    const TSceneServices& s = ServicesOf(Scene);
    ResourceSource = s.Device;
    Queries = TOcclusionPairs();
    QuadBuffer = -1;
    if (s.Device) Queries.Create(*s.Device);
    if (s.Buffers) s.Buffers->CreateVertexBuffer(QuadBuffer, kFormatScreen28, 4);
    for (int k = 0; k < 4; ++k) CoronaTextures[k] = CTextureManager::LoadOrName(s.Textures, kCoronaFiles[k], kTextureFolder);
}

void TNode_Sun::OnServicesChanged() {
    if (ServicesOf(Scene).Device != ResourceSource) MakeResources();
}

void TNode_Sun::WriteProperties(TSceneWriter& w) {
    TNode::WriteProperties(w);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) w.Real(5, kRotationKeys[r][c], Rotation.m[r][c]);
    w.Real(5, "R", StoredR);
    w.Real(5, "G", StoredG);
    w.Real(5, "B", StoredB);
}

void TNode_Sun::ReadProperties(const tinyxml2::XMLElement* e) {
    TNode::ReadProperties(e);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) ReadReal(e, kRotationKeys[r][c], Rotation.m[r][c]);
    ReadReal(e, "R", StoredR);
    ReadReal(e, "G", StoredG);
    ReadReal(e, "B", StoredB);
    // The targets follow the loaded values; otherwise Update would pull colour and power back to
    // what they were before loading.
    TargetColor[0] = SunColor.r;
    TargetColor[1] = SunColor.g;
    TargetColor[2] = SunColor.b;
    TargetPower = SunPower;
    Dirty = 2;
}

// Normalised so that scale in the rotation matrix cannot change the sun's distance, which Render
// sets by multiplying with kDistance.
Vec3 TNode_Sun::Direction() const { return Vec3Normalize(Vec3TransformNormal(Vec3{0, 1, 0}, Rotation)); }

// SizeMax is added to SizeMin rather than being the upper limit. With the defaults the size is
// 0.35 + 0.75 = 1.1 straight ahead, 0.725 at 11 degrees and 0.35 from 22 degrees on.
float TNode_Sun::CoronaSize(float viewAngle) const {
    if (viewAngle >= 0 && viewAngle < FullSizeAngle)
        return SizeMin + (FullSizeAngle - viewAngle) / FullSizeAngle * SizeMax;
    return SizeMin;
}

void TNode_Sun::Update(float dt) {
    if (Dirty > 0) {
        --Dirty;
        World = Rotation * MatrixTranslation(Position.x, Position.y, Position.z);
    }
    if (!Scene || !Scene->IsSceneRunning()) return;
    SunColor.r = MoveTowards(SunColor.r, TargetColor[0], ColorRate[0], dt);
    SunColor.g = MoveTowards(SunColor.g, TargetColor[1], ColorRate[1], dt);
    SunColor.b = MoveTowards(SunColor.b, TargetColor[2], ColorRate[2], dt);
    SunPower = MoveTowards(SunPower, TargetPower, PowerRate, dt);
}

// The position is the sprite's centre, hence half the width (0.375) and half the height are
// subtracted. Size 0.4 at the screen centre gives left 0.35, top 0.3, width 0.3 and height 0.4,
// which is 240 by 240 pixels at 800x600. Buffers and Device must exist; Render checks both.
void TNode_Sun::DrawSprite(float cx, float cy, float size, uint32_t color, int textureSlot) {
    const TSceneServices& s = ServicesOf(Scene);
    // 0.75 keeps the sprite square on a 4:3 screen.
    if (!s.Buffers->ScreenQuad(QuadBuffer, cx - 0.375f * size, cy - 0.5f * size, 0.75f * size, size, color, 0, 0, 1,
                               1, 0.75f))
        return;
    if (s.Textures) s.Textures->Bind(0, CoronaTextures[textureSlot].Index);
    // The quad buffer is refilled for every sprite, so each one has to be drawn before the next is
    // written.
    s.Buffers->SetStream(0, QuadBuffer);
    s.Device->DrawPrimitive(PT_TRIANGLESTRIP, 0, 2);
}

void TNode_Sun::Render() {
    if (!Scene) return;
    // The arrow marks the node's own position and appears only in the stopped scene, for a
    // selected node or with editor icons on.
    if (!Scene->IsSceneRunning() && (Scene->AreEditorIconsShown() || Selected))
        DrawEditorMesh(Scene, kMarkerMesh, Rotation, Position);
    const TSceneServices& s = ServicesOf(Scene);
    if (!s.Device || !s.Transforms || !s.Buffers || QuadBuffer < 0) return;
    CRenderDevice& device = *s.Device;
    const TTransformState& t = *s.Transforms;

    const Vec3 offset = Direction() * kDistance;
    // Without the view's translation the sun stays in the same direction however far the camera
    // moves.
    const Matrix worldView = t.GetWorld() * ViewRotation(t.GetView());
    ViewAngle = ViewAngleOf(Vec3TransformCoord(offset, worldView));
    // Written as a negated comparison so that an angle that is not a number also counts as out of
    // view.
    if (!(ViewAngle <= VisibleAngle)) {
        // Nothing measured this frame: the pairs' results will be stale by the time they are
        // read, so the sun starts afresh when it comes back.
        Queries.Forget();
        Intensity = 0;
        return;
    }

    // The proxy stands where the sun is seen from the camera drawing the frame, pulled inside
    // the far plane at the same apparent size.
    const Vec3 eye{t.GetInvView()._41, t.GetInvView()._42, t.GetInvView()._43};
    const float distance = std::min(kDistance, kFarPlaneShare * FarPlaneOf(t.GetProjection()));
    const Vec3 proxyAt = eye + Direction() * distance;
    // Scale and distance shrink together. With a far plane at 200 the proxy stands at 160 instead
    // of 350 and is scaled by 25 * 160 / 350 = 11.4.
    const float proxyScale = kProxyScale * distance / kDistance;
    // Measured before the depth test is switched off below, since without that test the scene
    // could not hide any of the proxy.
    const float visible = Queries.Measure(
        device, [&] { DrawEditorMesh(Scene, kMarkerMesh, Rotation, proxyAt, proxyScale); });
    Intensity = SunPower * visible;

    const uint32_t blend = device.GetRenderState(RS_ALPHABLENDENABLE);
    const uint32_t zEnable = device.GetRenderState(RS_ZENABLE);
    device.SetRenderState(RS_ALPHABLENDENABLE, 1);
    device.SetRenderState(RS_ZENABLE, ZB_FALSE);

    const Vec4 clip = Vec3Transform(offset, worldView * t.GetProjection());
    // Maps clip space to 0..1 with y pointing down: (0.5, 0.5) after the division becomes (0.75,
    // 0.25).
    const float sx = (clip.x / clip.w + 1) * 0.5f;
    const float sy = (1 - clip.y / clip.w) * 0.5f;
    const float i = Intensity;
    DrawSprite(sx, sy, CoronaSize(ViewAngle), PackArgb(SunColor.a * i, SunColor.r * i, SunColor.g * i, SunColor.b * i),
               0);
    Vec2 centres[kFlareCount];
    FlareCentres(sx, sy, centres);
    for (int k = 0; k < kFlareCount; ++k) {
        const TSunFlareElement& f = kFlares[k];
        // Only the alpha follows the intensity; the flares keep the colours of the table whatever
        // SunColor is, while the corona has all four channels scaled.
        const uint32_t color = ColorByte(i) << 24 | uint32_t(f.Red) << 16 | uint32_t(f.Green) << 8 | uint32_t(f.Blue);
        DrawSprite(centres[k].x, centres[k].y, f.Size, color, f.TextureSlot);
    }
    if (s.Textures) s.Textures->Bind(0, -1);

    device.SetRenderState(RS_ALPHABLENDENABLE, blend);
    device.SetRenderState(RS_ZENABLE, zEnable);
}

void TNode_Sun::OnStart() {
    SavedColor = SunColor;
    TargetColor[0] = SunColor.r;
    TargetColor[1] = SunColor.g;
    TargetColor[2] = SunColor.b;
    // The targets equal the current values here, so the rates have no effect until a command sets
    // new ones.
    for (float& r : ColorRate) r = 1;
    SavedPower = TargetPower = SunPower;
    PowerRate = 1;
}

// Resets the targets along with the values, so no fade from the run is left pending.
void TNode_Sun::OnStop() {
    SunColor = SavedColor;
    SunPower = TargetPower = SavedPower;
    TargetColor[0] = SunColor.r;
    TargetColor[1] = SunColor.g;
    TargetColor[2] = SunColor.b;
}

void TNode_Sun::Command(const char* name, int count, const TCommandParam* params) {
    float v[4] = {};
    if (EqualNoCase(name, "appear") || EqualNoCase(name, "vanish")) {
        if (!HasParams(name, count, 1) || !CommandNumber(name, params, 0, v[0])) return;
        TargetPower = EqualNoCase(name, "appear") ? 1.0f : 0.0f;
        PowerRate = FadeRate(SunPower, TargetPower, v[0]);
    } else if (EqualNoCase(name, "setPower")) {
        if (!HasParams(name, count, 2)) return;
        for (int k = 0; k < 2; ++k)
            if (!CommandNumber(name, params, k, v[k])) return;
        TargetPower = v[0];
        PowerRate = FadeRate(SunPower, TargetPower, v[1]);
    } else if (EqualNoCase(name, "setColor")) {
        if (!HasParams(name, count, 4)) return;
        // All four numbers are read before anything is stored, so a faulty one cannot leave the
        // colour half changed.
        for (int k = 0; k < 4; ++k)
            if (!CommandNumber(name, params, k, v[k])) return;
        const float current[3] = {SunColor.r, SunColor.g, SunColor.b};
        for (int c = 0; c < 3; ++c) {
            // The factor is 1/255: a parameter of 128 becomes about 0.502. Each channel gets a
            // rate from its own current value and target, with the fourth parameter common to all
            // three; alpha is left alone.
            TargetColor[c] = v[c] * 0.003921569f;
            ColorRate[c] = FadeRate(current[c], TargetColor[c], v[3]);
        }
    } else {
        TNode::Command(name, count, params);
    }
}
