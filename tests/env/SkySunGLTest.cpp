// The sky box and the sun in pixels: six coloured sides seen in their directions, and a sun
// whose flares go dark one frame after an occluder covers its proxy.
#include <gtest/gtest.h>

#include "EnvRig.h"
#include "model/ModelMeshes.h"
#include "nodes/env/TNode_SkyBox.h"
#include "nodes/env/TNode_Sun.h"
#include "render/Math.h"

namespace {

using namespace envtest;

struct Rgb {
    int r, g, b;
};

class SkySunGL : public EnvRig<CGLBackend> {
protected:
    void Frame() {
        Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f);
        Device.BeginScene();
        Scene.Render();
        Device.EndScene();
    }
    Rgb Pixel(int x, int y) {
        uint8_t p[4] = {};
        EXPECT_TRUE(Device.Gfx()->ReadPixels(GfxSurface(), x, y, 1, 1, p));
        return {p[0], p[1], p[2]};
    }
};

TEST_F(SkySunGL, EachSideIsSeenInItsDirection) {
    ASSERT_GE(Effects.Find("SkyBox").Index, 0);
    Textures.DiskRoot = Dir.Path();
    const struct {
        TNode_SkyBox::Side Side;
        Rgb Colour;
        Vec3 Look;
        Vec3 Up;
    } sides[] = {
        {TNode_SkyBox::Front, {255, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {TNode_SkyBox::Back, {0, 255, 0}, {0, 0, -1}, {0, 1, 0}},
        {TNode_SkyBox::Right, {0, 0, 255}, {1, 0, 0}, {0, 1, 0}},
        {TNode_SkyBox::Left, {255, 255, 0}, {-1, 0, 0}, {0, 1, 0}},
        {TNode_SkyBox::Up, {0, 255, 255}, {0, 1, 0}, {0, 0, 1}},
        {TNode_SkyBox::Down, {255, 0, 255}, {0, -1, 0}, {0, 0, 1}},
    };
    auto* sky = Add<TNode_SkyBox>("SkyBox");
    for (const auto& s : sides) {
        const std::string file = "side" + std::to_string(int(s.Side)) + ".png";
        Dir.Write("Data/Textures/SkyBox/" + file,
                  SolidPng(uint8_t(s.Colour.r), uint8_t(s.Colour.g), uint8_t(s.Colour.b)));
        sky->SetSideTexture(s.Side, file.c_str());
        ASSERT_GE(sky->Sides[s.Side].Texture.Index, 0) << file;
    }
    // Far from the origin: the box follows the camera.
    const Vec3 eye{400, 50, -300};
    for (const auto& s : sides) {
        SCOPED_TRACE(int(s.Side));
        Device.Transforms().SetView(MatrixLookAtLH(eye, eye + s.Look, s.Up));
        Frame();
        const Rgb got = Pixel(32, 32);
        EXPECT_NEAR(got.r, s.Colour.r, 3);
        EXPECT_NEAR(got.g, s.Colour.g, 3);
        EXPECT_NEAR(got.b, s.Colour.b, 3);
    }
    // At half power the red front is laid over the black frame at half strength.
    sky->Power = 0.5f;
    Device.Transforms().SetView(MatrixLookAtLH(eye, eye + Vec3{0, 0, 1}, {0, 1, 0}));
    Frame();
    EXPECT_NEAR(Pixel(32, 32).r, 128, 4);
}

TEST_F(SkySunGL, FlaresGoDarkOneFrameAfterTheProxyIsCovered) {
    auto* sun = Add<TNode_Sun>("Sun");
    sun->Rotation = MatrixRotationX(DegToRad(90));  // straight down the view axis (+z)
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(sun->Intensity, 1.0f);
    const Rgb open = Pixel(32, 32);
    EXPECT_GT(open.r + open.g + open.b, 60);

    // A square in front of the camera hides the sun from now on.
    AddModel("Wall", WriteMesh("wall.EMD", modeltest::SquareMesh()), "wall.EMD", 3);
    Frame();  // reads the frame before the wall
    EXPECT_FLOAT_EQ(sun->Intensity, 1.0f);
    Frame();  // reads the first covered frame
    EXPECT_LT(sun->Intensity, 0.05f);
}

}  // namespace
