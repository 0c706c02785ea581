// The sky box, the glow, the post-processing chain, the normal-map generator and the texture
// manager's targets and cube files on the GL device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "RenderFixture.h"
#include "TestFiles.h"
#include "image/Dds.h"
#include "image/ImageFile.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "render/CBumpGenerator.h"
#include "render/CPostProcess.h"

namespace {

using namespace fxtest;

// Tests that draw with the loaded effects on the GL device, read pixels back and compare them with
// colours worked out on the CPU. PostGL's SetUp loads the effects and makes the one screen quad
// buffer that the tests share. DrawSky and DrawGlow set an effect's parameters, bind a texture and
// run its passes, and Pixel then reads from the frame or from a given surface. GlowAdds is the
// reference curve for both the direct glow draw and the full chain. Tests that draw into a texture
// push the current target first and pop it before they look at the frame.
struct TSkyVertex {  // 0x152: position, normal, colour, one texture set
    float x, y, z, nx, ny, nz;
    uint32_t color;
    float u, v;
};

// What the glow adds for a channel value c (the curve of "Glow.fx").
float GlowAdds(float c, float luminance, float cutoff, float power) {
    // Worked for white at luminance 0.08 and cutoff 0.9: 0.38 / 0.081 is 4.69, the next step lifts
    // it to 31.86, and 21.86 / 31.86 gives 0.686. Half grey reaches only 9.14, under the cut of
    // 10, so max turns it into 0. The 0.001 keeps the divisor above zero at luminance 0; the
    // cutoff itself must not be 0.
    c = c * 0.38f / (luminance + 0.001f);
    c = c * (1 + c / (cutoff * cutoff));
    c = std::max(c - 10.0f, 0.0f);
    c = c / (10 + c);
    return c * power;
}

class PostGL : public RenderFixture<CGLBackend> {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the failure has to
        // be asked for here before the device is used.
        if (HasFatalFailure()) return;
        Effects.LoadAll();
        ASSERT_TRUE(Buffers.CreateVertexBuffer(Quad, kFormatScreen28, 4));
    }

    GfxId Solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        GfxTextureDesc desc;
        desc.Width = desc.Height = 2;
        GfxId t = Device.Gfx()->CreateTexture(desc);
        std::vector<uint8_t> px;
        for (int i = 0; i < 4; i++) px.insert(px.end(), {r, g, b, a});
        Device.Gfx()->UpdateTexture(t, 0, 0, px.data(), GfxPixels::RGBA8);
        return t;
    }

    // Checks with EXPECT because gtest's ASSERT macros need a function that returns void. The
    // default surface names no texture and means the frame.
    Rgba Pixel(int x, int y, const GfxSurface& s = GfxSurface()) {
        uint8_t p[4] = {};
        EXPECT_TRUE(Device.Gfx()->ReadPixels(s, x, y, 1, 1, p));
        return {p[0], p[1], p[2], p[3]};
    }

    // The identity matrix makes the positions clip coordinates, so the quad spans the whole frame
    // at depth 0.5. The power travels as the alpha of Color. A failed ASSERT in here ends only
    // this helper; the calling test goes on.
    void DrawSky(const char* technique, float power, GfxId texture) {
        TEffectHandle sky = Effects.Find("SkyBox");
        ASSERT_GE(sky.Index, 0);
        float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const float color[4] = {1, 1, 1, power};
        Effects.SetMatrix(sky, "mWorldViewProj", identity);
        Effects.SetFloatArray(sky, "Color", color, 4);
        // The frame's stage 0: texture times diffuse, alpha too.
        Device.SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
        Device.SetTexture(0, texture);
        // The vertices are black with full alpha, yet the tests expect pure red from a red
        // texture, so a draw that let the vertex colour darken the texture would fail.
        TSkyVertex v[4] = {{-1, 1, 0.5f, 0, 0, 0, 0xFF000000, 0, 0}, {1, 1, 0.5f, 0, 0, 0, 0xFF000000, 1, 0},
                           {-1, -1, 0.5f, 0, 0, 0, 0xFF000000, 0, 1}, {1, -1, 0.5f, 0, 0, 0, 0xFF000000, 1, 1}};
        Device.SetFVF(0x152);
        Effects.Begin(sky, technique);
        while (Effects.NextPass(sky)) {
            Device.DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof(TSkyVertex));
            Effects.EndPass(sky);
        }
        Effects.End(sky);
        Device.SetTexture(0, 0);
    }

    void DrawGlow(GfxId texture, float luminance, float cutoff, float power) {
        TEffectHandle glow = Effects.Find("Glow");
        ASSERT_GE(glow.Index, 0);
        Effects.SetFloat(glow, "fLuminance", luminance);
        Effects.SetFloat(glow, "fWhiteCutoff", cutoff);
        Effects.SetFloat(glow, "fPower", power);
        Buffers.ScreenQuad(Quad, 0, 0, 1, 1, 0xFFFFFFFF, 0, 0, 1, 1, 0.75f);
        Buffers.SetStream(0, Quad);
        Effects.Begin(glow, "Glow");
        while (Effects.NextPass(glow)) {
            Device.SetTexture(0, texture);
            Device.DrawPrimitive(PT_TRIANGLESTRIP, 0, 2);
            Effects.EndPass(glow);
        }
        Effects.End(glow);
        Device.SetTexture(0, 0);
    }

    int Quad = -1;
};

