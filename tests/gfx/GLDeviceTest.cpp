// The GL back end against the meanings the engine was written for: pixel positions, depth range,
// culling, blending, alpha test, stage combiners, clip plane, queries, render targets, gamma.
#include <cmath>

#include "GfxTestUtil.h"
#include "platform/gfx/GfxDeviceBase.h"

namespace {

using namespace gfxtest;

// Draws small scenes on an off-screen GL device and reads single pixels back, to hold the back end
// to Direct3D 9 rules for pixel centres, depth, culling, blending and stage states. Helpers here
// draw in clip coordinates from memory, while ScreenRect draws in target pixels. A typical test
// sets states, clears, draws and compares a pixel that would differ if the rule were broken.
// States persist between draws of a test, so loops over cases set again what an earlier case may
// have changed. Gamma is checked on the front buffer after Present, since the back buffer keeps
// the undisturbed picture.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
                   kBlack = 0xFF000000;

// Identity transforms: positions are clip coordinates with w = 1.
void Triangle(IGfxDevice& d, float x0, float y0, float x1, float y1, float x2, float y2, float z, uint32_t color) {
    // Texture coordinates stay 0, which does no harm while no texture is set, because an empty
    // stage samples white.
    ColorVertex v[3] = {{x0, y0, z, color, 0, 0}, {x1, y1, z, color, 0, 0}, {x2, y2, z, color, 0, 0}};
    d.SetFVF(kColorFvf);
    d.DrawPrimitiveUP(PT_TRIANGLELIST, 1, v, sizeof(ColorVertex));
}

// Covers the whole viewport. The strip runs top left, top right, bottom left, bottom right, which
// makes it clockwise and visible under the default culling; texture coordinate (0, 0) sits at the
// top left.
void FullQuad(IGfxDevice& d, float z, uint32_t color) {
    ColorVertex v[4] = {{-1, 1, z, color, 0, 0}, {1, 1, z, color, 1, 0}, {-1, -1, z, color, 0, 1}, {1, -1, z, color, 1, 1}};
    d.SetFVF(kColorFvf);
    d.DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof(ColorVertex));
}

// Returns 0 when creation fails. An empty pixel vector skips the upload, which suits render
// targets; otherwise it must hold w * h * 4 bytes, since only the pointer is passed on.
GfxId MakeTexture(IGfxDevice& d, uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba, bool rt = false) {
    GfxTextureDesc desc;
    desc.Width = w;
    desc.Height = h;
    desc.RenderTarget = rt;
    GfxId t = d.CreateTexture(desc);
    if (t && !rgba.empty()) d.UpdateTexture(t, 0, 0, rgba.data(), GfxPixels::RGBA8);
    return t;
}

using GLDevice = GLTest;

TEST_F(GLDevice, ScreenQuadsCoverExactPixelsAndClearKeepsToTheViewport) {
    Device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, kBlue, 1.0f, 0);
    // Without the depth test the draws below depend on position and order alone.
    Device->SetRenderState(RS_ZENABLE, 0);
    // Left and top edges are included, right and bottom ones are not: columns 10 to 19 turn red.
    // The four checks after the inner ones probe the first pixel outside on each side.
    ScreenRect(*Device, 10, 10, 20, 20, kRed);
    EXPECT_TRUE(Near(Pixel(10, 10), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(19, 19), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(9, 15), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(Pixel(20, 15), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(Pixel(15, 9), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(Pixel(15, 20), {0, 0, 255, 255}));

    // The viewport covers x 32 to 63 and y 0 to 15, so (40, 20) below it and (12, 12) left of it
    // must survive the green clear.
    GfxViewport vp;
    vp.X = 32;
    vp.Y = 0;
    vp.Width = 32;
    vp.Height = 16;
    Device->SetViewport(vp);
    Device->Clear(CLEAR_TARGET, kGreen, 1.0f, 0);
    EXPECT_TRUE(Near(Pixel(40, 8), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(Pixel(40, 20), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(Pixel(12, 12), {255, 0, 0, 255}));
    // Screen positions stay pixels of the target whatever the viewport.
    ScreenRect(*Device, 40, 4, 44, 8, kWhite);
    // If positions were relative to the viewport, the white square would start at x = 72, off the
    // target.
    EXPECT_TRUE(Near(Pixel(40, 4), {255, 255, 255, 255}));
    EXPECT_TRUE(Near(Pixel(43, 7), {255, 255, 255, 255}));
    EXPECT_TRUE(Near(Pixel(44, 7), {0, 255, 0, 255}));
}

TEST_F(GLDevice, TexelsMapOntoPixelsWithTheHalfPixelOffsetAndRowZeroOnTop) {
    // 4 x 4 texture, every texel a different colour.
    std::vector<uint8_t> rgba(4 * 4 * 4);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            // Four bytes per texel, rows from the top. Red encodes the column and green the row,
            // so a swapped or flipped axis shows up as a wrong colour.
            uint8_t* p = &rgba[(y * 4 + x) * 4];
            p[0] = uint8_t(x * 60);
            p[1] = uint8_t(y * 60);
            p[2] = 100;
            p[3] = 255;
        }
    GfxId tex = MakeTexture(*Device, 4, 4, rgba);
    ASSERT_NE(tex, 0u);
    Device->Clear(CLEAR_TARGET, kBlack, 1.0f, 0);
    Device->SetRenderState(RS_ZENABLE, 0);
    Device->SetTexture(0, tex);
    // The classic way to map texels 1:1: corners half a pixel up and left.
    ScreenRect(*Device, -0.5f, -0.5f, 3.5f, 3.5f, kWhite);
    // Pixel 0 lies half a pixel inside the edge, so u = 0.5 / 4 = 0.125, the centre of texel 0;
    // each further pixel moves on by exactly one texel.
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) EXPECT_TRUE(Near(Pixel(x, y), {x * 60, y * 60, 100, 255}, 1)) << x << "," << y;
}

TEST_F(GLDevice, DepthRunsFromZeroToOneAndNearerWins) {
    // Depth starts at 1, the far end, so the first triangle within range passes.
    Device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, kBlack, 1.0f, 0);
    // Clip z below 0 lies in front of the near plane: clipped away, as Direct3D clips it.
    Triangle(*Device, -1, 1, 1, 1, -1, -1, -0.25f, kRed);
    EXPECT_TRUE(Near(Pixel(4, 4), {0, 0, 0, 255}));
    // Pixel (4, 4) lies in the upper left half that these triangles cover. This one leaves 0.25 in
    // the depth buffer for the comparisons that follow.
    Triangle(*Device, -1, 1, 1, 1, -1, -1, 0.25f, kRed);
    EXPECT_TRUE(Near(Pixel(4, 4), {255, 0, 0, 255}));
    // Farther (0.5) loses to the red at 0.25; equal depth passes less-or-equal.
    Triangle(*Device, -1, 1, 1, 1, -1, -1, 0.5f, kGreen);
    EXPECT_TRUE(Near(Pixel(4, 4), {255, 0, 0, 255}));
    Triangle(*Device, -1, 1, 1, 1, -1, -1, 0.25f, kBlue);
    EXPECT_TRUE(Near(Pixel(4, 4), {0, 0, 255, 255}));
    Device->SetRenderState(RS_ZFUNC, CMP_GREATER);
    // 0.5 is greater than the stored 0.25, so green passes and 0.5 becomes the stored depth.
    Triangle(*Device, -1, 1, 1, 1, -1, -1, 0.5f, kGreen);
    EXPECT_TRUE(Near(Pixel(4, 4), {0, 255, 0, 255}));
    // Depth writes off: the next test compares against the old value.
    Device->SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
    Device->SetRenderState(RS_ZWRITEENABLE, 0);
    Triangle(*Device, -1, 1, 1, 1, -1, -1, 0.1f, kWhite);
    // Red at 0.3 passes against the stored 0.5. Had white written its 0.1, red would fail and the
    // pixel would stay white.
    Triangle(*Device, -1, 1, 1, 1, -1, -1, 0.3f, kRed);
    EXPECT_TRUE(Near(Pixel(4, 4), {255, 0, 0, 255}));
}

TEST_F(GLDevice, TransformsArePointTimesMatrixAndProjectWithPerspective) {
    Device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, kBlack, 1.0f, 0);
    // World moves x by +0.5; a left-handed perspective with 90 degrees and depth 1..100.
    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1};
    // Maps z = 1 to depth 0 and z = 100 to depth 1; the 1 in the fourth column of row three copies
    // z into w for the perspective divide.
    float zn = 1, zf = 100, q = zf / (zf - zn);
    float proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, q, 1, 0, 0, -q * zn, 0};
    // Vectors are rows multiplied from the left, so the translation sits in elements 12 to 14.
    // Read as a column matrix, the 0.5 would end up in w instead.
    Device->SetTransform(GfxTransform::World, world);
    Device->SetTransform(GfxTransform::Projection, proj);
    // A small triangle at x = 0, y = 0.5, z = 2 -> world x 0.5 -> screen x = 0.25, y = 0.25 (NDC).
    ColorVertex v[4] = {{-0.1f, 0.6f, 2, kRed, 0, 0}, {0.1f, 0.6f, 2, kRed, 0, 0}, {-0.1f, 0.4f, 2, kRed, 0, 0},
                        {0.1f, 0.4f, 2, kRed, 0, 0}};
    Device->SetFVF(kColorFvf);
    Device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof v[0]);
    // NDC (0.25, 0.25) is pixel (40, 24) of 64 x 64 with y down.
    EXPECT_TRUE(Near(Pixel(40, 24), {255, 0, 0, 255}));
    // The quad is only about three pixels wide, as 0.2 / 2 * 32 = 3.2. (40, 20) lies just above
    // it, and (24, 40) is where a result mirrored in both axes would land.
    EXPECT_TRUE(Near(Pixel(40, 20), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(24, 40), {0, 0, 0, 255}));
}

