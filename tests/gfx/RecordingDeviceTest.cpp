// The recording back end, the state cache in front of both back ends, and vertex layouts.
#include <gtest/gtest.h>

#include "platform/gfx/RecordingDevice.h"
#include "platform/gfx/PresentPath.h"
#include "platform/gfx/VertexLayout.h"
#include "render/RenderDevice.h"

namespace {

// The loop makes nine calls: the first round applies three states and the next two rounds skip
// six. The two default-valued calls after the loop are skipped as well, which gives 3 applied and
// 8 skipped.
TEST(GfxStateCache, RepeatedValuesNeverReachTheBackEnd) {
    CRecordingDevice d;
    for (int i = 0; i < 3; i++) {
        d.SetRenderState(RS_ALPHABLENDENABLE, 1);
        d.SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
        d.SetSamplerState(2, SAMP_ADDRESSU, TADDRESS_CLAMP);
    }
    // A value equal to the default is skipped from the start.
    d.SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
    // The default coordinate index of a stage is its own number, so 1 changes nothing on stage 1.
    // The same value on stage 0 would be a real change and would reach the back end.
    d.SetTextureStageState(1, TSS_TEXCOORDINDEX, 1);
    EXPECT_EQ(d.Count(GfxCall::RenderState), 1u);
    EXPECT_EQ(d.Count(GfxCall::StageState), 1u);
    EXPECT_EQ(d.Count(GfxCall::SamplerState), 1u);
    EXPECT_EQ(d.StateStats().StatesApplied, 3u);
    EXPECT_EQ(d.StateStats().StatesSkipped, 8u);
    EXPECT_EQ(d.GetRenderState(RS_ALPHABLENDENABLE), 1u);
    // Out-of-range codes are ignored, not stored anywhere.
    d.SetRenderState(RS_COUNT + 5, 1);
    // The stage and sampler counts used as indices here are one past the last valid slot, the
    // nearest value that must be refused.
    d.SetTextureStageState(kGfxStages, TSS_COLOROP, 1);
    d.SetSamplerState(kGfxSamplers, SAMP_MINFILTER, 1);
    EXPECT_EQ(d.GetRenderState(RS_COUNT + 5), 0u);
    EXPECT_EQ(d.Count(GfxCall::RenderState), 1u);
    // Same texture and program twice: one call each.
    d.SetTexture(0, 0);
    // A fresh device already has texture 0, meaning none, on the stage, so even the first such
    // call is dropped as a repeat.
    EXPECT_EQ(d.Count(GfxCall::SetTexture), 0u);
}

// The cache compares the first call for each state with these values. If a default here differed
// from what the back end really starts with, a needed first call would be skipped and the two
// would drift apart.
TEST(GfxStateCache, DefaultsFollowTheFixedFunctionDevice) {
    CRecordingDevice d;
    EXPECT_EQ(d.GetRenderState(RS_CULLMODE), uint32_t(CULL_CCW));
    EXPECT_EQ(d.GetRenderState(RS_ZFUNC), uint32_t(CMP_LESSEQUAL));
    EXPECT_EQ(d.GetRenderState(RS_LIGHTING), 1u);
    EXPECT_EQ(d.GetRenderState(RS_COLORWRITEENABLE), 0xFu);
    EXPECT_EQ(d.GetRenderState(RS_TEXTUREFACTOR), 0xFFFFFFFFu);
    EXPECT_EQ(d.GetTextureStageState(0, TSS_COLOROP), uint32_t(TOP_MODULATE));
    // Only stage 0 starts enabled. Stages above it stay off until a colour operation is set.
    EXPECT_EQ(d.GetTextureStageState(1, TSS_COLOROP), uint32_t(TOP_DISABLE));
    EXPECT_EQ(d.GetTextureStageState(0, TSS_ALPHAOP), uint32_t(TOP_SELECTARG1));
    EXPECT_EQ(d.GetTextureStageState(3, TSS_TEXCOORDINDEX), 3u);
    EXPECT_EQ(d.GetSamplerState(0, SAMP_MINFILTER), uint32_t(TEXF_POINT));
    EXPECT_EQ(d.GetSamplerState(0, SAMP_ADDRESSV), uint32_t(TADDRESS_WRAP));
}

TEST(RecordingDevice, DrawsCarryTheirVerticesAndStates) {
    CRecordingDevice d;
    struct V {
        float x, y, z;
        uint32_t c;
    } v[3] = {{0, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 3}};
    d.SetFVF(FVF_XYZ | FVF_DIFFUSE);
    // Set before the draw because the record holds the states in force when the draw was made.
    d.SetRenderState(RS_TEXTUREFACTOR, 0x11223344);
    d.DrawPrimitiveUP(PT_TRIANGLELIST, 1, v, sizeof(V));
    const GfxRecord* draw = d.Last(GfxCall::DrawUP);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->C, 3u);
    // The record keeps the vertex data itself: three vertices of 16 bytes, 48 in all.
    ASSERT_EQ(draw->Vertices.size(), sizeof v);
    EXPECT_EQ(draw->State->RenderStates[RS_TEXTUREFACTOR], 0x11223344u);
    EXPECT_EQ(draw->State->Fvf, uint32_t(FVF_XYZ | FVF_DIFFUSE));

