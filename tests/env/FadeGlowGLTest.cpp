// The fade and the glow in pixels: a black fade at 0.5 halves the frame; the glow brightens what
// is nearly white and leaves grey alone, and a cutoff of 0 neither poisons nor blackens the frame.
#include <gtest/gtest.h>

#include "EnvRig.h"
#include "nodes/env/TNode_Fade.h"
#include "nodes/env/TNode_PostEff_Glow.h"

namespace {

using namespace envtest;

class FadeGlowGL : public EnvRig<CGLBackend> {
protected:
    int Frame(uint8_t level) {
        Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u | level << 16 | level << 8 | level, 1.0f);
        Device.BeginScene();
        Scene.Render();
        Post.Run();
        Device.EndScene();
        uint8_t p[4] = {};
        EXPECT_TRUE(Device.Gfx()->ReadPixels(GfxSurface(), 32, 32, 1, 1, p));
        EXPECT_EQ(p[0], p[2]);
        return p[0];
    }
};

TEST_F(FadeGlowGL, BlackFadeAtHalfHalvesTheFrame) {
    auto* fade = Add<TNode_Fade>("Fade");
    fade->R = fade->G = fade->B = 0;
    Scene.StartRunning();
    fade->Opacity = 0.5f;
    EXPECT_NEAR(Frame(200), 100, 2);
    fade->R = fade->G = fade->B = 1;  // towards white: half of each
    EXPECT_NEAR(Frame(200), 228, 2);
}

TEST_F(FadeGlowGL, GlowBrightensNearWhiteNotGrey) {
    ASSERT_TRUE(Post.Init());
    auto* glow = Add<TNode_PostEff_Glow>("Glow");
    EXPECT_GT(Frame(210), 245);
    EXPECT_NEAR(Frame(128), 128, 2);
    glow->SetActive(false);
    EXPECT_NEAR(Frame(210), 210, 2);

    glow->WhiteCutoff = 0;
    glow->SetActive(true);
    // Clamped to a small cutoff, grey now counts as bright; unclamped it would be NaN.
    EXPECT_GT(Frame(128), 200);
}

}  // namespace
