// The sky box and the sun on the recording back end: fades by command, the technique chosen by
// power, the sides' draw order, the scene-file keys, corona size and flare placement, and the
// occlusion pairs read one frame late.
#include <gtest/gtest.h>

#include <cmath>

#include "EnvRig.h"
#include "nodes/env/ColorBytes.h"
#include "nodes/env/TNode_SkyBox.h"
#include "nodes/env/TNode_Sun.h"
#include "render/Math.h"

namespace {

using namespace envtest;

// The tests change a node, let the rig advance time or draw, then read either the node's fields or
// the recorded device calls. Recorded state stands in for pixels, so a check can name the exact
// draw, sampler state or query it expects.
class SkySun : public EnvRig<CRecordingBackend> {
protected:
    // Dereferences the last device the back end made, so it can be used only once one exists.
    CRecordingDevice& Rec() { return *Backend.LastDevice; }
    // The log is emptied first, so later Find and Count calls see this frame alone. Use the
    // returned records before the next call, which clears the log again.
    std::vector<const GfxRecord*> RenderOnce() {
        Rec().ClearRecords();
        Scene.Render();
        return Rec().Find(GfxCall::Draw);
    }
};

// A command sent at the start of running, and the value after some seconds of running.
struct FadeCase {
    const char* Command;
    std::vector<const char*> Params;
    // Running time between the command and the check. Expected is the power at that moment, on a
    // node that began at 1.
    float Seconds;
    float Expected;
};

// Runs each case on a fresh sky and a fresh sun, as both must obey the same commands in the same
// way.
TEST_F(SkySun, CommandsFadePowerWhileRunningAndStopRestores) {
    // A fade is linear from the power at the command: setPower to 0.5 over 2 s gives 1 - 0.5 x 1/2
    // = 0.75 after one second, and vanish over 4 s gives 1 - 1/4 = 0.75. The ignored rows wait 2
    // s, so that a fade started by mistake would show.
    const FadeCase cases[] = {
        {"setPower", {"0.5", "2"}, 1.0f, 0.75f},  // half way
        {"setPower", {"0.5", "2"}, 2.0f, 0.5f},
        {"vanish", {"0"}, 0.5f, 0.5f},             // time 0: one per second, not at once
        {"VANISH", {"-3"}, 0.5f, 0.5f},
        {"vanish", {"4"}, 1.0f, 0.75f},
        {"setPower", {"0.5"}, 2.0f, 1.0f},         // too few parameters: ignored
        {"setPower", {"half", "2"}, 2.0f, 1.0f},   // not a number: ignored
        {"vanish", {}, 2.0f, 1.0f},
    };
    for (const char* type : {"SkyBox", "Sun"}) {
        for (const FadeCase& c : cases) {
            SCOPED_TRACE(std::string(type) + " " + c.Command + (c.Params.empty() ? "" : std::string(" ") + c.Params[0]));
            TNode* node = Scene.CreateNode(type);
            ASSERT_NE(node, nullptr);
            // The two types name their power field differently. Whatever is not a sky is taken for
            // a sun without a check, so a third type in the list above needs a branch of its own
            // here.
            auto power = [&] {
                if (auto* sky = dynamic_cast<TNode_SkyBox*>(node)) return sky->Power;
                return dynamic_cast<TNode_Sun*>(node)->SunPower;
            };
            Scene.StartRunning();
            Send(node, c.Command, c.Params);
            EXPECT_FLOAT_EQ(power(), 1.0f);  // the command itself moves nothing
            Run(c.Seconds);
            EXPECT_NEAR(power(), c.Expected, 1e-5f);
            // Stopping must bring back the power from before the run, even with a fade half done.
            Scene.StopRunning();
            EXPECT_FLOAT_EQ(power(), 1.0f);
            // Removed so that the next case does not run alongside nodes of earlier ones.
            Scene.DeleteNode(node);
        }
    }
}

// StartRunning is left out on purpose. In a running scene this fade would reach 0 after one
// second, so two seconds leave no doubt.
TEST_F(SkySun, EditingMovesNothing) {
    auto* sky = Add<TNode_SkyBox>("SkyBox");
    Send(sky, "vanish", {"1"});
    Run(2);
    EXPECT_FLOAT_EQ(sky->Power, 1.0f);
}

// The parameters are bytes and the field holds 0 to 1. Over 2 s red goes from 0 to 1 and green
// from 0.5 to 0, so after 1 s they stand at 0.5 and 0.25, while blue is already at its target.
TEST_F(SkySun, SunColourFadesPerChannelFromTheCurrentValue) {
    auto* sun = Add<TNode_Sun>("Sun");
    sun->SunColor = TColor{0, 0.5f, 1, 1};
    Scene.StartRunning();
    Send(sun, "setColor", {"255", "0", "255", "2"});
    Run(1);
    EXPECT_NEAR(sun->SunColor.r, 0.5f, 1e-5f);
    EXPECT_NEAR(sun->SunColor.g, 0.25f, 1e-5f);
    EXPECT_NEAR(sun->SunColor.b, 1.0f, 1e-5f);
    // The rejected command must also leave the running fade alone: red still reaches 1 at the end
    // of its second second.
    Send(sun, "setColor", {"0", "0", "0"});  // no time: ignored
    Run(1);
    EXPECT_NEAR(sun->SunColor.r, 1.0f, 1e-5f);
    Scene.StopRunning();
    EXPECT_FLOAT_EQ(sun->SunColor.r, 0.0f);
    EXPECT_FLOAT_EQ(sun->SunColor.g, 0.5f);
}

TEST_F(SkySun, SkyDrawsSidesInOrderAroundTheCameraWithTheTechniqueOfItsPower) {
    auto* sky = Add<TNode_SkyBox>("SkyBox");
    // An eye away from the origin gives the view a translation of (-3, -4, -5), so the zeros
    // checked below can only come from the sky's own view.
    Device.Transforms().SetView(MatrixLookAtLH({3, 4, 5}, {3, 4, 6}, {0, 1, 0}));
    // The two values sit on either side of the switch: exactly 1 draws opaque, anything just below
    // it must blend.
    for (float power : {1.0f, 0.999f}) {
        SCOPED_TRACE(power);
        sky->Power = power;
        auto draws = RenderOnce();
        ASSERT_EQ(draws.size(), 6u);
        // Each side has six vertices, so these starts are the sides 0, 1, 3, 2, 4, 5: the third
        // and fourth are drawn in the reverse of their place in the buffer.
        const uint32_t firsts[6] = {0, 6, 18, 12, 24, 30};
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(draws[k]->E, firsts[k]);
            EXPECT_EQ(draws[k]->B, 2u);
            // Without the depth test the sides cover each other by draw order alone, which is why
            // that order is checked.
            EXPECT_EQ(draws[k]->State->RenderStates[RS_ZENABLE], uint32_t(ZB_FALSE));
        }
        // The last write to sampler 0 before the first draw wins, so a clamp undone too early
        // would turn this false again. The clamp must be set within this frame, because the log
        // was cleared before it.
        bool clamped = false;
        for (const GfxRecord& r : Rec().Records) {
            if (r.Call == GfxCall::Draw) break;
            if (r.Call == GfxCall::SamplerState && r.A == 0 && r.B == SAMP_ADDRESSU) clamped = r.C == TADDRESS_CLAMP;
        }
        EXPECT_TRUE(clamped);
        // The box moved with the camera: no translation in the view it was drawn with.
        EXPECT_FLOAT_EQ(draws[0]->State->View[12], 0.0f);
        EXPECT_FLOAT_EQ(draws[0]->State->View[14], 0.0f);
        EXPECT_EQ(draws[0]->State->RenderStates[RS_ALPHABLENDENABLE], power == 1.0f ? 0u : 1u);
        EXPECT_STREQ(sky->Technique(), power == 1.0f ? "SkyBox" : "SkyBoxBlend");
    }
    // Afterwards the frame's view and addressing are back.
    EXPECT_FLOAT_EQ(Device.Transforms().GetView()._41, MatrixLookAtLH({3, 4, 5}, {3, 4, 6}, {0, 1, 0})._41);
    EXPECT_EQ(Device.GetSamplerState(0, SAMP_ADDRESSU), uint32_t(TADDRESS_WRAP));
}

