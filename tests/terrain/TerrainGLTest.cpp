// The terrain in pixels, seen from straight above through an orthographic camera: two materials
// fade linearly into each other across a cell, a decal shows only inside its rectangle, and
// the shadow overlay changes nothing until something draws shadows into it.
#include <gtest/gtest.h>

#include "env/EnvRig.h"
#include "image/Image.h"
#include "image/ImageFile.h"
#include "nodes/terrain/TNode_GFX_GlobalTerraShadow.h"
#include "nodes/terrain/TNode_GFX_TerraDecal.h"
#include "nodes/terrain/TNode_Terra.h"

namespace {

using namespace envtest;

struct Rgb {
    int r, g, b;
};

// Fixture that draws with the real GL back end and reads pixels back. Textures are written to a
// temporary folder, so the expected colours are exact.
class TerrainGL : public EnvRig<CGLBackend> {
protected:
    void SetUp() override {
        EnvRig<CGLBackend>::SetUp();
        // A failed assertion in the base SetUp returns from that function alone. Without this
        // check the lines below would go on using a rig that was not set up.
        if (HasFatalFailure()) return;
        ASSERT_GE(Effects.Find("Terra").Index, 0);
        // The texture root is redirected before Ground creates a terrain, so the names in the
        // tests resolve to the files written below.
        Textures.DiskRoot = Dir.Path();
        // The base layer must be black for the blend sections to add up.
        TImage black;
        black.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, 2, 2, 1, 1);
        // Every fourth byte is alpha, set to opaque.
        for (size_t i = 0; i < black.Data.size(); i += 4) black.Data[i + 3] = 255;
        std::vector<uint8_t> bmp;
        ASSERT_TRUE(EncodeImage(black, ImageFileType::Bmp, bmp));
        Dir.Write("Data/Textures/Terra/Black.bmp", std::string(bmp.begin(), bmp.end()));
        Dir.Write("Data/Textures/Terra/red.png", SolidPng(255, 0, 0));
        Dir.Write("Data/Textures/Terra/green.png", SolidPng(0, 255, 0));
        Dir.Write("Data/Textures/Terra/white.png", SolidPng(255, 255, 255));
        Dir.Write("Data/Textures/Decals/blue.png", SolidPng(0, 0, 255));
        // 20 x 20 world units across the 64 pixels, +x to the right, +z up the frame.
        Device.Transforms().SetView(MatrixLookAtLH({0, 10, 0}, {0, 0, 0}, {0, 0, 1}));
        // The ground lies 10 units from the camera, between the near plane at 1 and the far plane
        // at 50.
        Device.Transforms().SetProjection(MatrixOrthoLH(20, 20, 1, 50));
    }
    TNode_Terra* Ground() {
        auto* t = Add<TNode_Terra>("Terrain", "Ground");
        if (t) {
            // The update with zero seconds puts the node through its regular update once before a
            // test resizes it, with no time passing.
            t->Dirty = 2;
            t->Update(0);
        }
        return t;
    }
    void Frame() {
        // The dark grey background exposes ground that is missing: a pixel of (64, 64, 64) fails
        // the colour checks of the tests below.
        Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF404040, 1.0f);
        Device.BeginScene();
        Scene.Render();
        Device.EndScene();
    }
    // The pixel over world (x, z) on the ground.
    Rgb At(float x, float z) {
        // World x from -10 to 10 maps to columns 0 to 63, and z is turned round because row 0 is
        // at the top: z = 7 gives row 9. The clamp catches x = 10, which would be column 64.
        const int px = int((x + 10) / 20 * 64), py = int((10 - z) / 20 * 64);
        uint8_t p[4] = {};
        EXPECT_TRUE(Device.Gfx()->ReadPixels(GfxSurface(), std::clamp(px, 0, 63), std::clamp(py, 0, 63), 1, 1, p));
        return {p[0], p[1], p[2]};
    }
};