TEST_F(GLDevice, CullModesKeepTheirMeaning) {
    struct Case {
        uint32_t cull;
        bool clockwise;
        bool visible;
    };
    // Screen-clockwise triangles are front faces; the default culls counter-clockwise ones.
    const Case cases[] = {{CULL_CCW, true, true},  {CULL_CCW, false, false}, {CULL_CW, true, false},
                          {CULL_CW, false, true},  {CULL_NONE, true, true},  {CULL_NONE, false, true}};
    for (const Case& c : cases) {
        Device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, kBlack, 1.0f, 0);
        Device->SetRenderState(RS_CULLMODE, c.cull);
        // Top, bottom right, bottom left runs clockwise on screen; the other branch swaps the last
        // two corners, so both cover the same area.
        if (c.clockwise) Triangle(*Device, 0, 0.8f, 0.8f, -0.8f, -0.8f, -0.8f, 0.5f, kRed);
        else Triangle(*Device, 0, 0.8f, -0.8f, -0.8f, 0.8f, -0.8f, 0.5f, kRed);
        // Pixel (32, 40) is at (0, -0.25) in clip coordinates, well inside the triangle for either
        // winding.
        Rgba p = Pixel(32, 40);
        EXPECT_EQ(p.r > 128, c.visible) << "cull " << c.cull << " clockwise " << c.clockwise;
    }
    // Screen quads follow the same rule.
    Device->Clear(CLEAR_TARGET, kBlack, 1.0f, 0);
    Device->SetRenderState(RS_CULLMODE, CULL_CCW);
    ScreenRect(*Device, 0, 0, 8, 8, kGreen);  // strip (0,0) (8,0) (0,8): clockwise on screen
    EXPECT_TRUE(Near(Pixel(2, 2), {0, 255, 0, 255}));
}

TEST_F(GLDevice, BlendModes) {
    struct Case {
        // First row traced: alpha 128 / 255 is about 0.502, so red is 255 * 0.502 + 64 * 0.498 =
        // 160 and green 128 * 0.498 = 64. The reverse subtraction takes the source from the
        // background: 64 - 32 = 32 and 128 - 64 = 64.
        uint32_t src, dst, op;
        uint32_t color;
        Rgba want;
    };
    // Background (64, 128, 255); source colour with alpha 0x80 (about one half).
    const Case cases[] = {
        {BLEND_SRCALPHA, BLEND_INVSRCALPHA, BLENDOP_ADD, 0x80FF0000, {160, 64, 127, 0}},
        {BLEND_ONE, BLEND_ONE, BLENDOP_ADD, 0x80400000, {128, 128, 255, 0}},
        {BLEND_ZERO, BLEND_SRCCOLOR, BLENDOP_ADD, 0xFF808080, {32, 64, 128, 0}},
        {BLEND_ONE, BLEND_ONE, BLENDOP_REVSUBTRACT, 0xFF204000, {32, 64, 255, 0}},
        {BLEND_SRCALPHA, BLEND_ONE, BLENDOP_ADD, 0x80808080, {128, 192, 255, 0}},
        {BLEND_BOTHSRCALPHA, BLEND_ZERO, BLENDOP_ADD, 0x80FF0000, {160, 64, 127, 0}},
    };
    Device->SetRenderState(RS_ZENABLE, 0);
    // Alpha from the vertex, as the engine sets stage 0 up (an empty stage's texture is white).
    Device->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    // Stage 0 would otherwise take its alpha from the texture, and the 0x80 in the vertex colours
    // would never reach the blend factors.
    Device->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    for (const Case& c : cases) {
        Device->SetRenderState(RS_ALPHABLENDENABLE, 0);
        Device->Clear(CLEAR_TARGET, 0xFF4080FF, 1.0f, 0);
        Device->SetRenderState(RS_ALPHABLENDENABLE, 1);
        // BLEND_BOTHSRCALPHA sets both factors by itself and overrides the destination blend,
        // which is why the last case, given BLEND_ZERO, expects the same colour as the first.
        Device->SetRenderState(RS_SRCBLEND, c.src);
        Device->SetRenderState(RS_DESTBLEND, c.dst);
        Device->SetRenderState(RS_BLENDOP, c.op);
        ScreenRect(*Device, 0, 0, 16, 16, c.color);
        // A tolerance of 3 absorbs the rounding of alpha and product to 8 bits.
        EXPECT_TRUE(Near(Pixel(4, 4), c.want, 3)) << "src " << c.src << " dst " << c.dst << " op " << c.op;
    }
}

