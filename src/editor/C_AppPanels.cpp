// The scene editor's panels and keys: type buttons, the control panel, the node editor panel
// with its property rollouts, navigation keys, undo and redo, and the title.
#include <cmath>
#include <cstring>

#include "editor/C_App.h"
#include "editor/CPropertyRollouts.h"
#include "gui/GUI_TabControl.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/window/KeyCodes.h"
#include "scene/SceneCamera.h"
#include "scene/TNode.h"
#include "scene/TNode_Desc.h"
#include "scene/TScene.h"
#include "scene/TTypeRegistry.h"

namespace {

// Enter counts like a released left button, so the panel's commands also work from the keyboard.
bool Clicked(GuiManager& gui, const char* name) {
    return gui.WasEvent(name, GUI_EV_LEFT_UP) || gui.WasEvent(name, GUI_EV_ENTER);
}

}  // namespace

std::string PanelNameOfNodeType(TNode_Desc* d) { return d ? d->GetDialog() : ""; }
std::string PanelNameOfModifierType(TNode_GFX_Desc* d) { return d ? d->GetDialog() : ""; }

// Makes one button for each registered node type, on the tab sheet of its category, and records
// which type each button creates for ControlPanel to use.
void C_App::BuildTypeButtons() {
    TypeButtons.clear();
    // Gives null when the widget is missing or is not a tab control; then there are no type
    // buttons and the rest of the editor carries on.
    auto* tabs = dynamic_cast<GUI_TabControl*>(Gui.Find("IDCP_TypePanel"));
    if (!tabs) return;
    const TTypeRegistry& types = Scene.Types();
    char name[64];
    for (int i = 0; i < types.NodeTypeCount(); i++) {
        TNode_Desc* d = types.NodeTypeAt(i);
        Base_Widget* sheet = nullptr;
        // Categories match sheet captions without regard to case, so types filed under "Lights"
        // and "lights" share a sheet. The first match ends the search.
        for (int s = 0; s < tabs->SheetCount() && !sheet; s++)
            if (EqualNoCase(tabs->ChildAt(s)->GetText(), d->GetCategory())) sheet = tabs->ChildAt(s);
        if (!sheet) {
            snprintf(name, sizeof name, "NDPTabSheet%i", tabs->SheetCount());
            sheet = tabs->AddSheet(name, d->GetCategory());
        }
        if (!sheet) continue;
        // The number is the count of buttons made so far, so names stay unique across all sheets;
        // a button that could not be made leaves its number to the next.
        snprintf(name, sizeof name, "NDP_Button%zu", TypeButtons.size());
        // Places and sizes are fractions of a 1024 by 768 screen.
        Base_Widget* b = Gui.CreateWidgetIn(sheet, "Button", name, 0, 4 / 768.0f, 75 / 1024.0f, 26 / 768.0f);
        if (!b) continue;
        // The new button is already among the sheet's children, hence the - 1: the first lands at
        // 10, the second at 90, the third at 170. With a width of 75 that leaves gaps of 5. It
        // relies on the sheet holding nothing but these buttons.
        b->SetX((float(sheet->GetChildCount() - 1) * 80 + 10) / 1024.0f);
        b->SetText(d->GetCaption());
        b->SetTextCentred(true);
        TypeButtons.push_back({name, d->GetTypeName()});
    }
    tabs->SetActiveTab(0);
}

// Runs on each selection change and keeps at most one type panel visible, the modifier's in
// preference to the node's. ShownPanel remembers which one, so selecting another node of the same
// type leaves the panel up and only refills it.
void C_App::ShowTypePanel(TNode* node, TNode_GFX* modifier) {
    std::string panel;
    if (modifier) panel = PanelNameOfModifierType(modifier->GetDesc());
    else if (node) panel = PanelNameOfNodeType(node->GetDesc());
    if (panel != ShownPanel) {
        if (!ShownPanel.empty()) Gui.Show(ShownPanel.c_str(), false);
        if (!panel.empty()) Gui.Show(panel.c_str(), true);
        ShownPanel = panel;
    }
    // Cleared first, so that NodeEditorPanel cannot write through the previous node's binding when
    // the new selection has no table.
    BoundTable = nullptr;
    if (node && !modifier && node->GetDesc())
        if (TValueContainer* table = node->GetDesc()->GetPropertyTable()) {
            // The table belongs to the type and is shared by its nodes, so it must be pointed at
            // this node and bound before the rollouts are filled from it.
            table->SetNode(node);
            table->BindAll();
            CPropertyRollouts::Fill(Gui, *table);
            BoundTable = table;
        }
}

