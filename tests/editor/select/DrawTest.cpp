/*
 * Checks what the editor's selection draws for its manipulator by recording device calls instead
 * of showing a picture. The fixture creates an offscreen 64 x 64 device on a recording backend,
 * and DrawOnce turns the line draws of a single Selection.Draw into a short list of depth state,
 * colour and line count. The test then compares that list for no selection, a selected node, the
 * rotate tool and a disabled manipulator.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "editor/select/CEditorSelection.h"
#include "gui/GuiManager.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/window/Displays.h"
#include "render/RenderDevice.h"
#include "SelectTypes.h"

namespace {

class ManipulatorDrawing : public selecttest::SceneFixture {
protected:
    void SetUp() override {
        Previous = SetDisplaySource([] { return VirtualDisplays(); });
        ASSERT_EQ(Device.InitD3D(), 0u);
        Device.Video().Settings.Windowed = 1;
        Device.OffscreenWidth = 64;
        Device.OffscreenHeight = 64;
        ASSERT_EQ(Device.CreateDevice(nullptr), 0);
        Device.Transforms().SetView(View);
        Device.Transforms().SetProjection(Projection);
        Gui.InitGui(nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        // The device goes first, while the virtual displays it was created with are still in
        // place.
        Device.Release();
        SetDisplaySource(Previous);
    }
    CRecordingDevice& Rec() { return *Backend.LastDevice; }

    // The line draws of one Draw: for each, whether depth testing was on and the first colour.
    struct Line {
        bool DepthTest;
        uint32_t Color;
        uint32_t Lines;
    };
    std::vector<Line> DrawOnce() {
        Rec().ClearRecords();
        Selection.Draw(Device);
        std::vector<Line> lines;
        for (const GfxRecord* r : Rec().Find(GfxCall::DrawUP)) {
            EXPECT_EQ(r->A, uint32_t(PT_LINELIST));
            uint32_t color = 0;
            // The colour follows the 12 bytes of the first vertex's position, so 16 bytes are
            // needed to read it; a shorter record reports colour 0.
            if (r->Vertices.size() >= 16) std::memcpy(&color, r->Vertices.data() + 12, 4);
            lines.push_back({r->State && r->State->RenderStates[RS_ZENABLE] != 0, color, r->B});
        }
        return lines;
    }

    DisplaySource Previous;
    // Device keeps to this backend, so the backend is declared first and destroyed after it.
    CRecordingBackend Backend;
    CRenderDevice Device{Backend};
    GuiManager Gui;
    CEditorSelection Selection{Scene, Gui};
};

TEST_F(ManipulatorDrawing, DimThroughGeometryThenBright) {
    std::vector<Line> none = DrawOnce();
    EXPECT_TRUE(none.empty());  // nothing selected

    Selection.Select(Add("Crate", "crate", {0, 0, 0}));
    std::vector<Line> lines = DrawOnce();
    ASSERT_EQ(lines.size(), 6u);  // three handles, twice
    // Red, green and blue in handle order; the dim set halves the channel, 0xFF to 0x7F, and keeps
    // alpha full.
    const uint32_t bright[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    const uint32_t dim[3] = {0xFF7F0000u, 0xFF007F00u, 0xFF00007Fu};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(lines[i].DepthTest);
        EXPECT_EQ(lines[i].Color, dim[i]);
        EXPECT_EQ(lines[i].Lines, 12u);
        EXPECT_TRUE(lines[i + 3].DepthTest);
        EXPECT_EQ(lines[i + 3].Color, bright[i]);
    }

    Selection.SetTool(CEditorSelection::kToolRotate);
    lines = DrawOnce();
    ASSERT_EQ(lines.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        // The near half of the x and y circles; the z circle faces the camera whole.
        if (i % 3 == 2) {
            EXPECT_EQ(lines[i].Lines, 36u);
        } else {
            EXPECT_GT(lines[i].Lines, 0u);
            EXPECT_LT(lines[i].Lines, 36u);
        }
    }

    // The crate is still selected, so it is this flag alone that stops the drawing.
    Scene.Manipulator.Enabled = false;
    EXPECT_TRUE(DrawOnce().empty());
}

}  // namespace
