/*
 * Stretches the finished frame into a texture and later draws it back as one blended quad. The
 * caller keeps the texture id between the two calls: the first capture fills it, later ones reuse
 * it, and drawing only reads it. Drawing goes through the render device's state calls and reads
 * the old values first, so it can run after a scene without upsetting the next one's blending.
 */
#include "render/ScreenFade.h"

#include <algorithm>

#include "render/BufferManager.h"
#include "render/RenderDevice.h"

namespace {

// The square shape does no harm: the frame is squeezed into it on capture and stretched back to
// the viewport when drawn.
constexpr uint32_t kFadeSize = 1024;

}  // namespace

bool CaptureFadeFrame(CRenderDevice& device, GfxId& texture) {
    if (!device.Gfx()) return false;
    // The texture is made only while the id is 0, and it is kept if the copy below fails.
    if (!texture && !device.CreateTexture(texture, kFadeSize, kFadeSize, TEXKIND_RENDERTARGET, FMT_A8R8G8B8))
        return false;
    return device.CopyBackBuffer(texture, TEXKIND_RENDERTARGET);
}

void DrawFadeFrame(CRenderDevice& device, GfxId texture, float alpha) {
    IGfxDevice* gfx = device.Gfx();
    // Written as a negation so that a NaN alpha also returns here.
    if (!gfx || !texture || !(alpha > 0)) return;
    struct TState {
        uint32_t State, Value;
    } saved[] = {{RS_ZENABLE, 0}, {RS_ALPHATESTENABLE, 0}, {RS_ALPHABLENDENABLE, 0}, {RS_SRCBLEND, 0}, {RS_DESTBLEND, 0}};
    // The values must be read before the first change below. A state newly set in this function
    // needs an entry in these tables to be restored.
    for (TState& s : saved) s.Value = device.GetRenderState(s.State);
    struct TStage {
        uint32_t Type, Value;
    } stage[] = {{TSS_COLOROP, 0}, {TSS_COLORARG1, 0}, {TSS_COLORARG2, 0}, {TSS_ALPHAOP, 0}, {TSS_ALPHAARG2, 0}};
    for (TStage& s : stage) s.Value = device.GetTextureStageState(0, s.Type);
    GfxId savedTexture = gfx->GetTexture(0);
    GfxId savedProgram = gfx->GetProgram();

    device.SetRenderState(RS_ZENABLE, ZB_FALSE);
    device.SetRenderState(RS_ALPHATESTENABLE, 0);
    device.SetRenderState(RS_ALPHABLENDENABLE, 1);
    device.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device.SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    // The picture's colour, the vertex colour's alpha: a copied frame has no alpha of its own.
    device.SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    device.SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    device.SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    device.SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG2);
    device.SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    // Program 0 means no shader program, so the stage states above decide the pixel.
    gfx->SetProgram(0);
    device.SetTexture(0, texture);

    GfxViewport vp = device.GetViewport();
    float x0 = float(vp.X), y0 = float(vp.Y), x1 = x0 + float(vp.Width), y1 = y0 + float(vp.Height);
    // Alpha goes into the top byte over white, which leaves the picture's colour unchanged when
    // multiplied: 0.5 gives 127 and the colour 0x7FFFFFFF.
    uint32_t color = uint32_t(std::clamp(alpha, 0.0f, 1.0f) * 255.0f) << 24 | 0x00FFFFFF;
    // A two-triangle strip: bottom left, top left, bottom right, top right.
    ScreenQuadVertex quad[4] = {{x0, y1, 0.75f, 1, color, 0, 1},
                                {x0, y0, 0.75f, 1, color, 0, 0},
                                {x1, y1, 0.75f, 1, color, 1, 1},
                                {x1, y0, 0.75f, 1, color, 1, 0}};
    device.SetFVF(kFormatScreen28.Fvf);
    // The 2 counts triangles, not vertices.
    device.DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(ScreenQuadVertex));

    device.SetTexture(0, savedTexture);
    gfx->SetProgram(savedProgram);
    for (const TStage& s : stage) device.SetTextureStageState(0, s.Type, s.Value);
    for (const TState& s : saved) device.SetRenderState(s.State, s.Value);
}