    // A buffer draw that would read past the buffer is dropped.
    GfxId vb = d.CreateVertexBuffer(3 * sizeof(V));
    d.SetStreamSource(0, vb, 0, sizeof(V));
    // The buffer holds vertices 0 to 2. Starting at 1, one triangle needs vertices 1 to 3;
    // starting at 0, two triangles need 0 to 5. Both run past the end, so neither is recorded.
    d.DrawPrimitive(PT_TRIANGLELIST, 1, 1);
    d.DrawPrimitive(PT_TRIANGLELIST, 0, 2);
    EXPECT_EQ(d.Count(GfxCall::Draw), 0u);
    d.DrawPrimitive(PT_TRIANGLELIST, 0, 1);
    EXPECT_EQ(d.Count(GfxCall::Draw), 1u);
    // Indices outside the vertex buffer drop an indexed draw.
    GfxId ib = d.CreateIndexBuffer(3);
    auto* idx = static_cast<uint16_t*>(d.LockBuffer(ib));
    idx[0] = 0;
    idx[1] = 1;
    // Index 3 is one past the last of the three vertices. One bad index is enough to drop the
    // whole draw.
    idx[2] = 3;
    d.UnlockBuffer(ib);
    d.SetIndices(ib);
    d.DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 3, 0, 1);
    EXPECT_EQ(d.Count(GfxCall::DrawIndexed), 0u);
    idx[2] = 2;
    d.DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 3, 0, 1);
    EXPECT_EQ(d.Count(GfxCall::DrawIndexed), 1u);
    // Released buffers are gone.
    d.ReleaseBuffer(vb);
    EXPECT_EQ(d.LockBuffer(vb), nullptr);
    // Stream 0 was last pointed at the released buffer, so this draw has no vertices to read and
    // the count stays at 1.
    d.DrawPrimitive(PT_TRIANGLELIST, 0, 1);
    EXPECT_EQ(d.Count(GfxCall::Draw), 1u);
}

TEST(RecordingDevice, QueriesTargetsAndProgramParameters) {
    CRecordingDevice d;
    // The recording device draws no pixels, so a finished query reports this preset number. A
    // query that was never begun and ended reports 0 instead.
    d.QueryAnswer = 77;
    GfxId q = d.CreateQuery();
    EXPECT_EQ(d.GetQueryResult(q), 0u);  // never issued
    d.BeginQuery(q);
    d.EndQuery(q);
    EXPECT_EQ(d.GetQueryResult(q), 77u);

    GfxTextureDesc desc;
    desc.Width = 32;
    desc.Height = 16;
    GfxId plain = d.CreateTexture(desc);
    desc.RenderTarget = true;
    GfxId rt = d.CreateTexture(desc);
    d.SetRenderTarget(GfxSurface{plain, 0, 0}, 0);  // not a render target: the back buffer
    EXPECT_EQ(d.GetRenderTarget().Texture, 0u);
    d.SetRenderTarget(GfxSurface{rt, 0, 0}, kGfxNoDepth);
    EXPECT_EQ(d.GetRenderTarget().Texture, rt);
    // Setting a target also resets the viewport to its size, here the 32 pixels of the texture's
    // width.
    EXPECT_EQ(d.GetViewport().Width, 32u);
    // Releasing the texture that is the current target puts the back buffer back, so no later draw
    // aims at a dead id.
    d.ReleaseTexture(rt);
    EXPECT_EQ(d.GetRenderTarget().Texture, 0u);

    GfxId p = d.CreateProgram("uniform vec4 Color; void main() {}", nullptr, nullptr);
    float c[4] = {1, 2, 3, 4};
    EXPECT_TRUE(d.SetProgramFloats(p, "Color", c, 4));
    // Names must match in full: a mere prefix of a declared uniform is refused. The refused call
    // leaves no record either, since the last one found below is still the one for the full name.
    EXPECT_FALSE(d.SetProgramFloats(p, "Colo", c, 4));
    const GfxRecord* r = d.Last(GfxCall::ProgramFloats);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Name, "Color");
    EXPECT_EQ(r->Floats.size(), 4u);
}

