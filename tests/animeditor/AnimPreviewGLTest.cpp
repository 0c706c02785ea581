// The preview's model: found or refused, posed by the graph it is given, drawn into its corner
// of the frame only.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "animeditor/CAnimPreviewModel.h"
#include "mesh/TAnimGraph.h"
#include "model/ModelRig.h"

namespace {

// Renders through the real OpenGL back end into a small 96 by 64 target, so that pixels can be
// read back and compared.
class AnimPreviewGL : public modeltest::ModelRig<CGLBackend> {
protected:
    void SetUp() override {
        // The size is set ahead of ModelRig::SetUp so that it is in place when the base runs.
        Width = 96;
        Height = 64;
        ModelRig::SetUp();
        // A failed ASSERT in the base returns only from the base, so it is checked here before the
        // effects are loaded.
        if (HasFatalFailure()) return;
        Effects.LoadAll();
    }
    // Clears to opaque black first, so a non-zero colour byte can only come from the model. The
    // result holds 96 * 64 * 4 = 24576 bytes.
    std::vector<uint8_t> Draw(CAnimPreviewModel& preview) {
        Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f);
        Device.BeginScene();
        preview.Draw(Device, 0.5f, 0.5f, 0.5f, 0.5f);
        Device.EndScene();
        std::vector<uint8_t> px(size_t(Width) * Height * 4);
        EXPECT_TRUE(Device.Gfx()->ReadPixels(GfxSurface(), 0, 0, int(Width), int(Height), px.data()));
        return px;
    }
};

TEST_F(AnimPreviewGL, DrawsTheModelThePoseMovesInItsCornerOnly) {
    CAnimPreviewModel preview(Scene);
    EXPECT_FALSE(preview.Load("Data/Meshes/", "NoSuchModel.EMD"));
    EXPECT_FALSE(preview.HasModel());
    ASSERT_TRUE(preview.Load("Data/Meshes/", "Walker.EMD"));
    auto graph = std::make_unique<TAnimGraph>();
    ASSERT_TRUE(Clips.LoadGraph(*graph, "Walker.eap", "Data/Meshes/"));
    preview.SetGraph(std::move(graph));
    ASSERT_NE(preview.Graph(), nullptr);
    preview.Update(0.1f);
    ASSERT_NE(preview.Graph()->Current, nullptr);

    const GfxViewport before = Device.GetViewport();
    const std::vector<uint8_t> first = Draw(preview);
    const GfxViewport after = Device.GetViewport();
    EXPECT_EQ(after.Width, before.Width);
    EXPECT_EQ(after.Height, before.Height);
    int inside = 0, outside = 0;
    for (uint32_t y = 0; y < Height; y++)
        for (uint32_t x = 0; x < Width; x++) {
            const uint8_t* p = &first[(size_t(y) * Width + x) * 4];
            // Alpha is left out because the clear already sets it to 255. Inside means x from 48
            // and y from 32.
            const bool lit = (p[0] | p[1] | p[2]) != 0;
            (x >= Width / 2 && y >= Height / 2 ? inside : outside) += lit;
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);

    // The walk moves the limbs: a later pose is another picture.
    preview.Update(0.4f);
    EXPECT_NE(Draw(preview), first);

    // Without a graph the model stands still and still draws.
    preview.SetGraph(nullptr);
    EXPECT_EQ(preview.Graph(), nullptr);
    const std::vector<uint8_t> still = Draw(preview);
    // This counts bytes, not pixels. Background pixels hold only 0 and 255, so they add nothing.
    EXPECT_GT(std::count_if(still.begin(), still.end(), [](uint8_t b) { return b != 0 && b != 255; }), 20);
}

}  // namespace