TEST_F(GLDevice, AlphaTestComparesTheStoredAlphaWithTheReference) {
    struct Case {
        uint32_t func, ref;
        bool drawn;
    };
    // The drawn alpha is exactly 100, so neighbouring references decide: 100 >= 100 draws, 100 >=
    // 101 and 100 > 100 do not. A comparison off by one step would flip a case.
    const Case cases[] = {{CMP_GREATEREQUAL, 100, true}, {CMP_GREATEREQUAL, 101, false}, {CMP_GREATER, 100, false},
                          {CMP_LESS, 101, true},         {CMP_EQUAL, 100, true},          {CMP_NEVER, 0, false}};
    Device->SetRenderState(RS_ZENABLE, 0);
    Device->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    Device->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    for (const Case& c : cases) {
        Device->Clear(CLEAR_TARGET, kBlack, 1.0f, 0);
        Device->SetRenderState(RS_ALPHATESTENABLE, 1);
        Device->SetRenderState(RS_ALPHAFUNC, c.func);
        Device->SetRenderState(RS_ALPHAREF, c.ref);
        // Alpha sits in the top byte; the colour is white, so a red of 255 tells a drawn pixel
        // from the black clear.
        ScreenRect(*Device, 0, 0, 8, 8, (100u << 24) | 0xFFFFFF);
        EXPECT_EQ(Pixel(2, 2).r == 255, c.drawn) << "func " << c.func << " ref " << c.ref;
    }
    // Off: drawn whatever the function says.
    Device->SetRenderState(RS_ALPHATESTENABLE, 0);
    Device->Clear(CLEAR_TARGET, kBlack, 1.0f, 0);
    ScreenRect(*Device, 0, 0, 8, 8, (100u << 24) | 0xFFFFFF);
    EXPECT_EQ(Pixel(2, 2).r, 255);
}

TEST_F(GLDevice, StageCombinersWithAndWithoutTextures) {
    // A 1 x 1 texture of (255, 128, 0) with alpha 64.
    GfxId tex = MakeTexture(*Device, 1, 1, {255, 128, 0, 64});
    ASSERT_NE(tex, 0u);
    struct Case {
        const char* name;
        bool texture;
        // Pairs of stage state and value, applied on top of the defaults.
        std::vector<std::pair<uint32_t, uint32_t>> stage0, stage1;
        Rgba want;
    };
    const uint32_t diffuse = 0xFF8080FF;  // (128, 128, 255)
    // Some results traced: modulate gives 255 * 128 / 255 = 128 and 128 * 128 / 255 = 64. Doubling
    // that gives 256, clamped to 255, and 128. Blending by the texture alpha of 64, about 0.25,
    // gives 255 * 0.25 + 128 * 0.75 = 160 for red and 255 * 0.75 = 191 for blue. With stage 0
    // disabled the diffuse colour passes through and the addition in stage 1 is not reached;
    // otherwise green would be 255.
    const Case cases[] = {
        {"texture x diffuse", true, {}, {}, {128, 64, 0, 0}},
        {"no texture samples white", false, {}, {}, {128, 128, 255, 0}},
        {"diffuse only", true, {{TSS_COLOROP, TOP_SELECTARG2}}, {}, {128, 128, 255, 0}},
        {"texture factor", true, {{TSS_COLOROP, TOP_SELECTARG1}, {TSS_COLORARG1, TA_TFACTOR}}, {}, {0, 255, 0, 0}},
        {"complement", true, {{TSS_COLOROP, TOP_SELECTARG1}, {TSS_COLORARG1, TA_TEXTURE | TA_COMPLEMENT}}, {}, {0, 127, 255, 0}},
        {"alpha replicate", true, {{TSS_COLOROP, TOP_SELECTARG1}, {TSS_COLORARG1, TA_TEXTURE | TA_ALPHAREPLICATE}}, {}, {64, 64, 64, 0}},
        {"add", true, {{TSS_COLOROP, TOP_ADD}}, {}, {255, 255, 255, 0}},
        {"modulate 2x", true, {{TSS_COLOROP, TOP_MODULATE2X}}, {}, {255, 128, 0, 0}},
        {"blend by texture alpha", true, {{TSS_COLOROP, TOP_BLENDTEXTUREALPHA}}, {}, {160, 128, 191, 0}},
        {"stage 1 adds texture factor", false, {}, {{TSS_COLOROP, TOP_ADD}, {TSS_COLORARG1, TA_TFACTOR}}, {128, 255, 255, 0}},
        {"stage 1 modulates its own texture", false, {{TSS_COLOROP, TOP_SELECTARG2}}, {{TSS_COLOROP, TOP_MODULATE}}, {128, 64, 0, 0}},
        {"stage 0 off ends the cascade", true, {{TSS_COLOROP, TOP_DISABLE}}, {{TSS_COLOROP, TOP_ADD}, {TSS_COLORARG1, TA_TFACTOR}}, {128, 128, 255, 0}},
    };
    Device->SetRenderState(RS_ZENABLE, 0);
    // Pure green, so a result that uses the factor can be told from texture and diffuse.
    Device->SetRenderState(RS_TEXTUREFACTOR, 0xFF00FF00);
    for (const Case& c : cases) {
        // Puts both stages back to their defaults first, as the previous case's states would
        // otherwise still apply.
        for (uint32_t s = 0; s < 2; s++)
            for (uint32_t t = 1; t < TSS_COUNT; t++)
                Device->SetTextureStageState(s, t, CGfxDeviceBase::DefaultStageState(s, t));
        for (auto& [type, value] : c.stage0) Device->SetTextureStageState(0, type, value);
        for (auto& [type, value] : c.stage1) Device->SetTextureStageState(1, type, value);
        // The case is found by its name, so renaming it in the table without changing this string
        // would leave stage 1 without its texture.
        bool stage1Texture = std::string(c.name) == "stage 1 modulates its own texture";
        Device->SetTexture(0, c.texture ? tex : 0);
        Device->SetTexture(1, stage1Texture ? tex : 0);
        Device->Clear(CLEAR_TARGET, kBlack, 1.0f, 0);
        ScreenRect(*Device, 0, 0, 8, 8, diffuse);
        EXPECT_TRUE(Near(Pixel(2, 2), c.want, 2)) << c.name;
    }
}

TEST_F(GLDevice, AlphaOperationsFeedBlending) {
    // White over black with source-alpha blending turns the final alpha directly into the grey
    // level read back.
    GfxId tex = MakeTexture(*Device, 1, 1, {255, 255, 255, 128});
    Device->SetRenderState(RS_ZENABLE, 0);
    Device->SetRenderState(RS_ALPHABLENDENABLE, 1);
    Device->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    Device->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    Device->SetTexture(0, tex);
    // Default alpha: the texture's (one half).
    Device->Clear(CLEAR_TARGET, kBlack, 1.0f, 0);
    ScreenRect(*Device, 0, 0, 8, 8, 0xFFFFFFFF);
    EXPECT_TRUE(Near(Pixel(2, 2), {128, 128, 128, 0}, 2));
    // Texture alpha x diffuse alpha (one half x one quarter).
    Device->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    Device->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    Device->Clear(CLEAR_TARGET, kBlack, 1.0f, 0);
    ScreenRect(*Device, 0, 0, 8, 8, 0x40FFFFFF);
    // 128 / 255 * 64 / 255 is about 0.126, and 0.126 * 255 gives 32.
    EXPECT_TRUE(Near(Pixel(2, 2), {32, 32, 32, 0}, 2));
}