TEST(VertexLayout, TheEngineFormats) {
    struct Case {
        uint32_t fvf, stride;
        bool pretransformed;
        uint32_t mask;
    };
    // Strides are sums of the parts. For 0x152 that is position 12, normal 12, colour 4 and one
    // texture pair 8, making 36. A pretransformed position has a fourth float, so 0x44 is 16 + 4 =
    // 20 against 16 for 0x42. The last case widens its texture set to three floats: 12 + 12 = 24.
    const Case cases[] = {
        {0x152, 36, false, 1 << ATTR_POSITION | 1 << ATTR_NORMAL | 1 << ATTR_DIFFUSE | 1 << ATTR_TEX0},
        {0x252, 44, false, 1 << ATTR_POSITION | 1 << ATTR_NORMAL | 1 << ATTR_DIFFUSE | 1 << ATTR_TEX0 | 1 << ATTR_TEX1},
        {0x125E, 64, false,
         1 << ATTR_POSITION | 1 << ATTR_BLENDWEIGHT | 1 << ATTR_BLENDINDICES | 1 << ATTR_NORMAL | 1 << ATTR_DIFFUSE |
             1 << ATTR_TEX0 | 1 << ATTR_TEX1},
        {0x144, 28, true, 1 << ATTR_POSITION | 1 << ATTR_DIFFUSE | 1 << ATTR_TEX0},
        {0x42, 16, false, 1 << ATTR_POSITION | 1 << ATTR_DIFFUSE},
        {0x44, 20, true, 1 << ATTR_POSITION | 1 << ATTR_DIFFUSE},
        {FVF_XYZB1 | FVF_NORMAL, 28, false, 1 << ATTR_POSITION | 1 << ATTR_BLENDWEIGHT | 1 << ATTR_NORMAL},
        {FVF_XYZ | FVF_TEX1 | FvfTexCoordSize(0, 3), 24, false, 1 << ATTR_POSITION | 1 << ATTR_TEX0},
    };
    for (const Case& c : cases) {
        GfxVertexLayout l;
        ASSERT_TRUE(LayoutFromFVF(c.fvf, l)) << std::hex << c.fvf;
        EXPECT_EQ(l.Stride, c.stride) << std::hex << c.fvf;
        EXPECT_EQ(l.Pretransformed, c.pretransformed) << std::hex << c.fvf;
        EXPECT_EQ(l.LocationMask, c.mask) << std::hex << c.fvf;
    }
    // The skinned vertex: four weights at 12, byte indices at 28, normal at 32, colour at 44.
    GfxVertexLayout l;
    LayoutFromFVF(0x125E, l);
    // Looks an attribute up by location, since its place in the array is not part of the contract.
    // A missing one comes back with offset 0, which fails the checks below because they all expect
    // a later offset.
    auto at = [&](uint8_t location) {
        for (uint32_t i = 0; i < l.Count; i++)
            if (l.Attributes[i].Location == location) return l.Attributes[i];
        return GfxAttribute{0xFF, 0, 0};
    };
    EXPECT_EQ(at(ATTR_BLENDWEIGHT).Offset, 12);
    EXPECT_EQ(at(ATTR_BLENDWEIGHT).Type, DECLTYPE_FLOAT4);
    EXPECT_EQ(at(ATTR_BLENDINDICES).Offset, 28);
    EXPECT_EQ(at(ATTR_BLENDINDICES).Type, DECLTYPE_UBYTE4);
    EXPECT_EQ(at(ATTR_NORMAL).Offset, 32);
    EXPECT_EQ(at(ATTR_DIFFUSE).Offset, 44);
    EXPECT_EQ(at(ATTR_TEX1).Offset, 56);
    // No position, or more texture sets than there can be: refused.
    EXPECT_FALSE(LayoutFromFVF(FVF_DIFFUSE, l));
    // These bits hold the number of texture sets, as 0x100 for one and 0x200 for two, so this asks
    // for fifteen.
    EXPECT_FALSE(LayoutFromFVF(FVF_XYZ | 0xF00, l));
    EXPECT_EQ(FvfStride(0), 0u);
}

