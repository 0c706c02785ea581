// The music and sound nodes' panels and the speaker marker, without a display or sound device.
#include <gtest/gtest.h>

#include <string>

#include "PanelRig.h"
#include "mesh/CMeshManager.h"
#include "platform/Clock.h"
#include "render/Math.h"
#include "sound/SoundFileChoice.h"
#include "sound/TNode_Music.h"
#include "sound/TNode_Sound.h"

namespace {

// Adds to the rig a clock the test moves by hand and a GUI that reads the rig's input layer, so
// whole mouse clicks can be played as well as single widget events.
class SoundPanels : public paneltest::PanelRig {
protected:
    void SetUp() override {
        PanelRig::SetUp();
        // The clock source captures this fixture, so TearDown has to replace it before the fixture
        // goes away.
        SetClockSource([this] { return Now; });
        Gui.SetInput(&Input);
    }
    void TearDown() override {
        // The GUI lets go of the input layer before the base TearDown releases it.
        Gui.SetInput(nullptr);
        SetClockSource({});
        PanelRig::TearDown();
    }
    // A real mouse click on the widget, through the input layer and two GUI frames; the nodes'
    // panel events of the first frame are handed to `node`.
    void ClickOnScreen(const char* name, TNode* node = nullptr) {
        Base_Widget* w = Gui.Find(name);
        ASSERT_NE(w, nullptr) << name;
        TGuiRect r = w->GetAbsoluteRect();
        const float x = r.x + r.width / 2, y = r.y + r.height / 2;
        // The first pass presses and the second releases, both at the widget's centre. The
        // widget's panel must be showing, since the click is aimed by position and not by name.
        // The node is asked after both updates, so it sees its event whichever of them makes it.
        for (bool down : {true, false}) {
            TWindowEvent e;
            e.Type = down ? WindowEventType::MouseDown : WindowEventType::MouseUp;
            e.Button = 0;
            Input.HandleEvent(e);
            Input.ReadKeyboard();
            Input.ReadMouse();
            Gui.Update(x, y, true);
            if (node) node->OnPanelEvent();
            // One click moves the clock on by 2000, which keeps clicks that follow each other
            // apart in time.
            Now += 1000;
        }
    }
    uint32_t Now = 1000;
};

TEST_F(SoundPanels, SoundPanelTogglesSlidesAndTakesDistancesOnlyAsWholeNumbers) {
    auto* s = Create<TNode_Sound>("Sound");
    s->DistToFall = 10.00049f;
    s->ShowPanel(true);
    EXPECT_EQ(Gui.GetValue("IDDSND_3D"), 1);
    // Only DistToFall was set above, so this is the node's default Distance, written with three
    // decimals.
    EXPECT_STREQ(Gui.GetText("IDDSND_Dist"), "30.000");
    s->ApplyPanel();
    EXPECT_EQ(s->DistToFall, 10.00049f);  // shown as 10.000, not read back rounded
    EXPECT_STREQ(Gui.GetText("IDDSND_SFX"), "Load");

    // Click only queues the event; the node acts on it in OnPanelEvent, so each click is followed
    // by that call before the next one is made.
    Click("IDDSND_3D");
    s->OnPanelEvent();
    Click("IDDSND_Looped");
    s->OnPanelEvent();
    EXPECT_FALSE(s->Is3D);
    EXPECT_TRUE(s->Looped);
    EXPECT_EQ(Gui.GetValue("IDDSND_Looped"), 1);
    Slide("IDDSND_Volume", 40);
    s->OnPanelEvent();
    EXPECT_FLOAT_EQ(s->Volume, 0.4f);

    // The cases run in order on one node, so a refused text is expected to leave the value of the
    // last accepted one: "-" keeps 50, and everything after "12.5" keeps 12.5. The entire text has
    // to be a number, so "8x" is not read as 8, and "nan" is refused too.
    const struct {
        const char* text;
        float distance;
    } cases[] = {{"50", 50}, {"-", 50}, {"12.5", 12.5f}, {"1e", 12.5f}, {"", 12.5f}, {"nan", 12.5f}, {"8x", 12.5f}};
    for (const auto& c : cases) {
        Type("IDDSND_Dist", c.text);
        Type("IDDSND_FallDist", c.text);
        s->ApplyPanel();
        EXPECT_FLOAT_EQ(s->Distance, c.distance) << c.text;
        EXPECT_FLOAT_EQ(s->DistToFall, c.distance) << c.text;
    }
}

TEST_F(SoundPanels, FileButtonsChooseFromTheSoundFolderAndShowTheName) {
    Gui.Show("IDD_NODEED", true);
    Gui.Show("IDD_Sound", true);
    auto* s = Create<TNode_Sound>("Sound");
    s->ShowPanel(true);
    ClickOnScreen("IDDSND_SFX", s);
    ASSERT_EQ(Gui.GetModal(), GuiManager::kFileModal);
    EXPECT_STREQ(Gui.GetText("IDD_DFW_FOLDER"), "Data/Sound/");
    Gui.SetText("IDD_DFW_NAME", "Bell.wav");
    // No node is passed here: the dialog's OK alone must carry the chosen path to SoundFile and
    // the name to the button.
    ClickOnScreen("IDD_DFW_OK");
    EXPECT_EQ(Gui.GetModal(), GuiManager::kNoModal);
    EXPECT_STREQ(s->SoundFile, "Data/Sound/Bell.wav");
    EXPECT_STREQ(Gui.GetText("IDDSND_SFX"), "Bell.wav");

    auto* m = Create<TNode_Music>("Music");
    m->Volume = 0.5f;
    // Of the two panels only the music one is left showing, so the clicks below cannot land on the
    // sound panel.
    Gui.Show("IDD_Sound", false);
    Gui.Show("IDD_Music", true);
    m->ShowPanel(true);
    EXPECT_EQ(Gui.GetValue("IDDMSC_Volume"), 50);
    ClickOnScreen("IDDMSC_Loop", m);
    Gui.SetText("IDD_DFW_NAME", "Loop.ogg");
    ClickOnScreen("IDD_DFW_OK");
    EXPECT_STREQ(m->LoopFile, "Data/Sound/Loop.ogg");
    EXPECT_STREQ(m->StartFile, "");
    EXPECT_STREQ(Gui.GetText("IDDMSC_Loop"), "Loop.ogg");
    EXPECT_STREQ(Gui.GetText("IDDMSC_Start"), "Load");
    // Cancel changes nothing.
    ClickOnScreen("IDDMSC_Start", m);
    ClickOnScreen("IDD_DFW_CANCEL");
    EXPECT_STREQ(m->StartFile, "");
    Slide("IDDMSC_Volume", 80);
    m->OnPanelEvent();
    EXPECT_FLOAT_EQ(m->Volume, 0.8f);
}

TEST(SoundFileChoice, APathTooLongForTheFieldIsRefusedNotCut) {
    EXPECT_EQ(SoundFilePath("Data/Sound/", "a.ogg", 128), "Data/Sound/a.ogg");
    const std::string name(117, 'n');  // 11 + 117 = 128 characters: no room for the terminator
    EXPECT_EQ(SoundFilePath("Data/Sound/", name, 128), "");
    // One character less gives 11 + 116 = 127, which with the terminator fills the 128 exactly.
    EXPECT_EQ(SoundFilePath("Data/Sound/", name.substr(1), 128).size(), 127u);
    EXPECT_EQ(SoundButtonText("Data\\Sound\\Japan.ogg"), "Japan.ogg");
    EXPECT_EQ(SoundButtonText(""), "Load");
}

TEST_F(SoundPanels, SpeakerMarkerIsSizedTurnedAndPlacedFromTheNode) {
    CMeshManager meshes;
    // The rig's services are copied and extended, so the node still finds the GUI and the input
    // layer beside the mesh manager.
    TSceneServices s = Scene.Services();
    s.Meshes = &meshes;
    Scene.SetServices(s);
    auto* n = Create<TNode_Sound>("Sound");
    n->ScaleXYZ = {3, 3, 3};
    n->Position = {1, 2, 3};
    n->Dirty = 2;
    n->Update(0);
    n->Update(0);
    if (meshes.Count() == 0 || !meshes.Entries[0].Loaded) GTEST_SKIP() << "no speaker mesh";
    // A scale of 3 gives a height of 3, so the marker is one unit high before the node's scale is
    // applied.
    EXPECT_NEAR(n->Box.maxY - n->Box.minY, 3, 1e-3);
    // Turned a quarter about z, its height lies along x.
    n->Rotation = MatrixRotationZ(DegToRad(90));
    // Rotation is written straight into the field, so the node has to be marked dirty again for
    // Update to rebuild the box.
    n->Dirty = 2;
    n->Update(0);
    EXPECT_NEAR(n->Box.maxX - n->Box.minX, 3, 1e-3);
    // The mesh manager is a local of this test, so the nodes and the services pointing at it are
    // dropped while it still exists.
    Scene.Clear();
    Scene.SetServices({});
}

}  // namespace