TEST_F(SkySun, SkyVerticesSpanTheFlatBoxWithInwardNormals) {
    // Six sides of six vertices. Of the nine floats in a vertex the first three are the position
    // and the next three the normal; the last three are not looked at here.
    float v[36][9];
    TNode_SkyBox::FillVertices(v);
    for (int side = 0; side < 6; ++side) {
        Vec3 centre{0, 0, 0}, normal{v[side * 6][3], v[side * 6][4], v[side * 6][5]};
        // The plain average is the true centre although two triangles repeat two corners: the
        // repeated ones are opposite each other, so their extra weight cancels out.
        for (int i = 0; i < 6; ++i) centre += Vec3{v[side * 6 + i][0], v[side * 6 + i][1], v[side * 6 + i][2]} / 6.0f;
        if (side < 5) {
            EXPECT_LT(Vec3Dot(centre, normal), 0) << side;  // pointing back at the middle
        }
        // Every vertex is a corner of the box, so its x and y are at their extremes whichever side
        // it belongs to.
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(std::fabs(v[side * 6 + i][1]), 750.0f);
            EXPECT_EQ(std::fabs(v[side * 6 + i][0]), 1000.0f);
        }
    }
}

TEST_F(SkySun, SideKeysRoundTripAndFewerSidesLeaveTheRest) {
    auto* sky = Add<TNode_SkyBox>("SkyBox", "Sky");
    sky->SetSideTexture(TNode_SkyBox::Front, "f.jpg");
    sky->SetSideTexture(TNode_SkyBox::Down, "d.jpg");
    sky->Power = 0.5f;
    const std::string text = Scene.SaveSceneText();
    // Pins the saved text itself, line break included, which a round trip alone would not notice.
    EXPECT_NE(text.find("<Side val=\"f.jpg\">\n</Side>\n"), std::string::npos);
    // Empties the scene, so that the node found below can only come from the text.
    Scene.Clear();
    ASSERT_EQ(Scene.LoadSceneText(text.data(), text.size()), 0);
    auto* back = dynamic_cast<TNode_SkyBox*>(Scene.FindNode("Sky"));
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->Sides[TNode_SkyBox::Front].FileName, "f.jpg");
    // A side that was never set keeps its placeholder name through saving and loading.
    EXPECT_STREQ(back->Sides[TNode_SkyBox::Back].FileName, "Not Loaded");
    EXPECT_STREQ(back->Sides[TNode_SkyBox::Down].FileName, "d.jpg");
    EXPECT_FLOAT_EQ(back->Power, 0.5f);

    // Side keys carry no index and fill the sides in the order they appear, so two keys set sides
    // 0 and 1 and the other four keep their default.
    const char* two =
        "<Scene><SceneObjects><Node><Name val=\"Two\"/><Type val=\"SkyBox\"/><Properties>"
        "<Side val=\"a.jpg\"/><Side val=\"b.jpg\"/></Properties></Node></SceneObjects></Scene>";
    ASSERT_EQ(Scene.LoadSceneText(two, strlen(two)), 0);
    auto* partial = dynamic_cast<TNode_SkyBox*>(Scene.FindNode("Two"));
    ASSERT_NE(partial, nullptr);
    EXPECT_STREQ(partial->Sides[0].FileName, "a.jpg");
    EXPECT_STREQ(partial->Sides[1].FileName, "b.jpg");
    for (int k = 2; k < 6; ++k) EXPECT_STREQ(partial->Sides[k].FileName, "Not Loaded");
}

