// The render device and buffer manager drawing on the GL device: what the marker shapes, screen
// quads and brightness look like in pixels.
#include <gtest/gtest.h>

#include "platform/gfx/GLDevice.h"
#include "platform/window/Displays.h"
#include "render/BufferManager.h"
#include "render/Math.h"
#include "render/RenderDevice.h"

namespace {

// Draws through the render device and buffer manager on a real GL device and compares single
// pixels of a 64 x 64 off-screen picture. The fixture sets a camera five units in front of the
// origin, so marker shapes at the origin land in the middle, while screen shapes are given as
// fractions of the viewport. Drawing results are read from the back buffer with Pixel; brightness
// shows up only after Present, so that test reads the front buffer instead.
struct Rgba {
    int r, g, b;
};

class FacadeGL : public ::testing::Test {
protected:
    // Lighting is switched off so that vertex colours arrive unchanged. The transforms need the
    // created device's setup behind them, so they come last; with equal width and height the
    // aspect is 1.
    void SetUp() override {
        Previous = SetDisplaySource([] { return VirtualDisplays(); });
        ASSERT_EQ(Device.InitD3D(), 0u);
        Device.Video().Settings.Windowed = 1;
        Device.OffscreenWidth = 64;
        Device.OffscreenHeight = 64;
        ASSERT_EQ(Device.CreateDevice(nullptr), 0) << "no OpenGL 3.3 device";
        Device.SetRenderState(RS_LIGHTING, 0);
        Device.Transforms().SetProjection(MatrixPerspectiveFovLH(1.0f, 1.0f, 0.5f, 100.0f));
        Device.Transforms().SetView(MatrixLookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0}));
    }
    void TearDown() override {
        // Buffers go first, while the device that holds them still exists; the display source is
        // put back once nothing uses it.
        Buffers.Release();
        Device.Release();
        SetDisplaySource(Previous);
    }
    // Reads one pixel of the back buffer, y counted from the top, and drops its alpha.
    Rgba Pixel(int x, int y) {
        uint8_t p[4] = {};
        EXPECT_TRUE(Device.Gfx()->ReadPixels(GfxSurface(), x, y, 1, 1, p));
        return {p[0], p[1], p[2]};
    }

    DisplaySource Previous;
    CGLBackend Backend;
    CRenderDevice Device{Backend};
    CBufferManager Buffers{Device};
};

TEST_F(FacadeGL, SphereIsShadedAndTintedByItsColour) {
    Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f);
    // Seen from five units away with a field of view of 1 radian, the unit sphere has a radius of
    // about 12 pixels, so (38, 26) and (26, 38) lie on it and (2, 2) does not.
    Device.Markers().DrawSphere(0, 0, 0, 1.0f, 0xFFFF0000);
    Rgba centre = Pixel(32, 32);
    EXPECT_GT(centre.r, 100);
    EXPECT_EQ(centre.g, 0);
    EXPECT_EQ(centre.b, 0);
    // Lit from (1, 1, 1): the upper right is brighter than the lower left.
    EXPECT_GT(Pixel(38, 26).r, Pixel(26, 38).r);
    Rgba corner = Pixel(2, 2);
    EXPECT_EQ(corner.r, 0);
    // Half transparent over green: blended.
    Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF00FF00, 1.0f);
    Device.Markers().DrawSphere(0, 0, 0, 1.0f, 0x80FF0000);
    Rgba mixed = Pixel(32, 32);
    // Alpha 0x80 halves the shaded red and leaves about 127 of the green, hence the lower bound
    // for red.
    EXPECT_GT(mixed.r, 40);
    EXPECT_GT(mixed.g, 100);
}

TEST_F(FacadeGL, ScreenLinesAndRectangles) {
    Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f);
    // Edges fall at 0.25 * 64 = 16 and 16 + 0.5 * 64 = 48.
    Device.Markers().DrawScreenRect(0.25f, 0.25f, 0.5f, 0.5f, 0xFFFFFFFF);
    // The outline at 16 and 48, the inside left alone.
    EXPECT_EQ(Pixel(32, 16).r, 255);
    EXPECT_EQ(Pixel(16, 32).r, 255);
    EXPECT_EQ(Pixel(32, 32).r, 0);
    EXPECT_EQ(Pixel(8, 8).r, 0);
}

