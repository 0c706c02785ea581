// Both shells' configuration dialogs and the About dialog drawn by the GL device at the size
// their window has: every control lands inside the dialog and on its own rectangle, and a
// disabled list is drawn greyed. With TAVIK_TEST_PICTURES=DIR the frames are saved as PNGs there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../effects/RenderFixture.h"
#include "gui/GuiManager.h"
#include "image/ImageFile.h"
#include "platform/Paths.h"
#include "saver/CSaverDialog.h"
#include "saver/TIniFile.h"

namespace {

using namespace fxtest;

// The layout is held as a function, so it is fetched when a test runs and not when the test cases
// are registered.
struct Variant {
    const char* Name;
    const TDialogLayout& (*Layout)();
};

class SaverDialogGL : public RenderFixture<CGLBackend>, public ::testing::WithParamInterface<Variant> {
protected:
    void SetUp() override {
        const TDialogLayout& layout = GetParam().Layout();
        // Two pixels for each layout unit. Both sizes are set before the base class starts up,
        // because the frame read back later is exactly this large.
        Width = uint32_t(layout.Width * 2);
        Height = uint32_t(layout.Height * 2);
        RenderFixture::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the code below would go on with a device that isn't ready.
        if (HasFatalFailure()) return;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ReadFileBytes("Data/cfg/text.txt", bytes, TIniFile::kMaxBytes));
        TIniFile texts;
        ASSERT_TRUE(texts.Parse(bytes.data(), bytes.size()));
        ApplyTextFile(texts, Texts);
        Gui.InitGui(&Device, &Textures, &Buffers);
        Dialog = std::make_unique<CSaverDialog>(Gui, layout, Texts, Defaults, Live, &Device.Video());
        Dialog->Open();
    }
    void TearDown() override {
        // Taken down in reverse: the dialog was built on the GUI, and the GUI was started with the
        // fixture's device.
        Dialog.reset();
        Gui.Release();
        RenderFixture::TearDown();
    }
    void Draw(const char* picture) {
        Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f);
        Device.BeginScene();
        Gui.DrawGui();
        Device.EndScene();
        // Four bytes for each pixel. The buffer is replaced by each Draw, so At and Darkness refer
        // to the latest frame.
        Pixels.assign(size_t(Width) * Height * 4, 0);
        ASSERT_TRUE(Device.Gfx()->ReadPixels(GfxSurface(), 0, 0, int(Width), int(Height), Pixels.data()));
        // The file name joins the variant and the picture, for example full_dialog.png. Without
        // the variable nothing is written.
        if (const char* dir = getenv("TAVIK_TEST_PICTURES")) {
            TImage image;
            ASSERT_TRUE(image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, Width, Height, 1, 1));
            // One copy of the whole buffer relies on the image's rows lying back to back, as they
            // do in Pixels.
            memcpy(image.LevelData(0, 0), Pixels.data(), Pixels.size());
            SaveImageFile((std::string(dir) + "/" + GetParam().Name + "_" + picture + ".png").c_str(), image);
        }
    }
    // Takes fractions of the surface, 0 or more. The upper end is clamped: 1.0 would give column
    // Width, one past the last, and becomes Width - 1.
    Rgba At(float fx, float fy) const {
        int x = std::min(int(Width) - 1, int(fx * Width)), y = std::min(int(Height) - 1, int(fy * Height));
        const uint8_t* p = &Pixels[(size_t(y) * Width + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // How much darker than white the rectangle's pixels are, summed: text adds to it.
    long Darkness(const TGuiRect& r) const {
        // Samples at pixel centres: column 10 is asked for as 10.5 / Width, which At turns back
        // into 10. Sampling on the pixel's edge could round down to column 9.
        long sum = 0;
        for (int y = int(r.y * Height); y < int((r.y + r.height) * Height); y++)
            for (int x = int(r.x * Width); x < int((r.x + r.width) * Width); x++)
                sum += 255 - Brightness(At((x + 0.5f) / Width, (y + 0.5f) / Height));
        return sum;
    }
    static int Brightness(const Rgba& p) { return (p.r + p.g + p.b) / 3; }

    TSaverTexts Texts;
    TSaverSettings Defaults, Live;
    GuiManager Gui;
    std::unique_ptr<CSaverDialog> Dialog;
    std::vector<uint8_t> Pixels;
};

TEST_P(SaverDialogGL, ControlsDrawOnTheirRectangles) {
    // The comparison of greyed and enabled text below needs the list to start disabled, which this
    // setting causes.
    ASSERT_TRUE(Live.UseDesktopSettings);
    Draw("dialog");
    const TDialogLayout& layout = GetParam().Layout();
    // Three pixels as a fraction of the width, to sample just inside a control's right edge.
    const float dx = 3.0f / float(Width);
    for (int i = 0; i < layout.ControlCount; i++) {
        const TDialogControl& c = layout.Controls[i];
        // Only buttons and lists are sampled; the other kinds of control are skipped.
        if (c.Kind != DialogControlKind::Button && c.Kind != DialogControlKind::List) continue;
        SCOPED_TRACE(c.Id);
        TGuiRect r = Gui.Find(CSaverDialog::Name(c.Id).c_str())->GetAbsoluteRect();
        EXPECT_LE(r.x + r.width, 1.0f);
        EXPECT_LE(r.y + r.height, 1.0f);
        EXPECT_GT(Brightness(At(r.x + r.width - dx, r.y + r.height / 2)), 60);
    }
    // The display-mode list's text is greyed while the desktop's mode is used.
    TGuiRect list = Gui.Find(CSaverDialog::Name(1011).c_str())->GetAbsoluteRect();
    // Has to be measured before the next Draw overwrites the pixels.
    const long greyed = Darkness(list);
    // Enables the widget directly and leaves the setting alone, so the two frames differ in how
    // this list is drawn.
    Gui.Find(CSaverDialog::Name(1011).c_str())->SetEnabled(true);
    Draw("list-enabled");
    // The margin is on a sum over the rectangle: ten pixels that each get 100 darker would just
    // reach it.
    EXPECT_GT(Darkness(list), greyed + 1000);

    Dialog->OpenAbout();
    Draw("about");
    Base_Widget* button = Gui.Find(CSaverDialog::AboutName(1).c_str());
    // Ends the test here if the About dialog has no such button, before the pointer is used.
    ASSERT_NE(button, nullptr);
    TGuiRect b = button->GetAbsoluteRect();
    EXPECT_GT(Brightness(At(b.x + b.width - dx, b.y + b.height / 2)), 60);
}

// The variant's name becomes the end of the test's name, so it has to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Shells, SaverDialogGL,
                         ::testing::Values(Variant{"full", FullDialogLayout}, Variant{"small", SmallDialogLayout}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