TEST_F(PostGL, SkyBoxCoversTheFrameWithoutDepthAndBlendsByPower) {
    GfxId red = Solid(255, 0, 0);
    // Depth cleared to 0: anything tested against it would be hidden.
    Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF00FF00, 0.0f);
    DrawSky("SkyBox", 1.0f, red);
    EXPECT_TRUE(Near(Pixel(32, 32), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(0, 63), {255, 0, 0, 255}));
    EXPECT_EQ(Device.GetRenderState(RS_ZENABLE), uint32_t(ZB_TRUE));

    // Starts from green again, since the first draw left the frame red and red blended over red
    // would show nothing. At power 0.5 red and green both come to 127.5, taken as 128 and 127.
    Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF00FF00, 0.0f);
    DrawSky("SkyBoxBlend", 0.5f, red);
    EXPECT_TRUE(Near(Pixel(32, 32), {128, 127, 0, 255}));
    EXPECT_EQ(Device.GetRenderState(RS_ALPHABLENDENABLE), 0u);
}

TEST_F(PostGL, GlowAddsOnlyWhatIsBrightOnAWhiteAndAGreyFrame) {
    struct TCase {
        uint8_t Level;
        float Luminance, Cutoff, Power;
    };
    // A white texel adds about 0.69 with the defaults, a grey one (0.5) nothing; the power
    // scales the result; a lower luminance lets grey through.
    for (TCase c : {TCase{255, 0.08f, 0.9f, 1.0f}, TCase{128, 0.08f, 0.9f, 1.0f}, TCase{255, 0.08f, 0.9f, 0.5f},
                    TCase{128, 0.02f, 0.9f, 1.0f}}) {
        // Over black the pixel is the added amount alone: 175 for white, 0 for grey, 87 for white
        // at half power and 232 for grey at luminance 0.02.
        Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f);
        GfxId tex = Solid(c.Level, c.Level, c.Level);
        DrawGlow(tex, c.Luminance, c.Cutoff, c.Power);
        int want = int(GlowAdds(c.Level / 255.0f, c.Luminance, c.Cutoff, c.Power) * 255 + 0.5f);
        EXPECT_TRUE(Near(Pixel(20, 40), {want, want, want, 255})) << int(c.Level) << " power " << c.Power;
    }
    EXPECT_NEAR(GlowAdds(1, 0.08f, 0.9f, 1), 0.69f, 0.01f);
    EXPECT_EQ(GlowAdds(0.5f, 0.08f, 0.9f, 1), 0.0f);
    // Added to what is there.
    Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF202020, 1.0f);
    DrawGlow(Solid(255, 255, 255), 0.08f, 0.9f, 0.5f);
    // The sum is 32 + 87 = 119, well below 255, so clamping cannot hide a wrong blend.
    int want = 0x20 + int(GlowAdds(1, 0.08f, 0.9f, 0.5f) * 255 + 0.5f);
    EXPECT_TRUE(Near(Pixel(5, 5), {want, want, want, 255}));
}