// The numbers differ from field to field, so keys that were swapped or shared would show. The
// rotation is checked through _23, which is sin 0.5 and not zero for a turn about x.
TEST_F(SkySun, SunKeysRoundTrip) {
    auto* sun = Add<TNode_Sun>("Sun", "Sol");
    sun->Rotation = MatrixRotationX(0.5f);
    sun->Position = {1, 2, 3};
    sun->SunColor = TColor{0.1f, 0.2f, 0.3f, 0.4f};
    sun->SunPower = 2;
    sun->SizeMax = 0.5f;
    sun->StoredG = 0.7f;
    const std::string text = Scene.SaveSceneText();
    Scene.Clear();
    ASSERT_EQ(Scene.LoadSceneText(text.data(), text.size()), 0);
    auto* back = dynamic_cast<TNode_Sun*>(Scene.FindNode("Sol"));
    ASSERT_NE(back, nullptr);
    EXPECT_NEAR(back->Rotation._23, MatrixRotationX(0.5f)._23, 1e-5f);
    EXPECT_FLOAT_EQ(back->Position.z, 3.0f);
    EXPECT_FLOAT_EQ(back->SunColor.b, 0.3f);
    EXPECT_FLOAT_EQ(back->SunColor.a, 0.4f);
    EXPECT_FLOAT_EQ(back->SunPower, 2.0f);
    EXPECT_FLOAT_EQ(back->SizeMax, 0.5f);
    EXPECT_FLOAT_EQ(back->StoredG, 0.7f);
}