TEST_F(GLDevice, ClipPlaneZeroIsWorldSpaceForBuiltInStagesAndClipSpaceForPrograms) {
    Device->SetRenderState(RS_ZENABLE, 0);
    Device->SetRenderState(RS_CULLMODE, CULL_NONE);
    // World moves everything right by 0.5; the plane keeps world x >= 0.75, i.e. clip x >= 0.75.
    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1};
    Device->SetTransform(GfxTransform::World, world);
    // A point is kept while x * 1 - 0.75 is not negative.
    const float plane[4] = {1, 0, 0, -0.75f};
    Device->SetClipPlane(0, plane);
    // The value is a bit mask: bit 0 switches on plane 0.
    Device->SetRenderState(RS_CLIPPLANEENABLE, 1);
    Device->Clear(CLEAR_TARGET, kBlack, 1.0f, 0);
    FullQuad(*Device, 0.5f, kRed);
    // Clip x 0.75 is pixel 56.
    EXPECT_EQ(Pixel(54, 10).r, 0);
    // Pixels 54 and 58 are at clip x 0.69 and 0.81, one on each side of the plane.
    EXPECT_EQ(Pixel(58, 10).r, 255);
    // Disabled: the whole (shifted) quad.
    Device->SetRenderState(RS_CLIPPLANEENABLE, 0);
    Device->Clear(CLEAR_TARGET, kBlack, 1.0f, 0);
    FullQuad(*Device, 0.5f, kRed);
    EXPECT_EQ(Pixel(54, 10).r, 255);
    // The shifted quad starts at clip x -0.5, which is pixel 16, so pixel 10 stays black even
    // without the plane.
    EXPECT_EQ(Pixel(10, 10).r, 0);

    // A program's vertex stage: the plane is taken in clip space as it is.
    std::string log;
    // The eng_ and in_ names are not declared in these sources; the device has to supply them when
    // it builds the program. This vertex stage ignores the world matrix.
    GfxId program = Device->CreateProgram(
        "void main() { eng_position(vec4(in_Position, 1.0)); eng_Diffuse = in_Diffuse; }",
        "void main() { eng_finish(eng_Diffuse); }", &log);
    ASSERT_NE(program, 0u) << log;
    Device->SetProgram(program);
    Device->SetRenderState(RS_CLIPPLANEENABLE, 1);
    Device->Clear(CLEAR_TARGET, kBlack, 1.0f, 0);
    FullQuad(*Device, 0.5f, kGreen);
    // The world shift is still set. If the plane were taken as a world plane here, the edge would
    // move to clip x 0.25, pixel 40, and pixel 54 would be green.
    EXPECT_EQ(Pixel(54, 10).g, 0);
    EXPECT_EQ(Pixel(58, 10).g, 255);
}

TEST_F(GLDevice, OcclusionQueriesCountSamplesAndNeverIssuedReadZero) {
    GfxId q = Device->CreateQuery();
    ASSERT_NE(q, 0u);
    // Covers three ids without a result: created but never issued, zero, and one that was never
    // created.
    EXPECT_EQ(Device->GetQueryResult(q), 0u);
    EXPECT_EQ(Device->GetQueryResult(0), 0u);
    EXPECT_EQ(Device->GetQueryResult(999), 0u);
    Device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, kBlack, 1.0f, 0);
    Device->BeginQuery(q);
    // A square of 10 x 10 pixels over a depth of 1 passes completely, 100 samples, and leaves
    // depth 0.5 behind.
    ScreenRect(*Device, 0, 0, 10, 10, kRed, 0.5f);
    Device->EndQuery(q);
    EXPECT_EQ(Device->GetQueryResult(q), 100u);
    // Behind what is there: nothing passes.
    Device->BeginQuery(q);
    // Depth 0.9 fails against the stored 0.5. The same query is used again, so its old 100 has to
    // be replaced by 0.
    ScreenRect(*Device, 0, 0, 10, 10, kGreen, 0.9f);
    Device->EndQuery(q);
    EXPECT_EQ(Device->GetQueryResult(q), 0u);
    // End without Begin changes nothing.
    GfxId q2 = Device->CreateQuery();
    Device->EndQuery(q2);
    EXPECT_EQ(Device->GetQueryResult(q2), 0u);
}

TEST_F(GLDevice, RenderTargetsKeepRowZeroOnTop) {
    // No pixels are uploaded; the clear below gives the texture its first contents.
    GfxId rt = MakeTexture(*Device, 16, 16, {}, true);
    ASSERT_NE(rt, 0u);
    GfxSurface surface{rt, 0, 0};
    Device->SetRenderState(RS_ZENABLE, 0);
    Device->SetRenderTarget(surface, kGfxNoDepth);
    // Binding a target also sets the viewport to its full size, and going back to the back buffer
    // does so again.
    EXPECT_EQ(Device->GetViewport().Width, 16u);
    Device->Clear(CLEAR_TARGET, kBlue, 1.0f, 0);
    ScreenRect(*Device, 0, 0, 8, 4, kRed);  // top-left band
    EXPECT_TRUE(Near(Pixel(1, 1, surface), {255, 0, 0, 255}));
    // In a picture stored upside down the four red rows would be 12 to 15, so row 12 tells the two
    // apart.
    EXPECT_TRUE(Near(Pixel(1, 12, surface), {0, 0, 255, 255}));

    // Sampled with texture coordinates (0, 0) top left, the band is on top again.
    Device->SetRenderTarget(GfxSurface(), 0);
    EXPECT_EQ(Device->GetViewport().Width, Width);
    Device->Clear(CLEAR_TARGET, kBlack, 1.0f, 0);
    Device->SetTexture(0, rt);
    // Sixteen texels onto sixteen pixels, again with the half-pixel shift, so rows can be compared
    // one to one.
    ScreenRect(*Device, -0.5f, -0.5f, 15.5f, 15.5f, kWhite);
    EXPECT_TRUE(Near(Pixel(1, 1), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(1, 12), {0, 0, 255, 255}));

    // Stretched into another texture and into the back buffer, the image stays upright.
    GfxId copy = MakeTexture(*Device, 32, 32, {}, true);
    // Scaling 16 to 32 doubles the red band to 16 columns and 8 rows: (2, 2) is inside it and row
    // 28 comes from source row 14, which is blue.
    ASSERT_TRUE(Device->StretchCopy(surface, GfxSurface{copy, 0, 0}, false));
    EXPECT_TRUE(Near(Pixel(2, 2, GfxSurface{copy, 0, 0}), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(2, 28, GfxSurface{copy, 0, 0}), {0, 0, 255, 255}));
}