TEST_F(PostGL, ChainDrawsTheGlowEntryOverTheFrame) {
    CPostProcess post(Device, Textures, Effects, Buffers);
    ASSERT_TRUE(post.Init());
    // AddTechnique and AddParam fill the entry that the last AddEntry made current, so these calls
    // must keep this order.
    post.AddEntry("Glow", 0);
    post.AddTechnique("Glow");
    post.AddParam("fLuminance", 0.04f);
    post.AddParam("fWhiteCutoff", 0.9f);
    post.AddParam("fPower", 1.0f);
    // At this level the two luminances used below fall on either side of the curve's cut of 10:
    // 0.04 reaches 12.47 and adds 50, 0.08 reaches 3.89 and adds nothing. The pixel is therefore
    // 127 with the glow and 77 without.
    const uint8_t grey = 77;
    auto run = [&] {
        // Shifts bind tighter than |, so the colour is 0xFF4D4D4D. Without a clear in every run,
        // the glow of one run would still be in the frame when the next adds its own.
        Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u | grey << 16 | grey << 8 | grey, 1.0f);
        post.Run();
        return Pixel(32, 32);
    };
    int lifted = grey + int(GlowAdds(grey / 255.0f, 0.04f, 0.9f, 1.0f) * 255 + 0.5f);
    EXPECT_TRUE(Near(run(), {lifted, lifted, lifted, 255}));
    post.SetParam("GLOW", "fluminance", 0.08f);  // names in any letter case
    EXPECT_TRUE(Near(run(), {grey, grey, grey, 255}));
    post.SetParam("Glow", "fLuminance", 0.04f);
    post.Enable("glow", false);
    EXPECT_TRUE(Near(run(), {grey, grey, grey, 255}));
    post.Enable("Glow", true);
    EXPECT_TRUE(Near(run(), {lifted, lifted, lifted, 255}));
    EXPECT_EQ(Device.GetRenderState(RS_ZENABLE), uint32_t(ZB_TRUE));
    EXPECT_EQ(Device.Gfx()->GetTexture(0), 0u);
    post.Release();
}

TEST_F(PostGL, NormalMapOfFlatHeightsPointsStraightUp) {
    CBumpGenerator bump(Device, Textures, Effects, Buffers);
    bump.Create(64, 64);
    ASSERT_TRUE(Textures.IsLoaded(bump.NormalTarget.Index));
    // Has to follow Create, which sets up the bank. With no noise all heights are equal, and a
    // level field has the normal (0, 0, 1), stored as 128, 128, 255.
    std::fill(bump.NoiseBank.begin(), bump.NoiseBank.end(), 0);
    // Gives the frame a known colour, so that the check after Render can tell whether anything was
    // drawn on it.
    Device.Clear(CLEAR_TARGET, 0xFF112233, 1.0f);
    bump.Render();
    GfxSurface target{Textures.Entry(bump.GetNormalMap().Index)->Texture, 0, 0};
    for (int p : {0, 77, 128, 255}) EXPECT_TRUE(Near(Pixel(p, 255 - p, target), {128, 128, 255, 255}, 1)) << p;
    // The frame's target and viewport are back.
    EXPECT_EQ(Device.GetRenderTarget().Texture, 0u);
    EXPECT_EQ(Device.GetViewport().Width, Width);
    EXPECT_TRUE(Near(Pixel(10, 10), {0x11, 0x22, 0x33, 255}, 0));

    // Random heights: every normal is a unit vector pointing away from the surface, and they
    // are not all the same.
    SeedRandom(7);
    int count = Textures.Count();
    // The bank was zeroed above, so the tilted normals expected below also need this call to fill
    // it anew. The surface in target was taken before this call and is read again after it, which
    // works only while the texture stays the same.
    bump.Create(64, 64);
    EXPECT_EQ(Textures.Count(), count);  // a second Create keeps its textures
    bump.Advance(3.3f);
    bump.Render();
    std::vector<uint8_t> px(256 * 256 * 4);
    ASSERT_TRUE(Device.Gfx()->ReadPixels(target, 0, 0, 256, 256, px.data()));
    int tilted = 0;
    // Samples every 97th pixel, 676 of the 65,536, and maps each byte from 0..255 back to -1..1.
    // One byte step is about 0.008 there, so the length can only be near 1.
    for (size_t i = 0; i < px.size(); i += 4 * 97) {
        float n[3] = {px[i] / 127.5f - 1, px[i + 1] / 127.5f - 1, px[i + 2] / 127.5f - 1};
        EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0f, 0.03f);
        EXPECT_GT(n[2], 0.0f);
        if (std::abs(n[0]) > 0.05f || std::abs(n[1]) > 0.05f) tilted++;
    }
    EXPECT_GT(tilted, 10);
    bump.Release();
}

