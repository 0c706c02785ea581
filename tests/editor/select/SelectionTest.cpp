/*
 * Runs the editor's selection step on a headless GUI: tests select nodes or feed in mouse frames,
 * keys and widget events, then check the scene, the manipulator and the panel fields. Select
 * pushes a node's transform into Scene.Manipulator, and OnMouse drags a handle or picks, then
 * carries a changed transform back to the node. ProcessPanels, ProcessKeys and ProcessDialogs
 * handle the other input. A widget event lasts one frame, so NextFrame has to separate two of
 * them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/select/ManipulatorMath.h"
#include "platform/window/Events.h"
#include "platform/window/KeyCodes.h"
#include "render/Input.h"
#include "SelectionRig.h"

namespace {

using selecttest::TNode_Crate;
using selecttest::TNode_Director;

class EditorSelection : public selecttest::SelectionRig {
protected:
    std::vector<std::string> Items(const char* name) {
        std::vector<std::string> items;
        for (int i = 0; i < Gui.GetItemCount(name); ++i) items.push_back(Gui.GetItemText(name, i));
        return items;
    }
    TNode_GFX* AddModifier(TNode* node, const char* type) {
        TNode_GFX* m = Types.CreateModifier(type);
        m->AttachTo(node);
        // The node owns the modifier from here on; the returned pointer is valid only as long as
        // the node keeps it.
        node->AddModifier(std::unique_ptr<TNode_GFX>(m));
        return m;
    }
    // Screen spot of a point on the x handle of the manipulator where it now is.
    Vec2 OnXHandle() {
        TManipulator& m = Scene.Manipulator;
        // The size depends on the view, so it is worked out anew for the current one. The handle
        // is 1.5 sizes long, so a point one size out lies well inside it.
        m.Size = ManipulatorSize(m.Position, View, Projection);
        Vec2 s;
        EXPECT_TRUE(ProjectToScreen(m.Position + Vec3{m.Size, 0, 0}, View * Projection, s));
        return s;
    }
    // One press, `frames` held frames moving right by dx each, release.
    void DragRight(float x, float y, float dx, int frames, bool shift = false) {
        TEditorMouse m = MouseAt(x, y);
        m.Shift = shift;
        // LeftPressed is set for the first frame only, while LeftHeld stays set until the release.
        // With 5 frames this makes 7 OnMouse calls: the press, five moves and the release.
        m.LeftHeld = m.LeftPressed = true;
        Selection.OnMouse(m);
        m.LeftPressed = false;
        for (int i = 0; i < frames; ++i) {
            m.X += dx;
            Selection.OnMouse(m);
        }
        m.LeftHeld = false;
        Selection.OnMouse(m);
    }
    // A camera above the ground, so the x handle's drag plane (y = 0) is seen at an angle.
    static Matrix Above() { return MatrixLookAtLH({0, 6, -8}, {0, 0, 0}, {0, 1, 0}); }
    void CtrlClick(float x, float y) {
        // Longer than the 200 ms the picker waits after a handled click, so clicks in a row all
        // count.
        Now += 300;
        TEditorMouse m = MouseAt(x, y);
        m.Ctrl = m.LeftHeld = m.LeftPressed = true;
        Selection.OnMouse(m);
    }
};

TEST_F(EditorSelection, FillsTheNodeEditorFields) {
    TNode* crate = Add("Crate", "crate", {0, 0, 0});
    AddModifier(crate, "Wobble");
    TNode_GFX* glint = AddModifier(crate, "Glint");
    crate->ActiveOnStartUp = false;
    Selection.Select(crate);
    // The first row is a heading. After it come the modifier types registered for Crate, without
    // the one meant for Beacon only.
    EXPECT_EQ(Items("IDNE_GFXSel"), (std::vector<std::string>{"Modificators", "Wobble", "Glint"}));
    EXPECT_EQ(Gui.GetSelectedIndex("IDNE_GFXSel"), 0);
    // The modifier added last comes first and the node itself stands at the end, so selecting the
    // node marks row 2 and selecting glint marks row 0.
    EXPECT_EQ(Items("IDNE_GFXLIST"), (std::vector<std::string>{"Glint", "Wobble", "Crate"}));
    EXPECT_EQ(Gui.GetSelectedIndex("IDNE_GFXLIST"), 2);
    EXPECT_EQ(Text("IDNE_NAME"), "crate");
    EXPECT_EQ(Gui.GetValue("IDNE_Active"), 0);
    EXPECT_EQ(Gui.GetValue("IDNE_Show"), 1);
    EXPECT_TRUE(crate->Selected);

    Selection.Select(crate, glint);
    EXPECT_EQ(Gui.GetSelectedIndex("IDNE_GFXLIST"), 0);
    EXPECT_EQ(Scene.SelectedModifier, glint);
    EXPECT_TRUE(glint->Selected);
    EXPECT_FALSE(Scene.Manipulator.Enabled);  // a modifier without a place of its own

    Selection.Select(nullptr);
    EXPECT_FALSE(crate->Selected);
    EXPECT_FALSE(glint->Selected);
    EXPECT_EQ(Gui.GetItemCount("IDNE_GFXLIST"), 0);
}

TEST_F(EditorSelection, PushesTheTransformAndDisablesForNodesThatCannotMove) {
    TNode* crate = Add("Crate", "crate", {1, 2, 3});
    crate->ScaleXYZ = {2, 2, 2};
    Selection.Select(crate);
    EXPECT_TRUE(Scene.Manipulator.Enabled);
    EXPECT_FLOAT_EQ(Scene.Manipulator.Position.z, 3);
    EXPECT_FLOAT_EQ(Scene.Manipulator.ScaleXYZ.x, 2);
    TNode* held = Add("Crate", "held", {5, 5, 5});
    held->Movable = false;
    Selection.Select(held);
    EXPECT_FALSE(Scene.Manipulator.Enabled);
    // With the manipulator disabled the request is dropped, and 0 means that no dialog is open.
    Selection.OpenDialog(CEditorSelection::kToolMove);
    EXPECT_EQ(Selection.OpenedDialog(), 0);
}

TEST_F(EditorSelection, RenamesTheOldNodeButNeverToATakenName) {
    TNode* a = Add("Crate", "a", {0, 0, 0});
    TNode* b = Add("Crate", "b", {0, 0, 0});
    Add("Director", "Boss", {0, 0, 0});
    Selection.Select(a);
    Type("IDNE_NAME", "first");
    // The typed name is applied when the selection leaves the node, so it is selecting b that
    // renames a.
    Selection.Select(b);
    EXPECT_STREQ(a->GetName(), "first");
    EXPECT_EQ(Text("IDNE_NAME"), "b");

    // Each case starts from the name the last one left. "boss" and "FIRST" clash with Boss and
    // first because case is ignored; "B" clashes only with the node's own name and is accepted; an
    // empty name is refused.
    struct Case {
        const char* typed;
        const char* result;
    } cases[] = {{"boss", "b"}, {"FIRST", "b"}, {"B", "B"}, {"", "B"}};
    for (const Case& c : cases) {
        Selection.Select(b);
        Type("IDNE_NAME", c.typed);
        Selection.Select(a);
        EXPECT_STREQ(b->GetName(), c.result) << c.typed;
    }
    // Enter in the name field renames at once, with the same refusal.
    Selection.Select(b);
    Type("IDNE_NAME", "Boss");
    Event("IDNE_NAME", GUI_EV_ENTER);
    Selection.ProcessPanels();
    EXPECT_STREQ(b->GetName(), "B");
    // A refused name is also replaced in the field by the one the node still has.
    EXPECT_EQ(Text("IDNE_NAME"), "B");
}

TEST_F(EditorSelection, DraggingTheXHandleMovesTheNode) {
    // The default camera sits on the plane y = 0 itself, so its ray through the x handle would lie
    // in the drag plane and never cut it.
    View = Above();
    auto* crate = static_cast<TNode_Crate*>(Add("Crate", "crate", {0, 0, 0}));
    Selection.Select(crate);
    Vec2 s = OnXHandle();
    int updates = crate->Updates;
    DragRight(s.x, s.y, 0.01f, 5);
    // Five steps of 0.01 cross 0.05 of the screen. At distance 10 the view is 2 * 10 * tan(0.5),
    // about 10.9 units wide, so the node can move about 0.55.
    EXPECT_GT(crate->Position.x, 0.2f);
    EXPECT_FLOAT_EQ(crate->Position.y, 0);
    EXPECT_FLOAT_EQ(crate->Position.z, 0);
    // A drag must also run the node's Update, not just change its position.
    EXPECT_GT(crate->Updates, updates);
    EXPECT_EQ(Scene.Manipulator.GrabbedAxis(), -1);  // released
    // The handle moved with it: the same spot no longer grabs.
    float before = crate->Position.x;
    // This press lands left of the node's centre, where the x handle, which points right, does not
    // reach.
    DragRight(s.x - 0.2f, s.y, 0.01f, 3);
    EXPECT_FLOAT_EQ(crate->Position.x, before);
}

TEST_F(EditorSelection, AChangeMadeToTheNodeIsNotUndoneByTheManipulator) {
    TNode* crate = Add("Crate", "crate", {0, 0, 0});
    Selection.Select(crate);
    Selection.OnMouse(MouseAt(0.9f, 0.9f));
    // The manipulator still holds the old position (0, 0, 0). OnMouse may write to the node only
    // when the manipulator itself has changed, or it would put the node back there.
    // RefreshManipulator below then brings the manipulator up to date.
    crate->Position = {4, 0, 0};  // an undo, a panel
    Selection.OnMouse(MouseAt(0.9f, 0.9f));
    EXPECT_FLOAT_EQ(crate->Position.x, 4);
    Selection.RefreshManipulator();
    EXPECT_FLOAT_EQ(Scene.Manipulator.Position.x, 4);
}

TEST_F(EditorSelection, ShiftDragCopiesOncePerDrag) {
    View = Above();
    TNode* crate = Add("Crate", "crate", {0, 0, 0});
    Selection.Select(crate);
    int copies = 0;
    // Only counts the calls and creates nothing, so the crate stays the selected node.
    Selection.CopySelected = [&] { ++copies; };
    Vec2 s = OnXHandle();
    DragRight(s.x, s.y, 0.01f, 4, true);
    EXPECT_EQ(copies, 1);
    // The last drag moved the node, so the handle has to be found again before each press.
    s = OnXHandle();
    DragRight(s.x, s.y, 0.01f, 4, true);
    EXPECT_EQ(copies, 2);
    s = OnXHandle();
    DragRight(s.x, s.y, 0.01f, 4, false);
    EXPECT_EQ(copies, 2);
}

TEST_F(EditorSelection, CtrlClickPicksAndEmptySpaceDeselects) {
    TNode* near = Add("Crate", "near", {0, 0, 0});
    TNode* far = Add("Beacon", "far", {0, 0, 3});
    CtrlClick(0.5f, 0.5f);
    EXPECT_EQ(Scene.Selected, near);
    CtrlClick(0.5f, 0.5f);
    EXPECT_EQ(Scene.Selected, far);
    CtrlClick(0.1f, 0.1f);
    EXPECT_EQ(Scene.Selected, nullptr);
    // Over a panel nothing is picked.
    Now += 300;
    TEditorMouse m = MouseAt(0.5f, 0.5f);
    // Both nodes stand at this spot and the picker's wait is over, so OverGui alone keeps the
    // click from selecting one.
    m.Ctrl = m.LeftHeld = m.LeftPressed = m.OverGui = true;
    Selection.OnMouse(m);
    EXPECT_EQ(Scene.Selected, nullptr);
}

TEST_F(EditorSelection, ANodeInAModeOfItsOwnKeepsTheClicks) {
    auto* crate = static_cast<TNode_Crate*>(Add("Crate", "crate", {0, 0, 0}));
    Add("Crate", "other", {0, 0, 3});
    Selection.Select(crate);
    crate->TypeFlag = true;
    CtrlClick(0.5f, 0.5f);
    // Without the flag this second click on the same spot would step on to the node behind.
    CtrlClick(0.5f, 0.5f);
    EXPECT_EQ(Scene.Selected, crate);
    EXPECT_GE(crate->Clicks, 2);
    // The node receives pixels, not screen fractions: 0.5 of a width of 640 is 320.
    EXPECT_EQ(crate->LastClickX, 320);
}

TEST_F(EditorSelection, WhileRunningClicksGoToTheControllers) {
    auto* boss = static_cast<TNode_Director*>(Add("Director", "boss", {0, 0, 0}));
    TNode* crate = Add("Crate", "crate", {0, 0, 0});
    Selection.Select(crate);
    Scene.StartRunning();
    Vec2 s = OnXHandle();
    const float x = crate->Position.x;
    DragRight(s.x, s.y, 0.01f, 3);
    EXPECT_FLOAT_EQ(crate->Position.x, x);
    // The button is down for the press and three moves, and the controller must hear of at least
    // three of these four frames.
    EXPECT_GE(boss->Clicks, 3);
    Scene.StopRunning();
}

TEST_F(EditorSelection, ToolsFromButtonsAndKeys) {
    CInput input;
    input.Init(nullptr, false);
    auto key = [&](int code, bool down) {
        TWindowEvent e;
        e.Type = down ? WindowEventType::KeyDown : WindowEventType::KeyUp;
        e.Key = code;
        input.HandleEvent(e);
    };
    auto chord = [&](int code) {
        key(DIK_LCONTROL, true);
        key(code, true);
        input.ReadKeyboard();
        Selection.ProcessKeys(input);
        // Both keys are let go and the keyboard is read again, so the next chord starts with
        // nothing held.
        key(code, false);
        key(DIK_LCONTROL, false);
        input.ReadKeyboard();
    };
    // The mode is the tool number less one, and only the chosen tool's button is down: Ctrl+W
    // gives tool 2, mode 1 and the Rotate button.
    struct Case {
        int key, tool, mode;
        int toggles[3];
    } cases[] = {{DIK_W, 2, 1, {0, 1, 0}}, {DIK_E, 3, 2, {0, 0, 1}}, {DIK_Q, 1, 0, {1, 0, 0}}};
    for (const Case& c : cases) {
        chord(c.key);
        EXPECT_EQ(Selection.GetTool(), c.tool);
        EXPECT_EQ(Scene.Manipulator.Mode, c.mode);
        EXPECT_EQ(Gui.GetValue("IDCP_Move"), c.toggles[0]);
        EXPECT_EQ(Gui.GetValue("IDCP_Rotate"), c.toggles[1]);
        EXPECT_EQ(Gui.GetValue("IDCP_Scale"), c.toggles[2]);
    }

    TNode* crate = Add("Crate", "crate", {0, 0, 0});
    Selection.Select(crate);
    // A right click on a tool button chooses the tool and opens its dialog as well; the left click
    // further down is checked only for the change of tool.
    Event("IDCP_Scale", GUI_EV_RIGHT_UP);
    Selection.ProcessPanels();
    EXPECT_EQ(Selection.GetTool(), 3);
    EXPECT_EQ(Selection.OpenedDialog(), 3);
    EXPECT_TRUE(Gui.IsVisible("IDD_NODESCALE"));
    NextFrame();
    Event("IDCP_Rotate", GUI_EV_LEFT_UP);
    Selection.ProcessPanels();
    EXPECT_EQ(Selection.GetTool(), 2);

    // F11 opens the dialog of the current tool.
    key(DIK_F11, true);
    input.ReadKeyboard();
    Selection.ProcessKeys(input);
    // The left click on Rotate made 2 the current tool, so the rotate dialog is now the open one
    // in place of scale.
    EXPECT_EQ(Selection.OpenedDialog(), 2);
    input.Release();
}

TEST_F(EditorSelection, ADialogFollowsItsSelectionOnly) {
    TNode* a = Add("Crate", "a", {1, 0, 0});
    TNode* b = Add("Crate", "b", {7, 0, 0});
    Selection.Select(a);
    Selection.OpenDialog(CEditorSelection::kToolMove);
    Type("IDNDM_pX", "2");
    // The typed value travels in two steps: ProcessDialogs puts it into the manipulator, and the
    // OnMouse after it hands it on to the node.
    Selection.ProcessDialogs();
    Selection.OnMouse(MouseAt(0.9f, 0.9f));
    EXPECT_FLOAT_EQ(a->Position.x, 2);
    Selection.Select(b);  // the dialog closes: its fields were a's
    EXPECT_FALSE(Gui.IsVisible("IDD_NODEMOVE"));
    Selection.ProcessDialogs();
    Selection.OnMouse(MouseAt(0.9f, 0.9f));
    // The 2 typed for a must not leak into b, which keeps its own 7.
    EXPECT_FLOAT_EQ(b->Position.x, 7);
}

TEST_F(EditorSelection, ForgettingTheSelectedNodeDeselects) {
    TNode* a = Add("Crate", "a", {0, 0, 0});
    Selection.Select(a);
    // Called while the node still exists, so that the selection lets go of the pointer before the
    // delete.
    Selection.Forget(a);
    Scene.DeleteNode(a);
    EXPECT_EQ(Scene.Selected, nullptr);
    Selection.OnMouse(MouseAt(0.5f, 0.5f));  // nothing left to pull into
}

}  // namespace

namespace {

// The nodes' default exchange with the manipulator: what their file saves, nothing else.
TEST_F(EditorSelection, NodesTakeWhatTheirFileSaves) {
    struct Case {
        const char* type;
        bool rotation, scale;
    } cases[] = {{"Crate", true, true}, {"Beacon", false, false}};
    for (const Case& c : cases) {
        TNode* n = Add(c.type, c.type, {1, 1, 1});
        Selection.Select(n);
        TManipulator& m = Scene.Manipulator;
        // Set directly, as if a drag had changed all three parts at once; the OnMouse below offers
        // them to the node.
        m.Position = {4, 5, 6};
        m.Rotation = MatrixRotationY(DegToRad(30));
        m.ScaleXYZ = {3, 3, 3};
        Selection.OnMouse(MouseAt(0.9f, 0.9f));
        EXPECT_FLOAT_EQ(n->Position.z, 6) << c.type;
        // A turn of 30 degrees about y makes this element 0.5 in size, while it is 0 in an
        // unturned matrix, so it shows whether the rotation was taken.
        EXPECT_EQ(n->Rotation._13 != 0, c.rotation) << c.type;
        EXPECT_EQ(n->ScaleXYZ.x == 3, c.scale) << c.type;
    }
}

}  // namespace
