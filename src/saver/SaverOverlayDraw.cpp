// What the shell draws itself: the loading picture, and the clock and frame counter over the scene.
#include "saver/CSaverShell.h"

#include "platform/Log.h"
#include "render/BufferManager.h"
#include "render/RenderDevice.h"

namespace {

constexpr const char* kDigitFolder = "Data\\Digits\\";
constexpr const char* kLoaderFolder = "Data\\Notification\\";
// DrawLoadingScreen picks these by position: 0 is the full-screen picture and 1 to 4 are the
// corners, so a reordering here must be matched in its corner table.
constexpr const char* kLoaderFiles[5] = {"Loader.jpg", "loader_ld.tga", "loader_lu.tga", "loader_rd.tga",
                                         "loader_ru.tga"};

}  // namespace

// Draws one textured rectangle in screen fractions with whatever texture the caller has bound to
// stage 0. All quads share one four-vertex buffer that is refilled per call, hence the immediate
// draw; when the refill fails nothing is drawn.
void CSaverShell::DrawQuad(float x, float y, float w, float h, uint32_t color) {
    if (!Services.Buffers.ScreenQuad(Quad, x, y, w, h, color, 0, 0, 1, 1, 0)) return;
    Services.Buffers.SetStream(0, Quad);
    Services.Device.DrawPrimitive(PT_TRIANGLESTRIP, 0, 2);
}

void CSaverShell::DrawLoadingScreen() {
    CRenderDevice& d = Services.Device;
    // DrawOverlay uses this same buffer later but never creates it, so this method has to run
    // first.
    if (Quad < 0 && !Services.Buffers.CreateVertexBuffer(Quad, kFormatScreen28, 4))
        Log().Write("%s", "Cannot create the overlay quad");
    for (int i = 0; i < 5; ++i) LoaderTextures[i] = Services.Textures.Load(kLoaderFiles[i], kLoaderFolder);
    Log().Write("Load Loading Texture complete.");
    struct Corner {
        int Texture;
        float X, Y;
    };
    // Each corner is 0.25 wide and 0.1666667 high, so the offsets 0.75 and 0.8333333 make the
    // right and bottom ones end at 1.0.
    const Corner corners[4] = {{2, 0, 0}, {1, 0, 0.8333333f}, {4, 0.75f, 0}, {3, 0.75f, 0.8333333f}};
    // The picture is drawn and presented twice, so that with two alternating buffers both hold it.
    for (int pass = 0; pass < 2; ++pass) {
        d.Clear(CLEAR_ZBUFFER, 0, 1.0f);
        d.BeginScene();
        d.SetRenderState(RS_ZENABLE, ZB_FALSE);
        Services.Textures.Bind(0, LoaderTextures[0].Index);
        DrawQuad(0, 0, 1, 1, 0xFFFFFFFF);
        d.SetRenderState(RS_ALPHABLENDENABLE, 1);
        // With the greater-or-equal test from InitRenderStates, 1 rejects just fully transparent
        // pixels and keeps soft edges that the scene's 48 would cut.
        d.SetRenderState(RS_ALPHAREF, 1);
        d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        d.SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
        for (const Corner& c : corners) {
            Services.Textures.Bind(0, LoaderTextures[c.Texture].Index);
            DrawQuad(c.X, c.Y, 0.25f, 0.1666667f, 0xFFFFFFFF);
        }
        d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        d.SetRenderState(RS_DESTBLEND, BLEND_ONE);
        d.SetRenderState(RS_ALPHABLENDENABLE, 0);
        d.SetRenderState(RS_ZENABLE, ZB_TRUE);
        d.EndScene();
        d.Present();
    }
    Services.Textures.Bind(0, -1);
    Log().Write("Draw Loading Screen complete.");
    Log().Write("Unload Loading Data complete.");
    Log().Write("%s", "");
}

// The array index is the glyph slot, which lets DrawOverlay go straight from a glyph's Slot to its
// texture.
void CSaverShell::LoadGlyphTextures() {
    for (int i = 0; i < kGlyphSlots; ++i) GlyphTextures[i] = Services.Textures.Load(kGlyphFiles[i], kDigitFolder);
    Log().Write("Load Digit textures complete");
}

void CSaverShell::DrawOverlay() {
    CRenderDevice& d = Services.Device;
    if (!Settings.ShowTime && !Settings.ShowFPS) return;
    d.SetRenderState(RS_ZENABLE, ZB_FALSE);
    d.SetRenderState(RS_ALPHABLENDENABLE, 1);
    Services.Textures.Bind(0, -1);
    d.SetRenderState(RS_ALPHAREF, 1);
    d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    d.SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    // Packs opaque alpha, red, green and blue: 255, 128, 0 becomes 0xFFFF8000. Stage 0 multiplies
    // the texture by this colour, which tints the glyphs.
    uint32_t color = 0xFF000000u | (uint32_t(OverlayColor[0]) << 16) | (uint32_t(OverlayColor[1]) << 8) |
                     uint32_t(OverlayColor[2]);
    auto draw = [&](const TOverlayGlyph* glyphs, int count) {
        for (int i = 0; i < count; ++i) {
            int slot = glyphs[i].Slot;
            Services.Textures.Bind(0, slot >= 0 && slot < kGlyphSlots ? GlyphTextures[slot].Index : -1);
            DrawQuad(glyphs[i].X, glyphs[i].Y, Layout.GlyphWidth, Layout.GlyphHeight, color);
        }
    };
    if (Settings.ShowTime) {
        // 45296 seconds splits into 12, 34 and 56. The % 24 matters while recording, where the
        // source can pass midnight: 86410 gives 00:00:10.
        int t = ClockSource ? ClockSource() : 0;
        TOverlayGlyph glyphs[kMaxClockGlyphs];
        draw(glyphs, ClockGlyphs(t / 3600 % 24, t / 60 % 60, t % 60, Settings.DigClock24H, Layout, glyphs));
    }
    if (Settings.ShowFPS) {
        TOverlayGlyph glyphs[kMaxCounterGlyphs];
        draw(glyphs, CounterGlyphs(ShownFPS, Layout, glyphs));
    }
    Services.Textures.Bind(0, -1);
    // Returns to the additive blend factors of InitRenderStates, with depth testing on and
    // blending off.
    d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    d.SetRenderState(RS_DESTBLEND, BLEND_ONE);
    d.SetRenderState(RS_ZENABLE, ZB_TRUE);
    d.SetRenderState(RS_ALPHABLENDENABLE, 0);
}
