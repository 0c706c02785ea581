// The camera director's cross-fade on the GL device: the last frame of the camera that ends is
// laid over the next camera's frames and fades out over two seconds.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "app/TypeTable.h"
#include "nodes/logic/TNode_SaverController.h"
#include "nodes/logic/TNode_StaticCamera.h"
#include "scene/TNode_Desc.h"
#include "scene/TScene.h"
#include "scene/TTypeRegistry.h"

namespace {

using namespace fxtest;

class DirectorFade : public RenderFixture<CGLBackend> {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        if (HasFatalFailure()) return;
        RegisterAllTypes(Registry);
        TSceneServices services;
        services.Transforms = &Device.Transforms();
        services.Device = &Device;
        Scene.SetServices(services);
        Director = dynamic_cast<TNode_SaverController*>(Scene.CreateNode("SaverController"));
        ASSERT_NE(Director, nullptr);
        Camera = dynamic_cast<TNode_StaticCamera*>(Scene.CreateNode("StaticCamera"));
        ASSERT_NE(Camera, nullptr);
        Camera->Time = 1;
    }
    void TearDown() override {
        Scene.Clear();
        RenderFixture::TearDown();
    }

    // The last camera's frame: red above, blue below.
    void DrawOldFrame() {
        Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF0000FF, 1.0f);
        GfxViewport top;
        top.Width = Width;
        top.Height = Height / 2;
        Device.SetViewport(top);
        Device.Clear(CLEAR_TARGET, 0xFFFF0000, 1.0f);
        GfxViewport all;
        all.Width = Width;
        all.Height = Height;
        Device.SetViewport(all);
    }
    // A frame of the new camera (green) with the director's layer over it.
    void DrawNewFrame() {
        Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF00FF00, 1.0f);
        Scene.Render();
    }
    Rgba Pixel(int x, int y) {
        uint8_t p[4] = {};
        EXPECT_TRUE(Device.Gfx()->ReadPixels(GfxSurface(), x, y, 1, 1, p));
        return {p[0], p[1], p[2], p[3]};
    }

    TTypeRegistry Registry;
    TScene Scene{Registry};
    TNode_SaverController* Director = nullptr;
    TNode_StaticCamera* Camera = nullptr;
};

TEST_F(DirectorFade, TheLastFrameFadesOverTheNextCamera) {
    Scene.StartRunning();
    DrawNewFrame();  // the first camera: no fade
    EXPECT_TRUE(Near(Pixel(32, 32), {0, 255, 0, 255}, 0));
    EXPECT_EQ(Director->FadeTexture, 0u);

    DrawOldFrame();
    Scene.Update(0.6f);
    Scene.Update(0.6f);  // the camera's time runs out ...
    EXPECT_EQ(Director->FadeTexture, 0u);
    Scene.Update(0.1f);  // ... and the director switches, keeping this frame
    ASSERT_NE(Director->FadeTexture, 0u);
    EXPECT_FLOAT_EQ(Director->FadeAlpha, 1.0f);
    Camera->TimeLeft = 100;  // the one camera again: it stays for the rest of the test
    DrawNewFrame();
    EXPECT_TRUE(Near(Pixel(32, 8), {255, 0, 0, 255}));   // the old frame, right way up
    EXPECT_TRUE(Near(Pixel(32, 56), {0, 0, 255, 255}));
    EXPECT_EQ(Device.GetRenderState(RS_ZENABLE), uint32_t(ZB_TRUE));
    EXPECT_EQ(Device.GetRenderState(RS_ALPHABLENDENABLE), 0u);

    Scene.Update(1.0f);  // half of the two seconds
    EXPECT_NEAR(Director->FadeAlpha, 0.5f, 1e-5f);
    DrawNewFrame();
    EXPECT_TRUE(Near(Pixel(32, 8), {128, 127, 0, 255}, 3));
    EXPECT_TRUE(Near(Pixel(32, 56), {0, 127, 128, 255}, 3));

    Scene.Update(1.0f);
    DrawNewFrame();
    EXPECT_TRUE(Near(Pixel(32, 8), {0, 255, 0, 255}, 0));

    // Stopped, the director draws nothing even with a fade left.
    Director->FadeAlpha = 1;
    Scene.StopRunning();
    DrawNewFrame();
    EXPECT_TRUE(Near(Pixel(32, 8), {0, 255, 0, 255}, 0));
}

}  // namespace