TEST(VertexLayout, DeclarationsUseStreamZeroAndKnownUsages) {
    GfxVertexElement e[4];
    e[0].Offset = 0;
    e[0].Type = DECLTYPE_FLOAT4;
    e[0].Usage = DECLUSAGE_POSITIONT;
    e[1].Offset = 16;
    e[1].Type = DECLTYPE_D3DCOLOR;
    e[1].Usage = DECLUSAGE_COLOR;
    e[2].Stream = 1;  // other streams are not read
    e[2].Type = DECLTYPE_FLOAT2;
    e[2].Usage = DECLUSAGE_TEXCOORD;
    e[3].Stream = 0xFF;  // end marker
    GfxVertexLayout l;
    ASSERT_TRUE(LayoutFromElements(e, 4, l));
    // The transformed position usage sets the same flag as the four-float position of a vertex
    // format code.
    EXPECT_TRUE(l.Pretransformed);
    EXPECT_EQ(l.Count, 2u);
    // Four floats and a packed colour: 16 + 4 = 20. The stream 1 element adds neither to the
    // stride nor to the count.
    EXPECT_EQ(l.Stride, 20u);
    GfxVertexElement bad;
    // An unknown type has no known size, so the whole declaration is refused rather than the one
    // element skipped.
    bad.Type = 99;
    EXPECT_FALSE(LayoutFromElements(&bad, 1, l));
}

}  // namespace

namespace {

// The path is chosen anew at each present from the ramp set at that moment, so the three presents
// give three answers in call order.
TEST(PresentPath, IdentityRampSkipsThePassAnyOtherRunsIt) {
    CRecordingDevice d;
    d.Present();
    GfxGammaRamp ramp = GfxGammaRamp::Identity();
    // Low bytes never reach an 8-bit screen: still the identity.
    ramp.Green[200] = uint16_t(200 * 256 + 255);
    d.SetGammaRamp(ramp);
    d.Present();
    // The identity has 255 in the high byte here, so 254 is a difference the screen can show, and
    // that alone brings in the ramp pass.
    ramp.Blue[255] = 254 * 256;  // one level of one channel
    d.SetGammaRamp(ramp);
    d.Present();
    std::vector<uint32_t> paths;
    for (const GfxRecord& r : d.Records)
        if (r.Call == GfxCall::Present) paths.push_back(r.A);
    const std::vector<uint32_t> expected = {uint32_t(GfxPresentPath::Keep), uint32_t(GfxPresentPath::Keep),
                                            uint32_t(GfxPresentPath::RampToFront)};
    EXPECT_EQ(paths, expected);
}

TEST(PresentPath, BrightnessSettingsAndWindows) {
    struct Case {
        int32_t brightness;
        bool window;
        GfxPresentPath path;
    };
    // Brightness 100 is the neutral setting and gives the identity ramp. A window still needs a
    // copy then, while full screen needs none. With any other brightness listed the ramp pass
    // runs, and the window flag only decides where it draws.
    const Case cases[] = {
        {100, false, GfxPresentPath::Keep},        {100, true, GfxPresentPath::Blit},
        {99, false, GfxPresentPath::RampToFront},  {150, true, GfxPresentPath::RampToWindow},
        {0, true, GfxPresentPath::RampToWindow},   {200, false, GfxPresentPath::RampToFront},
    };
    for (const Case& c : cases) {
        GfxGammaRamp ramp;
        CRenderDevice::BrightnessRamp(c.brightness, ramp);
        EXPECT_EQ(ChoosePresentPath(ramp, c.window), c.path) << c.brightness << " " << c.window;
    }
}

}  // namespace