TEST_F(GLDevice, CubeAndVolumeTexturesSampleWithThreeCoordinates) {
    // Faces in the order +X, -X, +Y, -Y, +Z, -Z, each one colour.
    const uint8_t colors[6][4] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                  {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
    GfxTextureDesc desc;
    desc.Type = GfxTextureType::Cube;
    desc.Width = desc.Height = 1;
    GfxId cube = Device->CreateTexture(desc);
    ASSERT_NE(cube, 0u);
    for (uint32_t f = 0; f < 6; f++) ASSERT_TRUE(Device->UpdateTexture(cube, f, 0, colors[f], GfxPixels::RGBA8));
    // Faces are numbered 0 to 5; a seventh is refused.
    EXPECT_FALSE(Device->UpdateTexture(cube, 6, 0, colors[0], GfxPixels::RGBA8));
    // Screen vertices with a three-component texture coordinate.
    struct V {
        float x, y, z, rhw;
        uint32_t color;
        float s, t, r;
    };
    // Has to describe V exactly: 16 bytes of position, 4 of colour and 12 of texture coordinate.
    // The size flag makes set 0 three floats long instead of the usual two.
    const uint32_t fvf = FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1 | FvfTexCoordSize(0, 3);
    // Each axis direction stands at the index of the face it hits, so the loop can compare with
    // the colour at the same index.
    const float dirs[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    Device->SetRenderState(RS_ZENABLE, 0);
    Device->SetTexture(0, cube);
    Device->SetFVF(fvf);
    for (int f = 0; f < 6; f++) {
        const float* d = dirs[f];
        // All four corners carry the same direction, so the whole square samples one face.
        V v[4] = {{0, 0, 0.5f, 1, kWhite, d[0], d[1], d[2]}, {8, 0, 0.5f, 1, kWhite, d[0], d[1], d[2]},
                  {0, 8, 0.5f, 1, kWhite, d[0], d[1], d[2]}, {8, 8, 0.5f, 1, kWhite, d[0], d[1], d[2]}};
        Device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof(V));
        EXPECT_TRUE(Near(Pixel(4, 4), {colors[f][0], colors[f][1], colors[f][2], 255})) << "face " << f;
    }
    // A volume of two slices: r picks the slice.
    desc = GfxTextureDesc();
    desc.Type = GfxTextureType::Volume;
    desc.Width = desc.Height = 1;
    desc.Depth = 2;
    GfxId volume = Device->CreateTexture(desc);
    ASSERT_NE(volume, 0u);
    // One upload brings both slices one after the other: red, then blue.
    const uint8_t slices[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    ASSERT_TRUE(Device->UpdateTexture(volume, 0, 0, slices, GfxPixels::RGBA8));
    Device->SetTexture(0, volume);
    for (int k = 0; k < 2; k++) {
        // 0.25 and 0.75 are the centres of two slices, where filtering between slices has no
        // influence.
        float r = k ? 0.75f : 0.25f;
        V v[4] = {{0, 0, 0.5f, 1, kWhite, 0.5f, 0.5f, r}, {8, 0, 0.5f, 1, kWhite, 0.5f, 0.5f, r},
                  {0, 8, 0.5f, 1, kWhite, 0.5f, 0.5f, r}, {8, 8, 0.5f, 1, kWhite, 0.5f, 0.5f, r}};
        Device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof(V));
        EXPECT_TRUE(Near(Pixel(4, 4), k ? Rgba{0, 0, 255, 255} : Rgba{255, 0, 0, 255})) << "slice " << k;
    }
    // Back to a 2D texture on the same stage.
    GfxId flat = MakeTexture(*Device, 1, 1, {0, 255, 0, 255});
    // The stage last held a volume and before that a cube; the flat texture must replace them
    // although its type differs.
    Device->SetTexture(0, flat);
    ScreenRect(*Device, 0, 0, 8, 8, kWhite);
    EXPECT_TRUE(Near(Pixel(4, 4), {0, 255, 0, 255}));
}

TEST_F(GLDevice, CubeRenderTargetFacesAreSeparateSurfaces) {
    GfxTextureDesc desc;
    desc.Type = GfxTextureType::Cube;
    desc.Width = desc.Height = 8;
    desc.RenderTarget = true;
    GfxId cube = Device->CreateTexture(desc);
    ASSERT_NE(cube, 0u);
    const uint32_t colors[6] = {kRed, kGreen, kBlue, kWhite, 0xFFFFFF00, 0xFF00FFFF};
    for (uint32_t f = 0; f < 6; f++) {
        // All faces are cleared before the first is read, so a clear that hit the wrong face would
        // overwrite a colour checked later.
        Device->SetRenderTarget(GfxSurface{cube, f, 0}, kGfxNoDepth);
        Device->Clear(CLEAR_TARGET, colors[f], 1.0f, 0);
    }
    for (uint32_t f = 0; f < 6; f++) {
        Rgba p = Pixel(3, 3, GfxSurface{cube, f, 0});
        EXPECT_EQ(p.r, int((colors[f] >> 16) & 0xFF)) << f;
        EXPECT_EQ(p.b, int(colors[f] & 0xFF)) << f;
    }
}

TEST_F(GLDevice, PresentAppliesTheGammaRampAndLeavesTheBackBuffer) {
    Device->Clear(CLEAR_TARGET, 0xFF40C0FF, 1.0f, 0);  // (64, 192, 255)
    // Each channel gets a different curve, so channels mixed up in the ramp would show.
    GfxGammaRamp ramp;
    for (int i = 0; i < 256; i++) {
        ramp.Red[i] = uint16_t((255 - i) * 257);  // inverted
        ramp.Green[i] = uint16_t(56 * i);         // brightness 0: entry 56 i
        ramp.Blue[i] = uint16_t(i * 256);         // identity
    }
    Device->SetGammaRamp(ramp);
    Device->Present();
    uint8_t p[4];
    ASSERT_TRUE(Device->ReadFrontBuffer(5, 5, 1, 1, p));
    // Red 64 looks up 191 * 257 = 49087, whose high byte is 191; green 192 looks up 56 * 192 =
    // 10752, high byte 42.
    EXPECT_EQ(p[0], 191);
    EXPECT_EQ(p[1], 56 * 192 / 256);
    EXPECT_EQ(p[2], 255);
    // Tolerance 0: the ramp must not touch the back buffer at all.
    EXPECT_TRUE(Near(Pixel(5, 5), {64, 192, 255, 255}, 0));
    GfxGammaRamp back;
    Device->GetGammaRamp(back);
    EXPECT_EQ(back.Green[100], 5600);
}

TEST_F(GLDevice, ColourMasksHoldForDrawsButNotForClear) {
    Device->SetRenderState(RS_ZENABLE, 0);
    Device->Clear(CLEAR_TARGET, kBlack, 1.0f, 0);
    // Green and alpha writes are off, so the white square over black comes out as magenta.
    Device->SetRenderState(RS_COLORWRITEENABLE, COLORWRITE_RED | COLORWRITE_BLUE);
    ScreenRect(*Device, 0, 0, 8, 8, kWhite);
    EXPECT_TRUE(Near(Pixel(2, 2), {255, 0, 255, 0}, 0));
    // All three channels must take the new values, green included, although the mask still
    // excludes it.
    Device->Clear(CLEAR_TARGET, 0xFF102030, 1.0f, 0);
    EXPECT_TRUE(Near(Pixel(2, 2), {0x10, 0x20, 0x30, 0}, 0));
    // And the mask still holds after the clear.
    ScreenRect(*Device, 0, 0, 8, 8, kBlack);
    // Black overwrites red and blue, and the masked green keeps 0x20.
    EXPECT_TRUE(Near(Pixel(2, 2), {0, 0x20, 0, 0}, 0));
    // Depth writes off do not stop Clear from clearing depth.
    Device->SetRenderState(RS_COLORWRITEENABLE, 0xF);
    Device->SetRenderState(RS_ZENABLE, 1);
    Device->SetRenderState(RS_ZWRITEENABLE, 0);
    // The square at 0.5 is hidden only if this 0.2 really reached the depth buffer while depth
    // writes are off.
    Device->Clear(CLEAR_ZBUFFER, 0, 0.2f, 0);
    ScreenRect(*Device, 0, 0, 8, 8, kRed, 0.5f);
    EXPECT_EQ(Pixel(2, 2).r, 0);
}

TEST_F(GLDevice, BuffersIndexedDrawsAndOutOfRangeIndices) {
    Device->SetRenderState(RS_ZENABLE, 0);
    // Vertex buffers are sized in bytes, index buffers in 16-bit indices.
    GfxId vb = Device->CreateVertexBuffer(4 * sizeof(ScreenVertex));
    GfxId ib = Device->CreateIndexBuffer(6);
    ASSERT_NE(vb, 0u);
    ASSERT_NE(ib, 0u);
    auto* v = static_cast<ScreenVertex*>(Device->LockBuffer(vb));
    v[0] = {0, 0, 0.5f, 1, kGreen, 0, 0};
    v[1] = {16, 0, 0.5f, 1, kGreen, 1, 0};
    v[2] = {0, 16, 0.5f, 1, kGreen, 0, 1};
    v[3] = {16, 16, 0.5f, 1, kGreen, 1, 1};
    Device->UnlockBuffer(vb);
    auto* i = static_cast<uint16_t*>(Device->LockBuffer(ib));
    // The second triangle starts 2, 1, 3 rather than 1, 2, 3 so that both are clockwise and pass
    // the default culling.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    memcpy(i, indices, sizeof indices);
    Device->UnlockBuffer(ib);
    Device->SetFVF(kScreenFvf);
    Device->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
    Device->SetIndices(ib);
    Device->Clear(CLEAR_TARGET, kBlack, 1.0f, 0);
    Device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 0, 2);
    EXPECT_TRUE(Near(Pixel(12, 12), {0, 255, 0, 255}));
    // A base vertex that sends an index past the buffer drops the draw.
    Device->Clear(CLEAR_TARGET, kBlack, 1.0f, 0);
    // Base vertex 1 plus index 3 asks for vertex 4, while the buffer ends at vertex 3.
    Device->DrawIndexedPrimitive(PT_TRIANGLELIST, 1, 0, 4, 0, 2);
    EXPECT_TRUE(Near(Pixel(12, 12), {0, 0, 0, 255}));
    // More primitives than the buffers hold: dropped as well.
    Device->DrawPrimitive(PT_TRIANGLELIST, 0, 2);
    // Starting at index 3, two triangles need indices up to 8 of only 6. The list draw before it
    // needs six vertices of four.
    Device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 3, 2);
    EXPECT_TRUE(Near(Pixel(12, 12), {0, 0, 0, 255}));
    // The same four vertices are enough for two triangles as a strip, so the buffers are still
    // usable after the dropped draws.
    Device->DrawPrimitive(PT_TRIANGLESTRIP, 0, 2);
    EXPECT_TRUE(Near(Pixel(12, 12), {0, 255, 0, 255}));
    // From memory with indices.
    Device->Clear(CLEAR_TARGET, kBlack, 1.0f, 0);
    ScreenVertex mem[4] = {{20, 20, 0.5f, 1, kRed, 0, 0}, {30, 20, 0.5f, 1, kRed, 0, 0},
                           {20, 30, 0.5f, 1, kRed, 0, 0}, {30, 30, 0.5f, 1, kRed, 0, 0}};
    // Vertices and indices both come from memory here; the square lies at 20 to 30, apart from the
    // buffer's one at 0 to 16.
    Device->DrawIndexedPrimitiveUP(PT_TRIANGLELIST, 0, 4, 2, indices, mem, sizeof(ScreenVertex));
    EXPECT_TRUE(Near(Pixel(25, 25), {255, 0, 0, 255}));
    // Released ids do nothing.
    Device->ReleaseBuffer(vb);
    EXPECT_EQ(Device->LockBuffer(vb), nullptr);
    Device->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
    // Nothing is compared afterwards; the draw from a released buffer just has to return.
    Device->DrawPrimitive(PT_TRIANGLESTRIP, 0, 2);
}

