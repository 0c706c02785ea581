// The shipped skin and font drawn on the GL device: elements land where their layout says, text
// draws in its colour inside its clip and nowhere else.
#include <gtest/gtest.h>

#include <vector>

#include "../effects/RenderFixture.h"
#include "gui/GUI_Skin.h"
#include "gui/GuiFont.h"

namespace {

using namespace fxtest;

class GuiDrawGL : public RenderFixture<CGLBackend> {
protected:
    void SetUp() override {
        Width = 256;
        Height = 192;
        RenderFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Skin.Load(GUI_Skin::kDefaultFile));
        ASSERT_TRUE(Font.LoadWidths(CGuiFont::kWidthFile));
        Skin.Attach(&Device, &Textures, &Buffers);
        Font.Attach(&Device, &Textures, &Buffers);
        ASSERT_GE(Skin.Texture().Index, 0);
        ASSERT_TRUE(Font.CanDraw());
        Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f);
        Device.BeginScene();
        Device.SetRenderState(RS_ZENABLE, ZB_TRUE);
        Device.SetRenderState(RS_ALPHABLENDENABLE, 1);
        Device.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        Device.SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    }
    void TearDown() override {
        Skin.Detach();
        Font.Detach();
        RenderFixture::TearDown();
    }
    void Frame() {
        Device.EndScene();
        Pixels.assign(size_t(Width) * Height * 4, 0);
        ASSERT_TRUE(Device.Gfx()->ReadPixels(GfxSurface(), 0, 0, int(Width), int(Height), Pixels.data()));
    }
    Rgba Pixel(int x, int y) const {
        const uint8_t* p = &Pixels[(size_t(y) * Width + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // Pixels in [x0, x1) x [y0, y1) (screen pixels) that are clearly blue ink.
    int InkIn(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Rgba p = Pixel(x, y);
                n += p.b > p.r + 40 && p.b > 60;
            }
        return n;
    }

    GUI_Skin Skin;
    CGuiFont Font;
    std::vector<uint8_t> Pixels;
};

TEST_F(GuiDrawGL, AButtonFillsItsRectangleWithTheLightSkin) {
    const TGuiRect screen{0, 0, 1, 1};
    Skin.DrawElement(3, screen, {0.25f, 0.25f, 0.5f, 0.25f}, 0xFFFFFFFF, 0.75f);
    Skin.DrawElement(60, screen, {0, 0, 1, 1}, 0xFFFFFFFF, 0.75f);  // no such element: nothing
    Frame();
    const Rgba inside = Pixel(128, 72);
    EXPECT_GT(inside.r, 200);
    EXPECT_GT(inside.g, 200);
    EXPECT_GT(inside.b, 200);
    EXPECT_TRUE(Near(Pixel(60, 72), {0, 0, 0, 255}, 0));   // left of the button
    EXPECT_TRUE(Near(Pixel(128, 40), {0, 0, 0, 255}, 0));  // above it
    EXPECT_TRUE(Near(Pixel(128, 100), {0, 0, 0, 255}, 0)); // below it
}

TEST_F(GuiDrawGL, TextInksOnlyInsideItsClip) {
    const TGuiRect screen{0, 0, 1, 1};
    Skin.DrawElement(22, screen, screen, 0xFFFFFFFF, 0.75f);  // a white list body behind
    // "HHHH" at size 0.25 (48 screen pixels high), clipped to the left half of the screen.
    Font.DrawText("HHHH HHHH", {0, 0, 0.5f, 1}, 0.05f, 0.25f, 0.25f, 0xFF37379B, false, 0.7f);
    Frame();
    EXPECT_GT(InkIn(12, 48, 128, 96), 200);
    EXPECT_EQ(InkIn(129, 0, 256, 192), 0);  // past the clip
    EXPECT_EQ(InkIn(0, 0, 256, 46), 0);     // above the glyph cells
    EXPECT_GT(Pixel(200, 150).r, 240);      // the white body is untouched there
}

}  // namespace
