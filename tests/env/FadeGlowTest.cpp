// The fade and the glow on the recording back end: fade commands and timing, its two passes,
// and the glow's chain entry: registered once however many nodes, values from the scene file and
// on activation, on while any Glow node wants it.
#include <gtest/gtest.h>

#include "EnvRig.h"
#include "nodes/env/TNode_Fade.h"
#include "nodes/env/TNode_PostEff_Glow.h"

namespace {

using namespace envtest;

// Drives the fade and glow nodes through scene commands, updates and start/stop, then checks what
// they leave behind: the fade's opacity, the recorded draw calls, and the chain entry the glow
// nodes share. Glow tests look that entry up afresh by name in the post-processing chain, so they
// see what the chain would run with and not just the node's own fields. Running and editing behave
// differently for both nodes, so most tests switch between them with StartRunning and StopRunning.
class FadeGlow : public EnvRig<CRecordingBackend> {
protected:
    CRecordingDevice& Rec() { return *Backend.LastDevice; }
    // Gives -1 when the entry or the parameter is missing. The expected values are all positive,
    // so a failed lookup cannot pass as a match.
    float Param(const char* name) {
        TPostEntry* e = Post.FindEntry("Glow");
        if (!e) return -1;
        for (const TPostParam& p : e->Params)
            if (strcmp(p.Name, name) == 0) return p.Value;
        return -1;
    }
    // False both for an entry that is switched off and for one that does not exist.
    bool GlowOn() {
        TPostEntry* e = Post.FindEntry("Glow");
        return e && e->Enabled;
    }
};

struct FadeCase {
    const char* Command;
    const char* Time;
    // Opacity written just before the command is sent; the vanish cases need 1 here to have
    // something to fade.
    float Start;
    float Seconds;
    float Expected;
};

TEST_F(FadeGlow, FadeCommandsRunTheOpacityWhileRunning) {
    const FadeCase cases[] = {
        {"appear", "2", 0, 1, 0.5f},     {"appear", "2", 0, 3, 1.0f},  // clamped at 1
        {"appear", "0", 0, 0.01f, 1.0f},  // below 0.01: done in 0.01 s
        {"Appear", "-5", 0, 0.01f, 1.0f}, {"vanish", "4", 1, 1, 0.75f},
        {"vanish", "1", 1, 2, 0.0f},     {"appear", "soon", 0, 1, 0.0f},  // not a number: ignored
    };
    auto* fade = Add<TNode_Fade>("Fade");
    for (const FadeCase& c : cases) {
        SCOPED_TRACE(std::string(c.Command) + " " + c.Time);
        Scene.StartRunning();
        EXPECT_EQ(fade->Opacity, 0.0f);
        // Set after StartRunning, because a run begins at opacity 0. For example, "vanish" over 4
        // s from 1 loses 0.25 in one second and ends at 0.75.
        fade->Opacity = c.Start;
        Send(fade, c.Command, {c.Time});
        // The step shrinks to the case's own length when that is under 0.25 s, so the 0.01 s cases
        // advance by exactly 0.01 s.
        Run(c.Seconds, c.Seconds < 0.25f ? c.Seconds : 0.25f);
        EXPECT_NEAR(fade->Opacity, c.Expected, 1e-4f);
        Scene.StopRunning();
        EXPECT_EQ(fade->Opacity, 0.0f);  // a fade left opaque is cleared
    }
    Scene.Update(0.1f);
    EXPECT_EQ(fade->Opacity, 1.0f);  // editing: full strength preview
}

TEST_F(FadeGlow, FadeDarkensThenAddsItsColour) {
    auto* fade = Add<TNode_Fade>("Fade");
    fade->R = 1;
    fade->G = 0.5f;
    fade->B = 0;
    Scene.Update(0);
    // The records are cleared only once, so the later count of two draws also relies on the two
    // renders before it having drawn nothing.
    Rec().ClearRecords();
    Scene.Render();
    EXPECT_TRUE(Rec().Find(GfxCall::Draw).empty());  // editing and not selected
    Scene.StartRunning();
    fade->Opacity = 0;
    Scene.Render();
    EXPECT_TRUE(Rec().Find(GfxCall::Draw).empty());  // nothing to fade
    fade->Opacity = 0.5f;
    Scene.Render();
    auto draws = Rec().Find(GfxCall::Draw);
    ASSERT_EQ(draws.size(), 2u);
    auto colour = [](const GfxRecord* d) { return reinterpret_cast<const ScreenQuadVertex*>(d->Vertices.data())->color; };
    EXPECT_EQ(draws[0]->State->RenderStates[RS_SRCBLEND], uint32_t(BLEND_ZERO));
    EXPECT_EQ(draws[0]->State->RenderStates[RS_DESTBLEND], uint32_t(BLEND_INVSRCALPHA));
    // Opacity 0.5 gives alpha 127.5, cut to 0x7F. With these blend factors the first pass only
    // scales the frame by 1 - 127/255, about half; its white is never added.
    EXPECT_EQ(colour(draws[0]), 0x7FFFFFFFu);
    EXPECT_EQ(draws[1]->State->RenderStates[RS_SRCBLEND], uint32_t(BLEND_SRCALPHA));
    EXPECT_EQ(draws[1]->State->RenderStates[RS_DESTBLEND], uint32_t(BLEND_ONE));
    // The second pass adds the colour times the same alpha, so both passes together mix the frame
    // towards the fade's colour.
    EXPECT_EQ(colour(draws[1]), 0x7FFF7F00u);
    EXPECT_EQ(draws[1]->State->RenderStates[RS_ZENABLE], uint32_t(ZB_FALSE));
    // The frame's states are back.
    EXPECT_EQ(Device.GetRenderState(RS_DESTBLEND), uint32_t(BLEND_ONE));
    EXPECT_EQ(Device.GetRenderState(RS_ALPHABLENDENABLE), 0u);
}

TEST_F(FadeGlow, GlowRegistersOneEntryWithThreeParameters) {
    Add<TNode_PostEff_Glow>("Glow", "A");
    Add<TNode_PostEff_Glow>("Glow", "B");
    ASSERT_EQ(Post.EntryCount(), 1);
    const TPostEntry& e = Post.Entries[0];
    EXPECT_STREQ(e.Name, "Glow");
    ASSERT_EQ(e.Techniques.size(), 1u);
    EXPECT_STREQ(e.Techniques[0].data(), "Glow");
    ASSERT_EQ(e.Params.size(), 3u);
    EXPECT_STREQ(e.Params[0].Name, "fLuminance");
    EXPECT_FLOAT_EQ(e.Params[0].Value, 0.08f);
    // The order is luminance, white cutoff, power; the next test finds the last two by name.
    EXPECT_FLOAT_EQ(e.Params[1].Value, 0.9f);
    EXPECT_FLOAT_EQ(e.Params[2].Value, 1.0f);
    EXPECT_TRUE(e.Enabled);
}

TEST_F(FadeGlow, LoadedAndActivatedValuesReachTheChain) {
    const char* text =
        "<Scene><SceneObjects><Node><Name val=\"G\"/><Type val=\"Glow\"/><Properties>"
        "<ActiveOnStartUp val=\"1\"/><Luminance val=\"0.2\"/><WhiteCutoff val=\"0.5\"/><power val=\"0.3\"/>"
        "</Properties></Node></SceneObjects></Scene>";
    ASSERT_EQ(Scene.LoadSceneText(text, strlen(text)), 0);
    EXPECT_FLOAT_EQ(Param("fLuminance"), 0.2f);
    EXPECT_FLOAT_EQ(Param("fWhiteCutoff"), 0.5f);
    EXPECT_FLOAT_EQ(Param("fPower"), 0.3f);

    auto* glow = dynamic_cast<TNode_PostEff_Glow*>(Scene.FindNode("G"));
    ASSERT_NE(glow, nullptr);
    // Writing the field changes the node alone; the chain still holds 0.3 until the start
    // activates the node, which ActiveOnStartUp in the scene text asks for.
    glow->Power = 0.7f;
    Scene.StartRunning();  // activation hands the values over
    EXPECT_FLOAT_EQ(Param("fPower"), 0.7f);

    // Keys round trip through the property table.
    const std::string saved = Scene.SaveSceneText();
    EXPECT_NE(saved.find("<WhiteCutoff val=\"0.500000\">"), std::string::npos);
    EXPECT_NE(saved.find("<power val=\"0.700000\">"), std::string::npos);
}

TEST_F(FadeGlow, EntryStaysOnWhileAnyGlowWantsIt) {
    auto* a = Add<TNode_PostEff_Glow>("Glow", "A");
    auto* b = Add<TNode_PostEff_Glow>("Glow", "B");
    Scene.StartRunning();
    EXPECT_TRUE(GlowOn());
    Send(a, "Deactivate", {});
    EXPECT_TRUE(GlowOn());  // B still wants it
    Send(b, "Deactivate", {});
    EXPECT_FALSE(GlowOn());
    Send(a, "Activate", {});
    EXPECT_TRUE(GlowOn());
    Scene.StopRunning();
    EXPECT_FALSE(GlowOn());
    // Starting again brings back both nodes, including B, which was deactivated by command in the
    // previous run.
    Scene.StartRunning();
    EXPECT_TRUE(GlowOn());
    // B alone now holds the entry on; the pointer to A must not be used after this.
    Scene.DeleteNode(a);
    EXPECT_TRUE(GlowOn());
    // The flag counts at the start of a run, hence the stop and start before the check.
    b->ActiveOnStartUp = false;
    Scene.StopRunning();
    Scene.StartRunning();
    EXPECT_FALSE(GlowOn());
    Scene.Clear();  // releases while the scene tears down
    EXPECT_FALSE(GlowOn());
}

}  // namespace