TEST_F(GLDevice, SkinnedMeshVertexFormatReachesTheProgram) {
    // The 64-byte mesh vertex: blend indices pick a colour from a palette uniform.
    struct MeshVertex {
        float x, y, z, w[4];
        uint8_t idx[4];
        float nx, ny, nz;
        uint32_t color;
        float u0, v0, u1, v1;
    };
    // 12 bytes position, 16 weights, 4 indices, 12 normal, 4 colour and 16 for two texture
    // coordinates. The format code below describes this layout, so padding or a new field would
    // break the match.
    static_assert(sizeof(MeshVertex) == 64);
    // Five blend values, of which the last is not a float but the four index bytes.
    const uint32_t fvf = FVF_XYZB5 | FVF_LASTBETA_UBYTE4 | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX2;
    ASSERT_EQ(fvf, 0x125Eu);
    std::string log;
    GfxId program = Device->CreateProgram(
        "uniform vec4 Palette[4];\n"
        "void main() { eng_position(vec4(in_Position, 1.0)); eng_Diffuse = Palette[int(in_BlendIndices.y)] * in_BlendWeight.x; }",
        "void main() { eng_finish(eng_Diffuse); }", &log);
    ASSERT_NE(program, 0u) << log;
    EXPECT_TRUE(Device->HasProgramParameter(program, "Palette"));
    EXPECT_FALSE(Device->HasProgramParameter(program, "Missing"));
    const float palette[20] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 9, 9, 9, 9};
    // The palette has room for 4 * 4 = 16 floats; the four nines at the end are surplus and must
    // not be written.
    EXPECT_TRUE(Device->SetProgramFloats(program, "Palette", palette, 20));  // clamped to 16
    EXPECT_FALSE(Device->SetProgramFloats(program, "Missing", palette, 4));
    MeshVertex v[3] = {};
    const float pos[3][2] = {{-1, 1}, {1, 1}, {-1, -1}};
    for (int k = 0; k < 3; k++) {
        v[k].x = pos[k][0];
        v[k].y = pos[k][1];
        v[k].z = 0.5f;
        v[k].w[0] = 1.0f;
        // The program reads the second index, so entry 2 of the palette, (0, 0, 1, 1), is used and
        // multiplied by weight 1: blue.
        v[k].idx[1] = 2;
        // White would show up if the built-in stages drew the triangle instead of the program.
        v[k].color = kWhite;
    }
    Device->SetRenderState(RS_CULLMODE, CULL_NONE);
    Device->SetProgram(program);
    Device->SetFVF(fvf);
    Device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, kBlack, 1.0f, 0);
    Device->DrawPrimitiveUP(PT_TRIANGLELIST, 1, v, sizeof(MeshVertex));
    EXPECT_TRUE(Near(Pixel(4, 4), {0, 0, 255, 255}));
}