TNode* C_App::CreateAtCamera(const char* typeName) {
    const TSceneCamera& c = Scene.SceneCamera;
    const Vec3 dir = SceneCameraDirection(c);
    return Commands.CreateNode(typeName, {c.X + 7 * dir.x, c.Y + 7 * dir.y, c.Z + 7 * dir.z});
}

void C_App::Status(const std::string& text) {
    // The text is passed as an argument and not as the format, so a percent sign in a file name is
    // printed as it is.
    Log().Write("%s", text.c_str());
    Gui.SetText("IDST_Text", text.c_str());
}

// ---- keys --------------------------------------------------------------------------------------

void C_App::ProcessKeys() {
    const bool modal = Gui.GetModal() != GuiManager::kNoModal;
    // Keys go to a field being typed into, not to the editor's shortcuts; a clicked button or
    // list keeps the focus without taking text.
    const Base_Widget* focus = Gui.GetFocused();
    // Only a visible edit box counts as typing; a hidden one that still has the focus does not
    // block the shortcuts.
    const bool typing = focus && focus->IsVisible() && strcmp(focus->GetTypeName(), "EditBox") == 0;
    if (Input.KeyPressed(DIK_ESCAPE) && !modal) {
        // Escape first ends a running scene, and closes the editor's windows only when none runs.
        // An open modal window keeps the key from both.
        if (Scene.IsSceneRunning()) {
            Scene.StopRunning();
            Selection.Select(nullptr);
        } else {
            Gui.Show("IDD_SceneFile", false);
            Gui.Show("IDD_Question", false);
            // The question has just been hidden, so the action waiting on its answer is dropped
            // too.
            PendingAction = 0;
            OptionsPanel.Close();
            NodeList.Close();
        }
    }
    if (Input.KeyPressed(DIK_F9)) Wireframe = !Wireframe;
    // Rebuilt from the held keys in every pass, so the camera stops as soon as they are released.
    Velocity = {};
    if (!PanelsShown || Scene.IsSceneRunning()) {
        const TSceneCamera& c = Scene.SceneCamera;
        const Vec3 dir = SceneCameraDirection(c);
        // Degrees to radians, with pi taken as 3.14.
        const float yaw = c.Yaw * 0.017444444f;
        const Vec3 strafe{std::cos(yaw), 0, -std::sin(yaw)};
        // Held keys add up, so opposite keys cancel; the sum is not brought back to length 1.
        auto add = [&](const Vec3& v, float s) {
            Velocity.x += v.x * s;
            Velocity.y += v.y * s;
            Velocity.z += v.z * s;
        };
        if (Input.KeyHeld(DIK_W)) add(dir, 1);
        if (Input.KeyHeld(DIK_S)) add(dir, -1);
        if (Input.KeyHeld(DIK_A)) add(strafe, 1);
        if (Input.KeyHeld(DIK_D)) add(strafe, -1);
        // Comes after the direction keys because it multiplies what they have built up.
        if (Input.KeyHeld(DIK_LSHIFT)) Velocity = {Velocity.x * 5, Velocity.y * 5, Velocity.z * 5};
    }
    if (Input.KeyPressed(DIK_LMENU) && !Scene.IsSceneRunning() && !modal) {
        PanelsShown = !PanelsShown;
        // Hiding the panels gives the mouse to the camera: it is frozen and, with a window,
        // reports relative movement. Showing the panels undoes both.
        MouseFrozen = !PanelsShown;
        if (HasWindow()) SetRelativeMouse(!PanelsShown);
    }
    // A running scene's keys go to its controllers, and the editing shortcuts below are not
    // reached.
    if (Scene.IsSceneRunning()) {
        for (auto& c : Scene.Controllers) c->OnEditorKeys();
        return;
    }
    if (!modal && !typing) EditKeys();
}