TEST_F(SkySun, CoronaGrowsInsideTheFullSizeCone) {
    auto* sun = Add<TNode_Sun>("Sun");
    // The extra 0.75 shrinks linearly to nothing at 22 degrees and stays there: at 11 degrees it
    // is 0.75 x (1 - 11/22) = 0.375.
    EXPECT_FLOAT_EQ(sun->CoronaSize(0), 0.35f + 0.75f);
    EXPECT_FLOAT_EQ(sun->CoronaSize(11), 0.35f + 0.375f);
    EXPECT_FLOAT_EQ(sun->CoronaSize(22), 0.35f);
    EXPECT_FLOAT_EQ(sun->CoronaSize(30), 0.35f);
    // The directions are in view space with z pointing ahead, and the answer is in degrees from
    // that axis.
    EXPECT_NEAR(TNode_Sun::ViewAngleOf({0, 0, 5}), 0.0f, 1e-5f);
    EXPECT_NEAR(TNode_Sun::ViewAngleOf({1, 0, 1}), 45.0f, 1e-4f);
    EXPECT_NEAR(TNode_Sun::ViewAngleOf({0, 1, 0}), 90.0f, 1e-4f);  // sideways: no division by zero
    EXPECT_GT(TNode_Sun::ViewAngleOf({0, 1, -1}), 90.0f);          // behind
}

TEST_F(SkySun, FlaresLieOnTheLineThroughTheCentreAndCollapseThere) {
    Vec2 at[TNode_Sun::kFlareCount];
    // With the sun at the centre (0.5, 0.5) the offset is zero, so no flare's axis position can
    // move it.
    TNode_Sun::FlareCentres(0.5f, 0.5f, at);
    for (const Vec2& p : at) {
        EXPECT_FLOAT_EQ(p.x, 0.5f);
        EXPECT_FLOAT_EQ(p.y, 0.5f);
    }
    // Suns to both sides, above and below, and one with no x offset. For a sun at (0.8, 0.3), an
    // axis position of 1 would put its flare at (0.2, 0.7).
    for (Vec2 sun : {Vec2{0.8f, 0.3f}, Vec2{0.2f, 0.3f}, Vec2{0.2f, 0.9f}, Vec2{0.5f, 0.1f}}) {
        TNode_Sun::FlareCentres(sun.x, sun.y, at);
        for (int k = 0; k < TNode_Sun::kFlareCount; ++k) {
            // centre - axisPos x (sun - centre): on the far side of the centre for positive axisPos
            const float a = TNode_Sun::kFlares[k].AxisPos;
            EXPECT_NEAR(at[k].x, 0.5f - a * (sun.x - 0.5f), 1e-5f);
            EXPECT_NEAR(at[k].y, 0.5f - a * (sun.y - 0.5f), 1e-5f);
        }
    }
}

TEST_F(SkySun, SunOutsideTheConeDrawsAndMeasuresNothing) {
    auto* sun = Add<TNode_Sun>("Sun");
    Device.Transforms().SetView(MatrixLookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0}));
    // A turn of 90 degrees about x points the sun along the view axis, so whatever is taken off
    // the 90 is the angle away from it.
    sun->Rotation = MatrixRotationX(DegToRad(90 - 40));  // 40 degrees above the view axis
    EXPECT_TRUE(RenderOnce().empty());
    EXPECT_EQ(Rec().Count(GfxCall::BeginQuery), 0u);
    // The angle is still brought up to date in a frame that draws nothing.
    EXPECT_NEAR(sun->ViewAngle, 40.0f, 1e-3f);
    // At 30 degrees the sun is drawn again, so the cone's edge lies between 30 and 40. One draw is
    // the corona, the others are the flares.
    sun->Rotation = MatrixRotationX(DegToRad(90 - 30));
    EXPECT_EQ(RenderOnce().size(), 1u + TNode_Sun::kFlareCount);
}