TEST_F(GLDevice, BrokenProgramReportsItsErrorAndDrawsGoOn) {
    std::string log;
    // The result is id 0, and the log has to name the stage that failed to compile.
    EXPECT_EQ(Device->CreateProgram("void main() { this is not glsl }", nullptr, &log), 0u);
    EXPECT_NE(log.find("vertex"), std::string::npos) << log;
    Device->SetProgram(12345);  // unknown: the built-in stages stay
    Device->Clear(CLEAR_TARGET, kBlack, 1.0f, 0);
    Device->SetRenderState(RS_ZENABLE, 0);
    ScreenRect(*Device, 0, 0, 8, 8, kRed);
    EXPECT_EQ(Pixel(2, 2).r, 255);
}

TEST_F(GLDevice, RepeatedStatesMakeNoGLCalls) {
    const GfxGLStats* stats = GLDeviceStats(Device.get());
    ASSERT_NE(stats, nullptr);
    Device->SetRenderState(RS_ALPHABLENDENABLE, 1);
    Device->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    Device->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    // States reach GL with the draw, so one draw has to come before the counter is read; otherwise
    // the first changes would be counted as repeats.
    ScreenRect(*Device, 0, 0, 8, 8, kRed);
    uint64_t before = stats->StateCalls;
    for (int i = 0; i < 3; i++) {
        Device->SetRenderState(RS_ALPHABLENDENABLE, 1);
        Device->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        Device->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
        ScreenRect(*Device, 0, 0, 8, 8, kRed);
    }
    EXPECT_EQ(stats->StateCalls, before);
    // One real change costs one call.
    Device->SetRenderState(RS_DESTBLEND, BLEND_ONE);
    ScreenRect(*Device, 0, 0, 8, 8, kRed);
    // The count grows by one in total, so the other states of this draw must not be sent again.
    EXPECT_EQ(stats->StateCalls, before + 1);
    // Setting a state and setting it back before the next draw costs nothing.
    Device->SetRenderState(RS_CULLMODE, CULL_NONE);
    // CULL_CCW is the default that was in effect, so at the draw nothing differs from what GL
    // already has.
    Device->SetRenderState(RS_CULLMODE, CULL_CCW);
    ScreenRect(*Device, 0, 0, 8, 8, kRed);
    EXPECT_EQ(stats->StateCalls, before + 1);
}

TEST_F(GLDevice, ResetKeepsResourcesAndRestoresDefaultStates) {
    // Created before the reset and sampled after it; green in the last check proves that its
    // contents survived.
    GfxId tex = MakeTexture(*Device, 1, 1, {0, 255, 0, 255});
    Device->SetRenderState(RS_ZENABLE, 0);
    Device->SetRenderState(RS_CULLMODE, CULL_NONE);
    // Copying the current parameters changes nothing but the size.
    GfxCreateParams params = Device->Params();
    params.Width = 32;
    params.Height = 48;
    ASSERT_TRUE(Device->Reset(params));
    EXPECT_EQ(Device->GetRenderState(RS_CULLMODE), uint32_t(CULL_CCW));
    EXPECT_EQ(Device->GetViewport().Height, 48u);
    // The reset brought the default states back, so depth test and lighting have to be switched
    // off again.
    Device->SetRenderState(RS_ZENABLE, 0);
    Device->SetRenderState(RS_LIGHTING, 0);
    Device->SetTexture(0, tex);
    Device->Clear(CLEAR_TARGET, kBlack, 1.0f, 0);
    // Uses the last eight rows of the new height 48, with white diffuse so that the texture's
    // colour comes through.
    ScreenRect(*Device, 0, 40, 32, 48, kWhite);
    EXPECT_TRUE(Near(Pixel(16, 44), {0, 255, 0, 255}));
}

TEST_F(GLDevice, TheRampPassRunsOnlyWhileTheRampChangesThePicture) {
    const GfxGLStats* stats = GLDeviceStats(Device.get());
    ASSERT_NE(stats, nullptr);
    GfxGammaRamp inverted;
    // Entry 0 becomes 65535 and entry 255 becomes 0; 192 gives 63 * 257, whose high byte is 63.
    for (int i = 0; i < 256; i++) inverted.Red[i] = inverted.Green[i] = inverted.Blue[i] = uint16_t((255 - i) * 257);
    struct Step {
        bool invert;
        uint8_t expected[3];
        // A running total: the third step goes back to the identity ramp and must leave it at 1.
        uint64_t passes;  // after the step
    };
    // (64, 192, 255) as drawn, inverted, and drawn again once the identity is back.
    const Step steps[] = {{false, {64, 192, 255}, 0}, {true, {191, 63, 0}, 1}, {false, {64, 192, 255}, 1}};
    for (const Step& s : steps) {
        Device->SetGammaRamp(s.invert ? inverted : GfxGammaRamp::Identity());
        Device->Clear(CLEAR_TARGET, 0xFF40C0FF, 1.0f, 0);
        Device->Present();
        uint8_t p[4];
        ASSERT_TRUE(Device->ReadFrontBuffer(5, 5, 1, 1, p));
        EXPECT_EQ(p[0], s.expected[0]) << s.invert;
        EXPECT_EQ(p[1], s.expected[1]) << s.invert;
        EXPECT_EQ(p[2], s.expected[2]) << s.invert;
        EXPECT_EQ(stats->PresentPasses, s.passes) << s.invert;
    }
    // Off-screen there is no window to copy to.
    EXPECT_EQ(stats->PresentBlits, 0u);
}

TEST_F(GLDevice, DepthOnlyClearsKeepTheStencil) {
    Device->SetRenderState(RS_ZENABLE, 0);
    Device->SetRenderState(RS_LIGHTING, 0);
    // Draws a full-height bar from x = 0 to x1 with the given stencil test and pass operation,
    // then switches the stencil off again so that the test stays limited to this one draw.
    auto stencilled = [&](uint32_t ref, uint32_t func, uint32_t pass, float x1, uint32_t color) {
        Device->SetRenderState(RS_STENCILENABLE, 1);
        Device->SetRenderState(RS_STENCILFUNC, func);
        Device->SetRenderState(RS_STENCILREF, ref);
        Device->SetRenderState(RS_STENCILPASS, pass);
        ScreenRect(*Device, 0, 0, x1, 64, color);
        Device->SetRenderState(RS_STENCILENABLE, 0);
    };
    // Cleared to 5 and not drawn into since: a depth clear leaves 5.
    Device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, kBlack, 1.0f, 5);
    Device->Clear(CLEAR_ZBUFFER, 0, 1.0f, 0);
    // Red appears only where the stencil still equals 5.
    stencilled(5, CMP_EQUAL, STENCILOP_KEEP, 64, kRed);
    EXPECT_TRUE(Near(Pixel(48, 8), {255, 0, 0, 255}));
    // 9 written into the left half by a draw: a depth clear leaves that too.
    stencilled(9, CMP_ALWAYS, STENCILOP_REPLACE, 32, kGreen);
    // Clears colour and depth but not stencil: the left half holds 9 and the right half 5.
    Device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, kBlack, 1.0f, 0);
    stencilled(9, CMP_EQUAL, STENCILOP_KEEP, 64, kBlue);
    EXPECT_TRUE(Near(Pixel(16, 8), {0, 0, 255, 255}));
    // Blue asked for 9; the right half holds 5 and stays black.
    EXPECT_TRUE(Near(Pixel(48, 8), {0, 0, 0, 255}));
    // The right half must still carry the 5 from the very first clear, after two depth clears and
    // the draws between them.
    stencilled(5, CMP_EQUAL, STENCILOP_KEEP, 64, kRed);
    EXPECT_TRUE(Near(Pixel(48, 8), {255, 0, 0, 255}));
}