void C_App::EditKeys() {
    const bool ctrl = Input.KeyDown(DIK_LCONTROL) || Input.KeyDown(DIK_RCONTROL);
    if (Input.KeyPressed(DIK_F1)) {
        // Edits not yet recorded become an undo step before the run can change the scene. The
        // selection is cleared before the start, as the "IDCP_Start" button does.
        Commands.Checkpoint();
        Selection.Select(nullptr);
        Scene.StartRunning();
        return;
    }
    // Tested before the Ctrl split, so Delete works with or without Ctrl.
    if (Input.KeyPressed(DIK_DELETE)) Commands.DeleteSelected();
    if (!ctrl) {
        // The selection's own keys (a track's P, Y, T ...); Ctrl chords stay the editor's.
        if (Scene.SelectedModifier) Scene.SelectedModifier->OnEditorKeys();
        else if (Scene.Selected) Scene.Selected->OnEditorKeys();
        return;
    }
    // The chain acts on one chord in a pass; with Z and Y pressed together only the undo happens.
    if (Input.KeyPressed(DIK_Z)) {
        if (!Commands.Undo()) Status("Nothing to undo");
    } else if (Input.KeyPressed(DIK_Y)) {
        if (!Commands.Redo()) Status("Nothing to redo");
    } else if (Input.KeyPressed(DIK_S)) {
        SaveOrAsk();
    } else if (Input.KeyPressed(DIK_L)) {
        OpenFileWindow(false);
    } else if (Input.KeyPressed(DIK_P)) {
        Gui.Show("IDD_NODEED", !Gui.IsVisible("IDD_NODEED"));
    } else if (Input.KeyPressed(DIK_O)) {
        Scene.ShowEditorIcons = !Scene.ShowEditorIcons;
    } else if (Input.KeyPressed(DIK_A)) {
        NodeList.Open();
    } else if (Input.KeyPressed(DIK_J)) {
        CaptureCubeMap();
    }
}

// ---- panels ------------------------------------------------------------------------------------

void C_App::ProcessPanels() {
    // Quit is read even while the scene runs; the other panels wait until it stops. A modal window
    // holds back all of them.
    if (Gui.GetModal() == GuiManager::kNoModal) {
        if (Clicked(Gui, "IDCP_Quit")) {
            // Takes the same path as closing the window, so unsaved changes bring up the question
            // and Destroy waits for the answer.
            if (OnCloseRequest()) Destroy(0);
        }
        if (!Scene.IsSceneRunning()) {
            Selection.ProcessPanels();
            ControlPanel();
            NodeEditorPanel();
            FileWindow();
            QuestionWindow();
            ExportPanel();
            NodeList.Process();
            OptionsPanel.Process();
        }
    }
    // Comes last so that whatever the panels changed in this pass is covered by the same
    // checkpoint.
    FinishEdits();
}

void C_App::ControlPanel() {
    // A type button's widget name leads to its type name through the list BuildTypeButtons made.
    for (const TTypeButton& b : TypeButtons)
        if (Clicked(Gui, b.Button.c_str())) CreateAtCamera(b.Type.c_str());
    if (Clicked(Gui, "IDCP_CopyNode") && Commands.CopySelected()) Selection.SetTool(CEditorSelection::kToolMove);
    if (Clicked(Gui, "IDCP_DelNode")) Commands.DeleteSelected();
    if (Clicked(Gui, "IDCP_HidePanel")) Gui.Show("IDD_NODEED", !Gui.IsVisible("IDD_NODEED"));
    if (Clicked(Gui, "IDCP_Additional")) Scene.ShowEditorIcons = !Scene.ShowEditorIcons;
    // Undo is tried only after the click, and the message appears only when it reports that
    // nothing was undone.
    if (Clicked(Gui, "IDCP_Undo") && !Commands.Undo()) Status("Nothing to undo");
    if (Clicked(Gui, "IDCP_Redo") && !Commands.Redo()) Status("Nothing to redo");
    if (Clicked(Gui, "IDCP_New")) {
        // The 1 is kActionNew, which is local to C_AppFiles.cpp.
        if (Commands.IsDirty()) Ask("The scene has unsaved changes. Start a new one anyway?", 1);
        else RunAction(1);
    }
    if (Clicked(Gui, "IDCP_Load")) OpenFileWindow(false);
    if (Clicked(Gui, "IDCP_Save")) SaveOrAsk();
    if (Clicked(Gui, "IDCP_SaveAs")) OpenFileWindow(true);
    if (Clicked(Gui, "IDCP_NodeList")) NodeList.Open();
    if (Clicked(Gui, "IDCP_Options")) OptionsPanel.Open();
    if (Clicked(Gui, "IDCP_Start")) {
        Commands.Checkpoint();
        Selection.Select(nullptr);
        Scene.StartRunning();
    }
}