TEST_F(SkySun, QueryPairsAlternateAndAreReadOneFrameLate) {
    auto* sun = Add<TNode_Sun>("Sun");
    // A power other than 1 shows that visibility scales the power and does not replace it.
    sun->SunPower = 0.8f;
    Device.Transforms().SetView(MatrixLookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0}));
    sun->Rotation = MatrixRotationX(DegToRad(90));  // straight ahead

    // First frame: pair 0 issued, pair 1 never was: full brightness.
    RenderOnce();
    auto begins = Rec().Find(GfxCall::BeginQuery);
    ASSERT_EQ(begins.size(), 2u);
    // Within a pair the first query counts all the pixels and the second the visible ones. The ids
    // are kept so that answers can be planted before the frame that reads them.
    const GfxId all0 = begins[0]->A, visible0 = begins[1]->A;
    EXPECT_FLOAT_EQ(sun->Intensity, 0.8f);
    Rec().QueryAnswers[all0] = 200;
    Rec().QueryAnswers[visible0] = 50;

    // Second frame issues pair 1 and reads pair 0.
    RenderOnce();
    begins = Rec().Find(GfxCall::BeginQuery);
    ASSERT_EQ(begins.size(), 2u);
    const GfxId all1 = begins[0]->A, visible1 = begins[1]->A;
    EXPECT_NE(all1, all0);
    // The visible share is 50 of 200, so the power of 0.8 comes down to 0.2.
    EXPECT_FLOAT_EQ(sun->Intensity, 0.8f * 0.25f);
    // The corona's alpha follows: 0.2 x 255.
    auto draws = Rec().Find(GfxCall::Draw);
    ASSERT_FALSE(draws.empty());
    // The corona is drawn before the flares, so it is the first draw; its colour has alpha in the
    // top byte.
    const uint32_t corona = reinterpret_cast<const ScreenQuadVertex*>(draws[0]->Vertices.data())->color;
    EXPECT_EQ(corona >> 24, uint32_t(0.8f * 0.25f * 255));

    // Third frame reads pair 1: no pixels at all counts as fully visible, never a division by 0.
    Rec().QueryAnswers[all1] = 0;
    Rec().QueryAnswers[visible1] = 0;
    RenderOnce();
    // There are only two pairs, so the third frame issues the first one again.
    EXPECT_EQ(Rec().Find(GfxCall::BeginQuery)[0]->A, all0);
    EXPECT_FLOAT_EQ(sun->Intensity, 0.8f);
    // More visible than all (a driver's rounding) stays at full.
    Rec().QueryAnswers[visible0] = 300;
    // The fourth frame reads pair 0, whose total is still 200 from above: 300 / 200 would be 1.5
    // and is held at 1.
    RenderOnce();
    EXPECT_FLOAT_EQ(sun->Intensity, 0.8f);
}

TEST_F(SkySun, BrightColoursSaturateInsteadOfWrapping) {
    // Each channel is clamped to 0..1, multiplied by 255 and cut to a whole number, the first
    // argument going into the top byte: 0.5 gives 127.5, stored as 7F.
    EXPECT_EQ(PackArgb(3.0f, 2.0f, 1.0f, 0.5f), 0xFFFFFF7Fu);
    // NaN must become 0 before the conversion, since turning it into an integer is undefined in
    // C++.
    EXPECT_EQ(PackArgb(-1.0f, NAN, 0.0f, 1.0f), 0x000000FFu);
    auto* sun = Add<TNode_Sun>("Sun");
    Device.Transforms().SetView(MatrixLookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0}));
    sun->Rotation = MatrixRotationX(DegToRad(90));
    // No query has an answer in this first frame, so the sun counts as fully visible and the whole
    // factor of 4 reaches the colour.
    sun->SunPower = 4;
    auto draws = RenderOnce();
    ASSERT_FALSE(draws.empty());
    const uint32_t corona = reinterpret_cast<const ScreenQuadVertex*>(draws[0]->Vertices.data())->color;
    EXPECT_EQ(corona >> 24, 255u);
    EXPECT_EQ(corona >> 16 & 0xFF, 255u);  // 230/255 x 4, clamped
    EXPECT_EQ(corona & 0xFF, 220u);        // 55/255 x 4 = 0.86
}

}  // namespace