TEST_F(PostGL, NormalMapLeansAwayFromRisingHeights) {
    // Heights rising along x by 512 per texel: slope 1024 / 65535 between the neighbours.
    TTextureHandle heights = Textures.Create(128, 128, 0, FMT_A8R8G8B8);
    TTextureHandle target = Textures.Create(128, 128, 3, FMT_A16B16G16R16F);
    uint32_t pitch = 0;
    auto* bytes = static_cast<uint8_t*>(Textures.Lock(heights.Index, 0, pitch));
    ASSERT_NE(bytes, nullptr);
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++) {
            // The last column gives 127 x 512 = 65,024, so the height does not wrap. Bytes lie in
            // the order blue, green, red, alpha: the low half of the height goes to green and the
            // high half to red, so x = 3 gives 1536, stored as red 6 and green 0. Rows step by
            // pitch, which may be more than 128 x 4.
            uint16_t h = uint16_t(x * 512);
            uint8_t* p = bytes + y * pitch + x * 4;
            p[0] = 0;
            p[1] = uint8_t(h & 0xFF);
            p[2] = uint8_t(h >> 8);
            p[3] = 255;
        }
    Textures.Unlock(heights.Index, 0);
    Textures.PushTarget();
    ASSERT_TRUE(Textures.SetTarget(target.Index, -1));
    TEffectHandle gen = Effects.Find("normalmapgen");
    Buffers.ScreenQuad(Quad, 0, 0, 1, 1, 0xFFFFFFFF, 0, 0, 1, 1, 0.75f);
    Buffers.SetStream(0, Quad);
    Effects.Begin(gen, "NormalMap");
    while (Effects.NextPass(gen)) {
        Textures.Bind(0, heights.Index);
        Device.DrawPrimitive(PT_TRIANGLESTRIP, 0, 2);
        Effects.EndPass(gen);
    }
    Effects.End(gen);
    Textures.PopTarget();
    // The two neighbours of a texel lie two columns apart, hence 1024, and times 8 the slope is
    // 0.125. The normal (-0.125, 0, 1), made unit length and mapped to bytes, is about 112, 128,
    // 254. Column 64 is far from the edges, where a neighbour would fall off the ramp.
    float slope = 1024.0f / 65535.0f * 8.0f;
    float len = std::sqrt(slope * slope + 1);
    int r = int((-slope / len * 0.5f + 0.5f) * 255 + 0.5f), b = int((1 / len * 0.5f + 0.5f) * 255 + 0.5f);
    GfxSurface s{Textures.Entry(target.Index)->Texture, 0, 0};
    EXPECT_TRUE(Near(Pixel(64, 40, s), {r, 128, b, 255}, 2));
}

