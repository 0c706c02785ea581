// The gallery description file drawn by the manager on the GL device: every widget's skin lands
// on its rectangle, nothing outside the window, and a pressed button draws its pressed look.
#include <gtest/gtest.h>

#include <vector>

#include "../effects/RenderFixture.h"
#include "gui/GuiDescription.h"
#include "gui/GuiManager.h"

namespace {

using namespace fxtest;

class GuiGalleryGL : public RenderFixture<CGLBackend> {
protected:
    void SetUp() override {
        Width = 512;
        Height = 384;
        RenderFixture::SetUp();
        if (HasFatalFailure()) return;
        Gui.InitGui(&Device, &Textures, &Buffers);
        CGuiDescription reader(Gui);
        ASSERT_TRUE(reader.LoadWindowFile("Data/GUI/Gallery.txt"));
        Window = Gui.Find("IDW_GALLERY");
        ASSERT_NE(Window, nullptr);
        Window->Show();
    }
    void TearDown() override {
        Gui.Release();
        RenderFixture::TearDown();
    }
    void Draw() {
        Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f);
        Device.BeginScene();
        Gui.DrawGui();
        Device.EndScene();
        Pixels.assign(size_t(Width) * Height * 4, 0);
        ASSERT_TRUE(Device.Gfx()->ReadPixels(GfxSurface(), 0, 0, int(Width), int(Height), Pixels.data()));
    }
    Rgba At(float fx, float fy) const {
        int x = std::min(int(Width) - 1, int(fx * Width)), y = std::min(int(Height) - 1, int(fy * Height));
        const uint8_t* p = &Pixels[(size_t(y) * Width + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    static int Brightness(const Rgba& p) { return (p.r + p.g + p.b) / 3; }

    GuiManager Gui;
    Base_Widget* Window = nullptr;
    std::vector<uint8_t> Pixels;
};

TEST_F(GuiGalleryGL, EveryWidgetDrawsOnItsRectangle) {
    Draw();
    // Outside the window nothing is drawn.
    TGuiRect w = Window->GetAbsoluteRect();
    EXPECT_EQ(Brightness(At(w.x / 2, 0.5f)), 0);
    EXPECT_EQ(Brightness(At(0.5f, (w.y + w.height + 1) / 2)), 0);
    // Each skinned widget: its right middle is the light theme, a pixel inside each corner too
    // (within two pixels of tolerance for the frame's rounding).
    const char* names[] = {"lblFramed", "btnPlain", "btnToggle", "edtName", "cmbChoice", "lstItems",
                           "treFolders", "tabSheets", "pnlGroup",  "rcProperties", "wbOk", "sbrVertical"};
    const float dx = 3.0f / float(Width), dy = 3.0f / float(Height);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Base_Widget* widget = Gui.Find(name);
        ASSERT_NE(widget, nullptr);
        TGuiRect r = widget->GetAbsoluteRect();
        EXPECT_GT(Brightness(At(r.x + r.width * 0.97f, r.y + r.height / 2)), 120);  // clear of the text
        EXPECT_GT(Brightness(At(r.x + dx, r.y + dy)), 60);
        EXPECT_GT(Brightness(At(r.x + r.width - dx, r.y + r.height - dy)), 60);
    }
}

TEST_F(GuiGalleryGL, ATogglePressedLooksDifferent) {
    Base_Widget* toggle = Gui.Find("btnToggle");
    TGuiRect r = toggle->GetAbsoluteRect();
    Draw();
    Rgba before = At(r.x + r.width * 0.1f, r.y + r.height / 2);
    toggle->SetValue(1);
    Draw();
    Rgba after = At(r.x + r.width * 0.1f, r.y + r.height / 2);
    EXPECT_FALSE(Near(before, after, 4)) << int(before.r) << " " << int(after.r);
}

}  // namespace