TEST_F(TerrainGL, TwoMaterialsFadeLinearlyAcrossTheCell) {
    auto* t = Ground();
    ASSERT_NE(t, nullptr);
    // Two vertices per side make a single cell from -10 to 10, so the fade spans the whole frame.
    ASSERT_TRUE(t->ResizeGrid(20, 20, 2, 2));
    ASSERT_TRUE(t->AddMaterial("red.png"));
    ASSERT_TRUE(t->AddMaterial("green.png"));
    ASSERT_GE(t->Materials[0].Texture.Index, 0);
    t->Grid.At(0, 0).MaterialIndex = t->Grid.At(0, 1).MaterialIndex = 1;
    t->Grid.At(1, 0).MaterialIndex = t->Grid.At(1, 1).MaterialIndex = 2;
    // Indices written straight into the grid do not reach the vertex buffers, so everything is
    // rebuilt by hand.
    t->RebuildAll();
    Frame();
    // Above the largest channel value, so the first comparison in the loop passes.
    int lastRed = 256;
    for (float x = -9; x <= 9; x += 1.5f)
        for (float z : {-6.0f, 0.0f, 7.0f}) {
            SCOPED_TRACE(testing::Message() << x << ", " << z);
            const Rgb c = At(x, z);
            // Red falls from 255 at x = -10 to 0 at x = 10, for example 242 at x = -9. A pixel is
            // 0.31 units wide, which is about 4 levels, so the tolerance of 8 allows for two
            // pixels.
            const float red = 255 * (10 - x) / 20;
            EXPECT_NEAR(c.r, red, 8);
            EXPECT_NEAR(c.r + c.g, 255, 8) << "the weights add up to one";
            EXPECT_EQ(c.b, 0);
            if (z == 0) {
                EXPECT_LT(c.r, lastRed);
                lastRed = c.r;
            }
        }
}

TEST_F(TerrainGL, DecalShowsTheBorderOutsideItsRectangle) {
    auto* t = Ground();
    ASSERT_NE(t, nullptr);
    // Four cells meet at the origin, where the decal goes, so it has to be drawn across cell
    // borders.
    ASSERT_TRUE(t->ResizeGrid(20, 20, 3, 3));
    ASSERT_TRUE(t->AddMaterial("white.png"));
    auto* d = dynamic_cast<TNode_GFX_TerraDecal*>(Types.CreateModifier("Decals"));
    ASSERT_NE(d, nullptr);
    d->SetScene(&Scene);
    d->AttachTo(t);
    t->AddModifier(std::unique_ptr<TNode_GFX>(d));
    d->AddDecal();
    d->SetTexture(0, "blue.png");
    d->PlaceDecal(0, {0, 0, 0}, {1, 0, 1}, 4);  // turned 45 degrees: a diamond of half-diagonal 2.83
    ASSERT_EQ(d->Decals[0].Triangles, 8) << "the decal covers all four cells";
    Frame();
    // Inside the diamond |x| + |z| is below 2.83. The point (1.6, 1.6) has a sum of 3.2 and lies
    // outside, although an unturned 4 x 4 square would contain it, so it tests the rotation.
    const struct {
        float x, z;
        bool Blue;
    } points[] = {{0, 0, true}, {1.8f, 0, true}, {0, -1.8f, true}, {1.6f, 1.6f, false}, {3.5f, 0, false},
                  {-6, 6, false}, {0, 5, false}};
    for (const auto& p : points) {
        const Rgb c = At(p.x, p.z);
        if (p.Blue) {
            EXPECT_LT(c.r, 30) << p.x << ", " << p.z;
            EXPECT_GT(c.b, 225) << p.x << ", " << p.z;
        } else {
            // White ground and the decal are both full in blue, so red is what tells them apart.
            EXPECT_GT(c.r, 225) << p.x << ", " << p.z << ": the white ground";
            EXPECT_GT(c.b, 225) << p.x << ", " << p.z;
        }
    }
}

TEST_F(TerrainGL, EmptyShadowOverlayLeavesTheGroundAsItIs) {
    auto* t = Ground();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->ResizeGrid(20, 20, 3, 3));
    ASSERT_TRUE(t->AddMaterial("red.png"));
    auto* s = dynamic_cast<TNode_GFX_GlobalTerraShadow*>(Types.CreateModifier("GlobalShadow"));
    ASSERT_NE(s, nullptr);
    s->SetScene(&Scene);
    s->AttachTo(t);
    t->AddModifier(std::unique_ptr<TNode_GFX>(s));
    Frame();
    // The ground's own red has to come through the overlay unchanged before any shadow is drawn.
    const Rgb lit = At(3, 3);
    EXPECT_GT(lit.r, 245);
    EXPECT_LT(lit.g, 10);
    // Something casting a shadow: half grey in the target darkens the ground by half.
    ASSERT_GE(Textures.PushTarget(), 0);
    // The overlay's own target is bound and simply cleared to grey, which stands in for a caster.
    ASSERT_TRUE(Textures.SetTarget(s->ShadowTarget.Index, s->DepthTarget.Index));
    Device.Clear(CLEAR_TARGET, 0xFF808080, 1.0f);
    // The earlier target is restored before Frame, which would otherwise draw into the shadow
    // texture.
    Textures.PopTarget();
    Frame();
    // The overlay multiplies: 255 times 128/255 is 128.
    EXPECT_NEAR(At(3, 3).r, 128, 8);
}

}  // namespace
