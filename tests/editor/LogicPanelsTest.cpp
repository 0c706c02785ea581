// The panels, keys and manipulator of the logic nodes (triggers, tracks, cameras, the path and
// attach modifiers), driven through their real panel files without a display.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PanelRig.h"
#include "mesh/TNode_Model.h"
#include "nodes/logic/PathEditing.h"
#include "nodes/logic/TNode_CameraTrack.h"
#include "nodes/logic/TNode_DualTriger.h"
#include "nodes/logic/TNode_GFX_Attach.h"
#include "nodes/logic/TNode_GFX_Track.h"
#include "nodes/logic/TNode_StaticCamera.h"
#include "nodes/logic/TNode_Track.h"
#include "nodes/logic/TNode_Triger.h"
#include "platform/Text.h"
#include "platform/window/KeyCodes.h"
#include "render/Math.h"

namespace {

using paneltest::PanelRig;
using LogicPanels = PanelRig;

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// ---- triggers ----------------------------------------------------------------------------------

TEST_F(LogicPanels, TriggerRecordsAreAddedEditedListedAndDeleted) {
    auto* t = Create<TNode_Triger>("Triger");
    t->ShowPanel(true);
    EXPECT_EQ(Gui.GetItemCount("IDTRG_CList"), 0);

    Click("IDTRG_Add");
    t->OnPanelEvent();
    ASSERT_EQ(t->Commands.size(), 1u);
    EXPECT_EQ(t->SelectedCommand, 0);
    EXPECT_STREQ(Gui.GetItemText("IDTRG_CList", 0), "Not set");

    Type("IDTRG_Node", "Lamp");
    Type("IDTRG_Cmd", "Show");
    Type("IDTRG_P3", "7");
    // Fields longer than their slots are cut, never spilled into the next one.
    Type("IDTRG_P1", std::string(40, 'x').c_str());
    t->ApplyPanel();
    const TCommandRecord& r = t->Commands[0];
    EXPECT_STREQ(r.Node, "Lamp");
    EXPECT_STREQ(r.CommandName, "Show");
    EXPECT_EQ(std::string(r.Params[0]), std::string(31, 'x'));
    EXPECT_STREQ(r.Params[1], "");
    EXPECT_STREQ(r.Params[2], "7");
    EXPECT_STREQ(Gui.GetItemText("IDTRG_CList", 0), "Lamp");

    Click("IDTRG_Add");
    t->OnPanelEvent();
    EXPECT_STREQ(Gui.GetText("IDTRG_Node"), "");  // the new record's empty fields
    Choose("IDTRG_CList", 0, GUI_EV_SELECTION);
    t->OnPanelEvent();
    EXPECT_EQ(t->SelectedCommand, 0);
    EXPECT_STREQ(Gui.GetText("IDTRG_Cmd"), "Show");

    Click("IDTRG_Del");
    t->OnPanelEvent();
    ASSERT_EQ(t->Commands.size(), 1u);
    EXPECT_EQ(t->SelectedCommand, -1);
    EXPECT_STREQ(Gui.GetItemText("IDTRG_CList", 0), "Not set");
    // Nothing selected: applying writes no record.
    Type("IDTRG_Node", "Other");
    t->ApplyPanel();
    EXPECT_STREQ(t->Commands[0].Node, "");
}

TEST_F(LogicPanels, TriggerDelayIsReadAsANumberOrZero) {
    auto* t = Create<TNode_Triger>("Triger");
    t->TimeToSend = 1.23456f;
    t->ShowPanel(true);
    EXPECT_STREQ(Gui.GetText("IDTRG_Delay"), "1.235");
    // The shown value is not read back rounded.
    t->ApplyPanel();
    EXPECT_EQ(t->TimeToSend, 1.23456f);
    const struct {
        const char* text;
        float value;
    } cases[] = {{"2.5", 2.5f}, {"3x", 3}, {"abc", 0}, {"", 0}, {"nan", 0}, {"-1", -1}};
    for (const auto& c : cases) {
        Type("IDTRG_Delay", c.text);
        t->ApplyPanel();
        EXPECT_FLOAT_EQ(t->TimeToSend, c.value) << c.text;
    }
}

TEST_F(LogicPanels, DualTriggerTargetsAndSendBoth) {
    auto* d = Create<TNode_DualTriger>("DualTriger");
    d->ShowPanel(true);
    EXPECT_EQ(Gui.GetValue("IDDTRG_SendBoth"), 1);
    Click("IDDTRG_Add");
    d->OnPanelEvent();
    Type("IDDTRG_Node", "A");
    d->ApplyPanel();
    Click("IDDTRG_Add");
    d->OnPanelEvent();
    Type("IDDTRG_Node", "B");
    d->ApplyPanel();
    ASSERT_EQ(d->Targets.size(), 2u);
    EXPECT_STREQ(d->Targets[0].Text, "A");
    EXPECT_STREQ(Gui.GetItemText("IDDTRG_CList", 1), "B");

    Choose("IDDTRG_CList", 0, GUI_EV_SELECTION);
    d->OnPanelEvent();
    EXPECT_STREQ(Gui.GetText("IDDTRG_Node"), "A");
    Click("IDdTRG_Del");
    d->OnPanelEvent();
    ASSERT_EQ(d->Targets.size(), 1u);
    EXPECT_STREQ(d->Targets[0].Text, "B");

    Click("IDDTRG_SendBoth");
    d->OnPanelEvent();
    EXPECT_FALSE(d->SendBothCmd);
    EXPECT_EQ(Gui.GetValue("IDDTRG_SendBoth"), 0);
}

// ---- tracks ------------------------------------------------------------------------------------

// A track of two segments along +x: anchors at 0, 10, 20.
TNode_Track* TwoSegmentTrack(PanelRig& rig, TScene& scene) {
    scene.SceneCamera.X = scene.SceneCamera.Y = scene.SceneCamera.Z = 0;
    auto* t = dynamic_cast<TNode_Track*>(scene.CreateNode("Track"));
    EXPECT_TRUE(t->AddAnchor({10, 0, 0}));
    EXPECT_TRUE(t->AddAnchor({20, 0, 0}));
    return t;
}

TEST_F(LogicPanels, TrackSpeedFieldTakesWholeNumbersOnAnchorsOnly) {
    TNode_Track* t = TwoSegmentTrack(*this, Scene);
    t->SelectPoint(3);
    EXPECT_STREQ(Gui.GetText("IDTRK_ESP"), "2.000");
    const struct {
        const char* text;
        float speed;
    } cases[] = {{"4.5", 4.5f}, {"0", 0.01f}, {"-", 0.01f}, {"3x", 0.01f}, {"", 0.01f}};
    for (const auto& c : cases) {
        Enter("IDTRK_ESP", c.text);
        t->OnPanelEvent();
        EXPECT_FLOAT_EQ(t->Path.Points[3].Speed, c.speed) << c.text;
    }
    EXPECT_STREQ(Gui.GetText("IDTRK_ESP"), "0.010");  // a refused text shows the stored value again
    // A control point has no speed: the field is read-only and empty.
    t->SelectPoint(4);
    EXPECT_EQ(Gui.GetStyle("IDTRK_ESP"), 1);
    EXPECT_STREQ(Gui.GetText("IDTRK_ESP"), "");
    Enter("IDTRK_ESP", "9");
    t->OnPanelEvent();
    EXPECT_FLOAT_EQ(t->Path.Points[4].Speed, 2.0f);
}

TEST_F(LogicPanels, TrackKeysAndButtonsAddDeleteAndLoop) {
    auto* t = Create<TNode_Track>("Track");
    Scene.SceneCamera.X = 5;
    t->SelectedPoint = 0;
    // One point cannot be closed: the check box goes back.
    Click("IDTRK_Loop");
    t->OnPanelEvent();
    EXPECT_FALSE(t->Path.Looped);
    EXPECT_EQ(Gui.GetValue("IDTRK_Loop"), 0);

    PressKey(DIK_P);
    t->OnEditorKeys();
    EXPECT_EQ(t->Path.PointCount, 4);
    EXPECT_EQ(t->SelectedPoint, 3);
    EXPECT_FLOAT_EQ(t->Path.Points[3].Pos.x, 5);
    ExpectNear(Scene.Manipulator.Position, t->Path.Points[3].Pos);

    Scene.SceneCamera.X = 9;
    Click("IDTRK_Add");
    t->OnPanelEvent();
    EXPECT_EQ(t->Path.PointCount, 7);
    PressKey(DIK_T);
    t->OnEditorKeys();
    EXPECT_TRUE(t->Path.Looped);
    EXPECT_EQ(Gui.GetValue("IDTRK_Loop"), 1);

    // Seven points are the fewest a loop keeps.
    t->SelectedPoint = 3;
    PressKey(DIK_Y);
    t->OnEditorKeys();
    EXPECT_EQ(t->Path.PointCount, 7);
    Click("IDTRK_Loop");
    t->OnPanelEvent();
    Click("IDTRK_Del");
    t->OnPanelEvent();
    EXPECT_EQ(t->Path.PointCount, 4);
}

TEST_F(LogicPanels, TheManipulatorMovesAndTurnsTheSelectedPoint) {
    TNode_Track* t = TwoSegmentTrack(*this, Scene);
    t->SelectPoint(3);
    const Vec3 before = t->Path.Points[3].Pos;
    const Vec3 handleIn = t->Path.Points[2].Pos, handleOut = t->Path.Points[4].Pos;
    // Pulling an untouched manipulator changes nothing.
    t->PullFromManipulator();
    ExpectNear(t->Path.Points[3].Pos, before);

    // An anchor takes its handles along.
    Scene.Manipulator.Position = before + Vec3{0, 3, 0};
    t->PullFromManipulator();
    ExpectNear(t->Path.Points[3].Pos, before + Vec3{0, 3, 0});
    ExpectNear(t->Path.Points[2].Pos, handleIn + Vec3{0, 3, 0});
    ExpectNear(t->Path.Points[4].Pos, handleOut + Vec3{0, 3, 0});

    // A rotation turns the handles about the anchor, and the manipulator comes back to rest.
    const Vec3 anchor = t->Path.Points[3].Pos;
    const float reach = Vec3Length(t->Path.Points[4].Pos - anchor);
    Scene.Manipulator.Rotation = MatrixRotationY(DegToRad(90));
    t->PullFromManipulator();
    EXPECT_NEAR(Vec3Length(t->Path.Points[4].Pos - anchor), reach, 1e-3);
    EXPECT_NEAR(t->Path.Points[4].Pos.x, anchor.x, 1e-3);  // was along +x, now across it
    EXPECT_EQ(std::memcmp(Scene.Manipulator.Rotation.Data(), Matrix().Data(), sizeof(float) * 16), 0);

    // A control point keeps the opposite one collinear through the anchor.
    t->SelectPoint(4);
    Scene.Manipulator.Position = anchor + Vec3{0, 0, 4};
    t->PullFromManipulator();
    const Vec3 a = Vec3Normalize(t->Path.Points[4].Pos - anchor), b = Vec3Normalize(t->Path.Points[2].Pos - anchor);
    EXPECT_NEAR(Vec3Dot(a, b), -1, 1e-3);
}

TEST(PathPicking, ThePointUnderTheMouseNearestTheEyeIsPicked) {
    // Looking down +z from the origin; 200 x 200 pixels, 90 degrees.
    const Matrix view = MatrixLookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    const Matrix proj = MatrixPerspectiveFovLH(DegToRad(90), 1, 0.1f, 100);
    const Vec3 points[] = {{0, 0, 10}, {0, 0, 5}, {2, 0, 10}, {0, 0, -5}, {0, 0, 20}};
    const struct {
        float x, y;
        int count;
        bool skipLast;
        int expected;
    } cases[] = {
        {100, 100, 4, false, 1},  // points 0 and 1 overlap on screen: the nearer one
        {120, 100, 4, false, 2},  // 2 units right at depth 10 lies 20 pixels right
        {140, 100, 4, false, -1}, // nothing there
        {100, 100, 1, false, 0},
        {100, 100, 2, true, 0},   // a loop's closing point is not drawn, so not picked
        {100, 100, 0, false, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PickPathPoint(points, c.count, c.skipLast, view, proj, 200, 200, c.x, c.y), c.expected)
            << c.x << "," << c.y << " of " << c.count;
    // Behind the eye is never hit, even straight through the centre.
    EXPECT_EQ(PickPathPoint(points + 3, 1, false, view, proj, 200, 200, 100, 100), -1);
}

// ---- cameras -----------------------------------------------------------------------------------

TEST_F(LogicPanels, PathCameraFieldsAreClampedAsTheyAreEntered) {
    Scene.SceneCamera.X = Scene.SceneCamera.Y = Scene.SceneCamera.Z = 0;
    auto* c = Create<TNode_CameraTrack>("CameraTrack");
    ASSERT_TRUE(c->AddAnchor({10, 0, 0}));
    c->SelectPoint(0);
    const struct {
        const char* field;
        const char* text;
        float TCameraPoint::*value;
        float expected;
    } cases[] = {
        {"IDCT_ESP", "3", &TCameraPoint::Speed, 3},       {"IDCT_ESP", "0", &TCameraPoint::Speed, 0.01f},
        {"IDCT_EFZ", "2", &TCameraPoint::FreezeTime, 2},  {"IDCT_EFZ", "-", &TCameraPoint::FreezeTime, 2},
        {"IDCT_ERSP", "0", &TCameraPoint::RotSpeed, 0.01f}, {"IDCT_ERSP", "1.5", &TCameraPoint::RotSpeed, 1.5f},
    };
    for (const auto& k : cases) {
        Enter(k.field, k.text);
        c->OnPanelEvent();
        EXPECT_FLOAT_EQ(c->Path.Points[0].*k.value, k.expected) << k.field << " " << k.text;
    }
    for (auto [text, fov] : {std::pair{"200", 120.0f}, {"1", 5.0f}, {"60", 60.0f}, {"6o", 60.0f}}) {
        Enter("IDCT_EFOV", text);
        c->OnPanelEvent();
        EXPECT_FLOAT_EQ(c->FOV, fov) << text;
    }
}

TEST_F(LogicPanels, PathCameraTogglesAndLookingThrough) {
    Scene.SceneCamera.X = Scene.SceneCamera.Y = Scene.SceneCamera.Z = 0;
    auto* c = Create<TNode_CameraTrack>("CameraTrack");
    c->SelectPoint(0);
    // One point: nothing to look along.
    Click("IDCT_Tst");
    c->OnPanelEvent();
    EXPECT_FALSE(c->Viewing);
    ASSERT_TRUE(c->AddAnchor({10, 0, 0}));
    c->SelectPoint(0);

    Click("IDCT_UseTPt");
    c->OnPanelEvent();
    EXPECT_TRUE(c->Path.Points[0].UseTPoint);
    EXPECT_EQ(Gui.GetValue("IDCT_UseTPt"), 1);
    Scene.SceneCamera.Y = 4;
    PressKey(DIK_E);
    c->OnEditorKeys();
    EXPECT_FLOAT_EQ(c->Path.Points[0].Target.y, 4);
    PressKey(DIK_O);
    c->OnEditorKeys();
    EXPECT_TRUE(c->Path.Points[0].AutoGenTangent);
    EXPECT_EQ(Gui.GetValue("IDCT_AutoTangent"), 1);
    // The last point takes no target.
    c->SelectPoint(3);
    PressKey(DIK_R);
    c->OnEditorKeys();
    EXPECT_FALSE(c->Path.Points[3].UseTPoint);

    // Looking through takes the view and keeps other nodes from being picked; twice gives it back.
    Click("IDCT_Tst");
    c->OnPanelEvent();
    EXPECT_TRUE(c->Viewing);
    EXPECT_TRUE(c->TypeFlag);
    EXPECT_EQ(Gui.GetValue("IDCT_Tst"), 1);
    PressKey(DIK_F12);
    c->OnEditorKeys();
    EXPECT_FALSE(c->Viewing);
    EXPECT_FALSE(c->TypeFlag);
}

TEST_F(LogicPanels, FixedCameraLooksThroughOnF12UntilItsPanelIsShown) {
    auto* c = Create<TNode_StaticCamera>("StaticCamera");
    c->Position = {1, 2, 3};
    PressKey(DIK_F12);
    c->OnEditorKeys();
    EXPECT_TRUE(c->Viewing);
    EXPECT_FLOAT_EQ(Scene.SceneCamera.Z, 3);
    c->ShowPanel(true);
    EXPECT_FALSE(c->Viewing);
}

// ---- the path modifier -------------------------------------------------------------------------

TEST_F(LogicPanels, PathModifierPanelChoosesTrackRotatesAndTestRuns) {
    TNode_Track* road = TwoSegmentTrack(*this, Scene);
    road->SetName("Road");
    Create<TNode_Track>("Track", "Lane");
    auto* owner = Create<TNode>("Model", "Car");
    owner->Position = {50, 50, 50};
    auto* m = AddModifier<TNode_GFX_Track>(owner, "Track");
    ASSERT_NE(m, nullptr);
    m->Rotate = 90;
    CopyText(m->TrackName, "road");  // names compare without regard to case
    m->ShowPanel(true);
    EXPECT_TRUE(Gui.IsVisible("IDD_GFXTrack"));
    ASSERT_EQ(Gui.GetItemCount("IDGFTRName"), 2);
    EXPECT_EQ(Gui.GetSelectedIndex("IDGFTRName"), 0);
    EXPECT_EQ(Gui.GetValue("IDGFTRRot"), 25);

    for (auto [step, degrees] : {std::pair{50, 180.0f}, {0, 0.0f}, {100, 360.0f}}) {
        Slide("IDGFTRRot", step);
        m->OnPanelEvent();
        EXPECT_FLOAT_EQ(m->Rotate, degrees) << step;
    }
    Choose("IDGFTRName", 1, GUI_EV_COMBO);
    m->OnPanelEvent();
    EXPECT_STREQ(m->TrackName, "Lane");
    Type("IDGFTRTrg", "Finish");
    m->RefreshPanel();
    EXPECT_STREQ(m->TrigerName, "Finish");

    // A track of one point cannot be followed; the road can, and the owner comes back after.
    Click("IDGFTR_Tst");
    m->OnPanelEvent();
    EXPECT_FALSE(m->Following);
    CopyText(m->TrackName, "Road");
    Click("IDGFTR_Tst");
    m->OnPanelEvent();
    ASSERT_TRUE(m->Following);
    EXPECT_EQ(Gui.GetValue("IDGFTR_Tst"), 1);
    m->Update(0.5f);
    EXPECT_LT(owner->Position.x, 49);
    // Hiding the panel ends the test run and gives the owner its place back.
    m->ShowPanel(false);
    EXPECT_FALSE(m->Following);
    ExpectNear(owner->Position, {50, 50, 50});
    EXPECT_FALSE(Gui.IsVisible("IDD_GFXTrack"));
}

// ---- the attach modifier -----------------------------------------------------------------------

TEST_F(LogicPanels, AttachPanelKeepsTheOwnerInPlaceAndTheManipulatorMovesTheOffset) {
    auto* a = Create<TNode_Model>("Model", "A");
    auto* b = Create<TNode_Model>("Model", "B");
    auto* owner = Create<TNode_Model>("Model", "Rider");
    a->Position = {10, 0, 0};
    b->Position = {0, 0, 20};
    b->Rotation = MatrixRotationY(DegToRad(90));
    owner->Position = {1, 2, 3};
    auto* m = AddModifier<TNode_GFX_Attach>(owner, "Attach");
    ASSERT_NE(m, nullptr);
    m->Selected = true;

    // No target: no manipulator.
    m->ShowPanel(true);
    m->PushToManipulator();
    EXPECT_FALSE(Scene.Manipulator.Enabled);
    ASSERT_EQ(Gui.GetItemCount("IDGFAttName"), 2);  // every model but the owner
    EXPECT_EQ(Gui.GetSelectedIndex("IDGFAttName"), -1);

    Choose("IDGFAttName", 1, GUI_EV_COMBO);
    m->OnPanelEvent();
    EXPECT_STREQ(m->AttachName, "B");
    EXPECT_FALSE(b->IsUpdating());  // holds still while the panel is shown
    m->Update(0);
    ExpectNear(owner->Position, {1, 2, 3});
    EXPECT_TRUE(Scene.Manipulator.Enabled);
    ExpectNear(Scene.Manipulator.Position, {1, 2, 3});

    // Dragging the manipulator moves the offset; the owner follows on the next update, and
    // moves with its target afterwards.
    Scene.Manipulator.Position = {1, 5, 3};
    m->PullFromManipulator();
    m->Update(0);
    ExpectNear(owner->Position, {1, 5, 3});
    b->Position = {0, 0, 30};
    m->Update(0);
    ExpectNear(owner->Position, {1, 5, 13});

    // H puts the owner on the target's own frame.
    PressKey(DIK_H);
    m->OnEditorKeys();
    m->Update(0);
    ExpectNear(owner->Position, {0, 0, 30});
    ExpectNear(Scene.Manipulator.Position, {0, 0, 30});

    Click("IDGFAttAttachSize");
    m->OnPanelEvent();
    EXPECT_FALSE(m->AttachSize);
    EXPECT_EQ(Gui.GetValue("IDGFAttAttachSize"), 0);
    m->ShowPanel(false);
    EXPECT_TRUE(b->IsUpdating());
    EXPECT_FALSE(Gui.IsVisible("IDD_GFXAttach"));
}

}  // namespace