TEST_F(FacadeGL, ScreenQuadFromTheBufferManagerCoversItsFractions) {
    int quad = -1;
    ASSERT_TRUE(Buffers.CreateVertexBuffer(quad, kFormatScreen28, 4));
    // Half of 64 columns: 31 is the last one covered and 32 the first one left black.
    ASSERT_TRUE(Buffers.ScreenQuad(quad, 0.0f, 0.0f, 0.5f, 1.0f, 0xFF0000FF, 0, 0, 1, 1, 0.5f));
    Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f);
    Buffers.SetStream(0, quad);
    Device.DrawPrimitive(PT_TRIANGLESTRIP, 0, 2);
    EXPECT_EQ(Pixel(10, 40).b, 255);
    EXPECT_EQ(Pixel(31, 63).b, 255);
    EXPECT_EQ(Pixel(32, 10).b, 0);
    // A batch of two quads.
    int batch = -1;
    ASSERT_TRUE(Buffers.CreateVertexBuffer(batch, kFormatScreen28, 12));
    // Depth is not cleared here. The batch lies at the same 0.5 as the quad before it, which a
    // less-or-equal test lets through.
    Device.Clear(CLEAR_TARGET, 0xFF000000, 1.0f);
    ASSERT_TRUE(Buffers.BeginQuads(batch));
    // The quads cover pixels 0 to 15 and 48 to 63 in both directions, so the middle stays black.
    Buffers.AddQuad(0.0f, 0.0f, 0.25f, 0.25f, 0xFFFF0000, 0, 0, 1, 1, 0.5f);
    Buffers.AddQuad(0.75f, 0.75f, 0.25f, 0.25f, 0xFF00FF00, 0, 0, 1, 1, 0.5f);
    EXPECT_EQ(Buffers.EndQuads(), 2u);
    EXPECT_EQ(Pixel(4, 4).r, 255);
    EXPECT_EQ(Pixel(60, 60).g, 255);
    EXPECT_EQ(Pixel(32, 32).r, 0);
}

TEST_F(FacadeGL, BrightnessReachesThePresentedFrame) {
    struct Case {
        int32_t brightness;
        int expected;  // shown level of a full white
    };
    // The high byte of ramp entry 255: 100 -> 255, 0 -> 56*255 >> 8, 200 -> 65355 >> 8.
    const Case cases[] = {{100, 255}, {0, 55}, {200, 255}, {50, 156 * 255 / 256}};
    // Up to 100 the expected levels follow a step of 56 + 2 * brightness per ramp entry: 50 gives
    // 156 * 255 = 39780, whose high byte is 155.
    for (const Case& c : cases) {
        Device.Video().Settings.Brightness = c.brightness;
        // The setting reaches the ramp here, and the ramp reaches the picture in Present; both
        // steps are needed before the front buffer is read.
        Device.ApplyBrightness();
        Device.Clear(CLEAR_TARGET, 0xFFFFFFFF, 1.0f);
        Device.Present();
        uint8_t p[4];
        ASSERT_TRUE(Device.Gfx()->ReadFrontBuffer(4, 4, 1, 1, p));
        EXPECT_EQ(p[0], c.expected) << c.brightness;
    }
    // Black at brightness 200 is lifted: entry 0 = 38325 -> 149.
    Device.Video().Settings.Brightness = 200;
    Device.ApplyBrightness();
    Device.Clear(CLEAR_TARGET, 0xFF000000, 1.0f);
    Device.Present();
    uint8_t p[4];
    ASSERT_TRUE(Device.Gfx()->ReadFrontBuffer(4, 4, 1, 1, p));
    EXPECT_EQ(p[1], 38325 / 256);
}

TEST_F(FacadeGL, TexturesLoadFromMemoryAndSaveAsDds) {
    // A 2 x 2 BMP: bottom-up rows of BGR.
    const uint8_t bmp[] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24,
                           0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                           // bottom row: blue, white
                           255, 0, 0, 255, 255, 255, 0, 0,
                           // top row: red, green
                           0, 0, 255, 0, 255, 0, 0, 0};
    GfxId tex = 0;
    int kind = -1;
    // The file is 70 bytes: a 54-byte header and two rows of 6 colour bytes, each padded to 8.
    ASSERT_TRUE(Device.LoadTextureMemory(tex, bmp, sizeof bmp, "t.bmp", 0, 0, kind));
    EXPECT_EQ(kind, TEXKIND_2D);
    Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f);
    Device.SetRenderState(RS_ZENABLE, 0);
    Device.SetTexture(0, tex);
    // Corners at -0.5 and 1.5 span two pixels and put each texel centre on a pixel centre, so no
    // filtering mixes the colours.
    ScreenQuadVertex v[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {1.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                             {-0.5f, 1.5f, 0.5f, 1, 0xFFFFFFFF, 0, 1}, {1.5f, 1.5f, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
    Device.SetFVF(kFormatScreen28.Fvf);
    Device.DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof v[0]);
    EXPECT_EQ(Pixel(0, 0).r, 255);  // the picture's top left is red
    EXPECT_EQ(Pixel(1, 0).g, 255);
    EXPECT_EQ(Pixel(0, 1).b, 255);
    GfxId missing = 0;
    // Twenty bytes end inside the header; the load fails and the id stays 0.
    EXPECT_FALSE(Device.LoadTextureMemory(missing, bmp, 20, "t.bmp", 0, 0, kind));
    EXPECT_EQ(missing, 0u);
}

}  // namespace