// Carries panel input into the selected node. A selected modifier handles its own panel events,
// and the node's property table is applied only when no modifier is selected. The start-up
// switches and modifier lists further down work in both cases.
void C_App::NodeEditorPanel() {
    TNode* node = Scene.Selected;
    if (!node) return;
    if (Scene.SelectedModifier) Scene.SelectedModifier->OnPanelEvent();
    else {
        node->OnPanelEvent();
        // Null when the node's type has no property table, so such a node relies on OnPanelEvent
        // alone.
        if (BoundTable) {
            CPropertyRollouts::Apply(Gui, *BoundTable, node);
            CPropertyRollouts::FinishTextureEntry(Gui, *BoundTable, node);
        }
    }
    if (Clicked(Gui, "IDNE_Active")) node->ActiveOnStartUp = !node->ActiveOnStartUp;
    if (Clicked(Gui, "IDNE_Show")) node->ShowOnStartUp = !node->ShowOnStartUp;
    if (Gui.WasEvent("IDNE_GFXSel", GUI_EV_COMBO) || Gui.WasEvent("IDNE_GFXSel", GUI_EV_SELECTION)) {
        const int i = Gui.GetSelectedIndex("IDNE_GFXSel");
        // Row 0 adds nothing, and neither does -1, the value for no selection.
        if (i > 0) {
            std::string type = Gui.GetItemText("IDNE_GFXSel", i);
            if (!Commands.AddModifier(type.c_str())) Status("The node has a " + type + " modifier already");
        }
    }
    if (Gui.WasEvent("IDNE_GFXLIST", GUI_EV_SELECTION) || Gui.WasEvent("IDNE_GFXLIST", GUI_EV_COMBO)) {
        const int i = Gui.GetSelectedIndex("IDNE_GFXLIST");
        // With three modifiers, row 0 is Modifiers[2], row 2 is Modifiers[0], and row 3, equal to
        // the count, is the node. The range test keeps an index of -1 away from the array.
        const int count = int(node->Modifiers.size());
        // Modifiers are listed last first, the node itself last.
        if (i >= 0 && i < count) Selection.Select(node, node->Modifiers[size_t(count - 1 - i)].get());
        else if (i == count && Scene.SelectedModifier) Selection.Select(node, nullptr);
    }
    if (Clicked(Gui, "IDNE_GFXDel")) Commands.RemoveSelectedModifier();
}

void C_App::RefreshPanels() {
    char text[64];
    snprintf(text, sizeof text, "%.0f fps", double(FramesPerSecond));
    Gui.SetText("IDST_Fps", text);
    OptionsPanel.Refresh();
}

// An edit is finished when the GUI reported an event, a key was pressed or a drag ended, and
// nothing is still in progress (a drag, an open picker or entry): that becomes one undo step.
void C_App::FinishEdits() {
    // A negative axis means the manipulator is not held.
    const bool dragging = Scene.Manipulator.GrabbedAxis() >= 0;
    const bool ended = WasDragging && !dragging;
    // Stored before the early return, so the pass after a drag can still see that one was under
    // way.
    WasDragging = dragging;
    // Skips the title as well, so the unsaved mark catches up once the drag, modal window or run
    // is over.
    if (Scene.IsSceneRunning() || dragging || Gui.GetModal() != GuiManager::kNoModal) return;
    // A button going up over the view ends a mouse edit of the selection's own (a terrain
    // stroke, a grass click): one step, whatever it changed.
    const bool released = Gui.GetMouseState() == GuiManager::kLeftReleased;
    if (ended || released || Gui.LastEventCode() != 0 || Input.EventCount > 0) Commands.Checkpoint();
    UpdateTitle();
}

std::string C_App::Title() const {
    std::string t = "Tavik - " + Commands.DocumentName();
    if (Commands.IsDirty()) t += " *";
    return t;
}

void C_App::UpdateTitle() {
    std::string t = Title();
    // Called in nearly every pass, so the window title and the label are touched only when the
    // text differs.
    if (t == ShownTitle) return;
    ShownTitle = t;
    if (HasWindow()) Window.SetTitle(t.c_str());
    // Skips the 8 characters of "Tavik - " so the label shows just the document name and its mark;
    // a change to the prefix in Title must change this number.
    Gui.SetText("IDST_Scene", t.c_str() + 8);
}
