/*
 * Lays a colour over the finished frame with one screen quad drawn twice. Commands set only the
 * direction and the rate; Update moves Opacity by them while the scene runs, and Render turns
 * Opacity into the two blend passes. The quad belongs to one buffer manager, remembered in
 * QuadSource, and is made again when the services bring another.
 */
#include "nodes/env/TNode_Fade.h"

#include <algorithm>

#include "nodes/env/ColorBytes.h"
#include "nodes/env/CommandNumbers.h"
#include "platform/Text.h"
#include "render/BufferManager.h"
#include "render/CTextureManager.h"
#include "render/RenderDevice.h"
#include "scene/TScene.h"

void TNode_Fade::DeclareProperties(TPropertyTable<TNode_Fade>& t) {
    t.Float("R", "Color", &TNode_Fade::R);
    t.Float("G", "Color", &TNode_Fade::G);
    t.Float("B", "Color", &TNode_Fade::B);
}

TNode_Fade::TNode_Fade() = default;
TNode_Fade::~TNode_Fade() = default;

// The quad handle is not taken over: with a shared one, both nodes would release the same buffer.
TNode_Fade& TNode_Fade::operator=(const TNode_Fade& o) {
    if (this == &o) return *this;
    const int quad = Quad;
    const void* source = QuadSource;
    TNode::operator=(o);
    R = o.R;
    G = o.G;
    B = o.B;
    Opacity = o.Opacity;
    FadingIn = o.FadingIn;
    Rate = o.Rate;
    Quad = quad;
    QuadSource = source;
    return *this;
}

void TNode_Fade::Init() {
    RenderOrder = 22;
    // Init puts the colour back to white, so a stored colour has to be read after it.
    R = G = B = 1;
    Opacity = 0;
    FadingIn = false;
    Rate = 1;
    Position = {0, 0, 0};
    ScaleXYZ = {0, 0, 0};
    Dirty = 2;
    MakeQuad();
    if (!Scene) return;
    Scene->RegisterRender(this, 22);
    Scene->AddToTypeIndex(this, "Fade");
}

void TNode_Fade::Release() {
    const TSceneServices& s = ServicesOf(Scene);
    // A handle means something only to the manager that issued it, hence the comparison. Setting
    // Quad to -1 afterwards keeps a second Release from giving it back twice.
    if (s.Buffers && s.Buffers == QuadSource && Quad >= 0) s.Buffers->ReleaseVertexBuffer(Quad);
    Quad = -1;
    if (!Scene) return;
    Scene->UnregisterRender(this);
    Scene->RemoveFromTypeIndex(this, "Fade");
}

void TNode_Fade::MakeQuad() {
    CBufferManager* buffers = ServicesOf(Scene).Buffers;
    // Recorded even when null, so OnServicesChanged makes a quad only when the manager really
    // differs from the last one seen.
    QuadSource = buffers;
    Quad = -1;
    if (buffers) buffers->CreateVertexBuffer(Quad, kFormatScreen28, 4);
}

void TNode_Fade::OnServicesChanged() {
    if (ServicesOf(Scene).Buffers != QuadSource) MakeQuad();
}

void TNode_Fade::Update(float dt) {
    if (Dirty > 0) --Dirty;
    if (!Scene || !Scene->IsSceneRunning()) {
        // Outside a running scene the value is pinned to full for the preview; Render's Selected
        // test keeps an unselected fade off the view.
        Opacity = 1;
        return;
    }
    const float step = dt * Rate;
    // Starts from the present opacity, so reversing halfway causes no jump and takes half the
    // time. With Rate 0.5 and dt 0.1 the step is 0.05: twenty updates from 0 to 1.
    Opacity = FadingIn ? std::min(1.0f, Opacity + step) : std::max(0.0f, Opacity - step);
}

void TNode_Fade::Render() {
    if (!Scene || !(Opacity > 0) || (!Scene->IsSceneRunning() && !Selected)) return;
    const TSceneServices& s = ServicesOf(Scene);
    if (!s.Device || !s.Buffers || Quad < 0) return;
    CRenderDevice& device = *s.Device;
    const uint32_t zEnable = device.GetRenderState(RS_ZENABLE);
    const uint32_t blend = device.GetRenderState(RS_ALPHABLENDENABLE);
    const uint32_t src = device.GetRenderState(RS_SRCBLEND);
    const uint32_t dest = device.GetRenderState(RS_DESTBLEND);
    // Without the depth test the quad covers everything already drawn, whatever its own depth. The
    // four states changed here are put back at the end for the layers that follow.
    device.SetRenderState(RS_ZENABLE, ZB_FALSE);
    device.SetRenderState(RS_ALPHABLENDENABLE, 1);
    if (s.Textures) s.Textures->Bind(0, -1);
    else device.SetTexture(0, 0);

    // Darkening: the frame scaled by 1 - opacity.
    s.Buffers->ScreenQuad(Quad, 0, 0, 1, 1, PackArgb(Opacity, 1, 1, 1), 0, 0, 1, 1, 0.75f);
    s.Buffers->SetStream(0, Quad);
    // The source counts for nothing here, only its alpha. For a frame value of 0.4, opacity 0.25
    // and colour 1, this pass leaves 0.4 x 0.75 = 0.3 and the next adds 0.25, giving 0.55.
    device.SetRenderState(RS_SRCBLEND, BLEND_ZERO);
    device.SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    device.DrawPrimitive(PT_TRIANGLESTRIP, 0, 2);
    // Colour: added scaled by opacity.
    s.Buffers->ScreenQuad(Quad, 0, 0, 1, 1, PackArgb(Opacity, R, G, B), 0, 0, 1, 1, 0.75f);
    device.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device.SetRenderState(RS_DESTBLEND, BLEND_ONE);
    device.DrawPrimitive(PT_TRIANGLESTRIP, 0, 2);

    device.SetRenderState(RS_SRCBLEND, src);
    device.SetRenderState(RS_DESTBLEND, dest);
    device.SetRenderState(RS_ALPHABLENDENABLE, blend);
    device.SetRenderState(RS_ZENABLE, zEnable);
}

void TNode_Fade::OnStart() {
    // The editor preview leaves Opacity at 1; without this reset the scene would open covered by
    // the fade.
    Opacity = 0;
    FadingIn = false;
}

void TNode_Fade::OnStop() {
    Opacity = 0;
    FadingIn = false;
}

void TNode_Fade::Command(const char* name, int count, const TCommandParam* params) {
    if (EqualNoCase(name, "appear") || EqualNoCase(name, "vanish")) {
        float time = 0;
        // A command with a missing or unusable time ends here, before direction or rate change, so
        // a fade under way carries on.
        if (!HasParams(name, count, 1) || !CommandNumber(name, params, 0, time)) return;
        FadingIn = EqualNoCase(name, "appear");
        // The lower bound keeps a time of zero from dividing by zero: the rate is then 100, a full
        // fade in 0.01 s.
        Rate = 1.0f / std::max(time, 0.01f);
    } else {
        TNode::Command(name, count, params);
    }
}