TEST_F(PostGL, CubeFilesLoadBindAsCubesAndSaveBack) {
    TempDir dir;
    TImage cube;
    ASSERT_TRUE(cube.Allocate(ImageKind::Cube, PixelFormat::RGBA8, 4, 4, 1, 1));
    // Each face has its own colour, so a face that is loaded or saved in the wrong place fails the
    // byte comparison further down.
    const uint8_t faces[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    for (uint32_t f = 0; f < 6; f++) {
        uint8_t* p = cube.LevelData(f, 0);
        for (int i = 0; i < 16; i++) {
            memcpy(p + i * 4, faces[f], 3);
            p[i * 4 + 3] = 255;
        }
    }
    std::filesystem::create_directories(dir.Path("Data/Textures"));
    ASSERT_TRUE(SaveImageFile(dir.Path("Data/Textures/cube.dds").c_str(), cube));
    // The root, the folder and the name given to Load must together lead to the file saved above.
    Textures.DiskRoot = dir.Path();
    TTextureHandle h = Textures.Load("cube.dds", "Data/Textures/");
    ASSERT_TRUE(Textures.IsLoaded(h.Index));
    EXPECT_EQ(Textures.Entry(h.Index)->Kind, 0);  // every file is kind 0 to its users ...
    EXPECT_EQ(Textures.Entry(h.Index)->FileKind, 1);  // ... and a cube to the device
    Textures.Bind(0, h.Index);
    const GfxTextureDesc* desc = Device.Gfx()->TextureDesc(Device.Gfx()->GetTexture(0));
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->Type, GfxTextureType::Cube);
    Textures.Bind(0, -1);

    std::string saved = dir.Path("saved.dds");
    ASSERT_TRUE(Textures.Save(saved.c_str(), h.Index));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadFileBytes(saved.c_str(), bytes));
    TImage back;
    ASSERT_TRUE(ReadDds(bytes.data(), bytes.size(), "saved.dds", back, false));
    EXPECT_EQ(back.Kind, ImageKind::Cube);
    ASSERT_EQ(back.Faces, 6u);
    EXPECT_EQ(back.Width, 4u);
    for (uint32_t f = 0; f < 6; f++) EXPECT_EQ(memcmp(back.LevelData(f, 0), cube.LevelData(f, 0), 16 * 4), 0) << f;

    // A depth surface cannot be read back.
    TTextureHandle depth = Textures.Create(16, 16, 5, FMT_D16);
    EXPECT_FALSE(Textures.Save(dir.Path("depth.dds").c_str(), depth.Index));
}

TEST_F(PostGL, DrawingIntoAPushedTargetLeavesTheFrameAlone) {
    Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF0000FF, 1.0f);
    TTextureHandle rt = Textures.Create(16, 16, 3, FMT_A8R8G8B8);
    TTextureHandle depth = Textures.Create(16, 16, 5, FMT_D16);
    ASSERT_EQ(Textures.PushTarget(), 0);
    ASSERT_TRUE(Textures.SetTarget(rt.Index, depth.Index));
    Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFFFF0000, 1.0f);
    ASSERT_EQ(Textures.PopTarget(), 0);
    EXPECT_TRUE(Near(Pixel(40, 40), {0, 0, 255, 255}, 0));
    EXPECT_TRUE(Near(Pixel(15, 15, GfxSurface{Textures.Entry(rt.Index)->Texture, 0, 0}), {255, 0, 0, 255}, 0));
    // And the frame copied into a texture.
    TTextureHandle copy = Textures.Create(32, 32, 3, FMT_A8R8G8B8);
    // The texture is smaller than the frame, but the frame is one flat blue, so scaling cannot
    // change the colour that is read.
    ASSERT_TRUE(Textures.CopyBackBuffer(copy.Index));
    EXPECT_TRUE(Near(Pixel(3, 30, GfxSurface{Textures.Entry(copy.Index)->Texture, 0, 0}), {0, 0, 255, 255}, 0));
}

}  // namespace