TEST_F(GLDevice, VertexInputsFollowBuffersLayoutsAndReleases) {
    Device->SetRenderState(RS_ZENABLE, 0);
    Device->SetRenderState(RS_CULLMODE, CULL_NONE);
    // Two quads in one buffer (left half red, right half green), drawn by index from offsets.
    auto quads = [&](uint32_t left, uint32_t right) {
        GfxId vb = Device->CreateVertexBuffer(8 * sizeof(ScreenVertex));
        auto* v = static_cast<ScreenVertex*>(Device->LockBuffer(vb));
        const float xs[2][2] = {{0, 32}, {32, 64}};
        const uint32_t colors[2] = {left, right};
        for (int q = 0; q < 2; q++) {
            v[q * 4 + 0] = {xs[q][0], 0, 0.5f, 1, colors[q], 0, 0};
            v[q * 4 + 1] = {xs[q][1], 0, 0.5f, 1, colors[q], 0, 0};
            v[q * 4 + 2] = {xs[q][0], 64, 0.5f, 1, colors[q], 0, 0};
            v[q * 4 + 3] = {xs[q][1], 64, 0.5f, 1, colors[q], 0, 0};
        }
        Device->UnlockBuffer(vb);
        return vb;
    };
    // Builds the two triangles of one quad; first is added to every index, so 0 picks the left
    // quad and 4 the right one.
    auto indices = [&](uint16_t first) {
        GfxId ib = Device->CreateIndexBuffer(6);
        auto* i = static_cast<uint16_t*>(Device->LockBuffer(ib));
        const uint16_t strip[6] = {0, 1, 2, 1, 3, 2};
        for (int k = 0; k < 6; k++) i[k] = uint16_t(first + strip[k]);
        Device->UnlockBuffer(ib);
        return ib;
    };
    auto draw = [&](GfxId vb, uint32_t offset, GfxId ib) {
        Device->SetFVF(kScreenFvf);
        Device->SetStreamSource(0, vb, offset, sizeof(ScreenVertex));
        Device->SetIndices(ib);
        Device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 0, 2);
    };
    GfxId vb = quads(kRed, kGreen);
    GfxId ib = indices(0);
    Device->Clear(CLEAR_TARGET, kBlack, 1.0f, 0);
    draw(vb, 0, ib);
    // The same indices 0 to 3 now read the right quad, because the stream starts four vertices
    // further on.
    draw(vb, 4 * sizeof(ScreenVertex), ib);
    EXPECT_TRUE(Near(Pixel(16, 32), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(48, 32), {0, 255, 0, 255}));

    // Released buffers and new ones that may get their names: the new contents are drawn.
    Device->ReleaseBuffer(ib);
    GfxId ib2 = indices(4);
    // The old buffer is released before the new one is made, so GL may hand out the same name
    // again; a vertex setup remembered by name would then be stale.
    Device->ReleaseBuffer(vb);
    GfxId vb2 = quads(kBlue, kWhite);
    Device->Clear(CLEAR_TARGET, kBlack, 1.0f, 0);
    draw(vb2, 0, ib2);
    // Indices 4 to 7 reach the right quad only. Anything in the left half would mean that the old
    // indices were still in use.
    EXPECT_TRUE(Near(Pixel(16, 32), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(48, 32), {255, 255, 255, 255}));

    // A layout without colours after one with them: the colour input is white again.
    ColorVertex c[3] = {{-1, -1, 0.5f, kBlue, 0, 0}, {-1, 3, 0.5f, kBlue, 0, 0}, {3, -1, 0.5f, kBlue, 0, 0}};
    Device->SetFVF(kColorFvf);
    // One triangle reaching to 3 covers the whole viewport.
    Device->DrawPrimitiveUP(PT_TRIANGLELIST, 1, c, sizeof(ColorVertex));
    EXPECT_TRUE(Near(Pixel(16, 32), {0, 0, 255, 255}));
    float plain[9] = {-1, -1, 0.5f, -1, 3, 0.5f, 3, -1, 0.5f};
    Device->SetFVF(FVF_XYZ);
    // Twelve bytes per vertex, position only. With blue left over from the draw before, the pixel
    // would not turn white.
    Device->DrawPrimitiveUP(PT_TRIANGLELIST, 1, plain, 12);
    EXPECT_TRUE(Near(Pixel(16, 32), {255, 255, 255, 255}));
}

TEST_F(GLDevice, MultisampledBackBufferResolvesForReadsAndPresent) {
    GfxCreateParams params = Device->Params();
    // Four samples per pixel. The reset restores the default states, so lighting and depth test
    // are set again below.
    params.MultiSampleType = 4;
    ASSERT_TRUE(Device->Reset(params));
    Device->SetRenderState(RS_LIGHTING, 0);
    Device->SetRenderState(RS_ZENABLE, 0);
    Device->Clear(CLEAR_TARGET, kBlack, 1.0f, 0);
    ScreenRect(*Device, 0, 0, 16, 16, kRed);
    // Reading the back buffer has to combine the samples first; ReadFrontBuffer after Present
    // checks the other path.
    EXPECT_TRUE(Near(Pixel(8, 8), {255, 0, 0, 255}));
    Device->Present();
    uint8_t p[4];
    ASSERT_TRUE(Device->ReadFrontBuffer(8, 8, 1, 1, p));
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
}

TEST_F(GLDevice, FogBlendsTowardsTheFogColourWithDistance) {
    Device->SetRenderState(RS_ZENABLE, 0);
    Device->SetRenderState(RS_CULLMODE, CULL_NONE);
    // Projection with w = z: fog depth is the view distance.
    float proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 1, 0, 0, 0, 0};
    Device->SetTransform(GfxTransform::Projection, proj);
    Device->SetRenderState(RS_FOGENABLE, 1);
    Device->SetRenderState(RS_FOGTABLEMODE, FOG_LINEAR);
    Device->SetRenderState(RS_FOGCOLOR, kWhite);
    // States are 32-bit integers, so a float is passed as its bit pattern. A plain cast would send
    // the integer 4, which is not the bits of 4.0f.
    float start = 0, end = 4;
    uint32_t bits;
    memcpy(&bits, &start, 4);
    Device->SetRenderState(RS_FOGSTART, bits);
    memcpy(&bits, &end, 4);
    Device->SetRenderState(RS_FOGEND, bits);
    Device->Clear(CLEAR_TARGET, kBlack, 1.0f, 0);
    // z = 2: halfway, the quad covers the whole frame.
    ColorVertex v[4] = {{-4, 4, 2, kBlack, 0, 0}, {4, 4, 2, kBlack, 0, 0}, {-4, -4, 2, kBlack, 0, 0}, {4, -4, 2, kBlack, 0, 0}};
    // Dividing by w = 2 turns the corners at 4 into 2, well beyond the frame.
    Device->SetFVF(kColorFvf);
    Device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof v[0]);
    // Linear fog keeps (4 - 2) / (4 - 0) = 0.5 of the black vertex colour and adds half of the
    // white fog: about 128.
    EXPECT_TRUE(Near(Pixel(32, 32), {128, 128, 128, 0}, 3));
}

}  // namespace
