// The path camera in the editor: its panel "IDD_CameraTrack", its keys, point picking and the
// manipulator.
#include "gui/GuiManager.h"
#include "gui/PanelControls.h"
#include "nodes/logic/PathEditing.h"
#include "nodes/logic/TNode_CameraTrack.h"
#include "platform/window/KeyCodes.h"
#include "render/Input.h"
#include "scene/TScene.h"

namespace {

// Without a scene this is the origin.
Vec3 EditorCameraPosition(const TScene* scene) {
    return scene ? Vec3{scene->SceneCamera.X, scene->SceneCamera.Y, scene->SceneCamera.Z} : Vec3{};
}

// The anchor fields: edit box, and how Enter stores it.
struct TAnchorField {
    const char* Name;
    float TCameraPoint::*Value;
    bool (TNode_CameraTrack::*Set)(float);
};
// ShowPanel reads through Value and OnPanelEvent stores through Set, so one row serves both
// directions. Storing goes through the setters because they replace a zero speed and restart the
// run.
const TAnchorField kAnchorFields[3] = {
    {"IDCT_ESP", &TCameraPoint::Speed, &TNode_CameraTrack::SetSelectedSpeed},
    {"IDCT_EFZ", &TCameraPoint::FreezeTime, &TNode_CameraTrack::SetSelectedFreeze},
    {"IDCT_ERSP", &TCameraPoint::RotSpeed, &TNode_CameraTrack::SetSelectedRotSpeed},
};

}  // namespace

// Fills the controls from the node and changes nothing in it, so the handlers below call it after
// an action to show what was really stored. Hiding needs no work here.
void TNode_CameraTrack::ShowPanel(bool show) {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui || !show) return;
    const bool anchor = Path.IsAnchor(SelectedPoint);
    for (const TAnchorField& f : kAnchorFields) {
        gui->SetStyle(f.Name, anchor ? 2 : 1);  // signed real, or read-only on a control point
        if (anchor) ShowPanelFloat(*gui, f.Name, Path.Points[SelectedPoint].*f.Value);
        else gui->SetText(f.Name, "");
    }
    gui->SetStyle("IDCT_EFOV", 2);
    ShowPanelFloat(*gui, "IDCT_EFOV", FOV);
    gui->SetValue("IDCT_Loop", Path.Looped ? 1 : 0);
    // With a control point or nothing selected, both anchor check boxes show as off.
    gui->SetValue("IDCT_UseTPt", anchor && Path.Points[SelectedPoint].UseTPoint ? 1 : 0);
    gui->SetValue("IDCT_AutoTangent", anchor && Path.Points[SelectedPoint].AutoGenTangent ? 1 : 0);
    gui->SetValue("IDCT_Tst", Viewing ? 1 : 0);
}

// An index outside the path clears the selection, and the manipulator then goes to the node's own
// position.
void TNode_CameraTrack::SelectPoint(int i) {
    SelectedPoint = (i >= 0 && i < Path.PointCount) ? i : -1;
    SelectedTarget = -1;
    PushToManipulator();
    ShowPanel(true);
}

void TNode_CameraTrack::SelectTarget(int anchor) {
    if (!Path.IsAnchor(anchor) || !Path.Points[anchor].UseTPoint) return;
    // Both selections name the same anchor, so the anchor fields and keys act on the owner of the
    // target. TargetSelected is then true, which makes the push below use the target's position.
    SelectedPoint = SelectedTarget = anchor;
    PushToManipulator();
    ShowPanel(true);
}

void TNode_CameraTrack::ToggleViewing() { SetViewing(!Viewing); }

void TNode_CameraTrack::SetSelected(bool selected) {
    TNode::SetSelected(selected);
    // When nothing was being looked through, this leaves the scene camera alone.
    if (!selected) SetViewing(false);
}

TCameraPathHit TNode_CameraTrack::Pick(const Matrix& view, const Matrix& projection, float width, float height,
                                       float px, float py) const {
    // The drawn points first, then the targets in use, picked as one set.
    Vec3 candidates[2 * kPathMaxPoints];
    // Maps a candidate back to its point index. A point adds at most two candidates, itself and
    // its target, hence twice the capacity.
    int owner[2 * kPathMaxPoints];
    int count = 0;
    const int drawn = Path.Looped ? Path.PointCount - 1 : Path.PointCount;
    for (int i = 0; i < drawn; ++i) {
        candidates[count] = Path.Points[i].Pos;
        owner[count++] = i;
    }
    // Candidates below this number are points, the rest targets. An open path of 7 points with
    // targets on anchors 0 and 3 has candidates 0 to 6 and then 7 and 8; a pick of 8 gives owner 3
    // and so hit.Target = 3.
    const int points = count;
    for (int i = 0; i < Path.PointCount; ++i)
        if (Path.IsAnchor(i) && Path.Points[i].UseTPoint) {
            candidates[count] = Path.Points[i].Target;
            owner[count++] = i;
        }
    TCameraPathHit hit;
    // The closing point was left out above, so skipLast is false; otherwise the last candidate,
    // perhaps a target, could not be picked.
    const int k = PickPathPoint(candidates, count, false, view, projection, width, height, px, py);
    if (k < 0) return hit;
    (k < points ? hit.Point : hit.Target) = owner[k];
    return hit;
}

// Handles one event per call: a field's Enter returns before the buttons are looked at.
void TNode_CameraTrack::OnPanelEvent() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    for (const TAnchorField& f : kAnchorFields)
        if (gui->WasEvent(f.Name, GUI_EV_ENTER)) {
            float v = 0;
            // Text that is not a whole number expression stores nothing, and the refresh puts the
            // old value back.
            if (ParseWholeFloat(gui->GetText(f.Name), v)) (this->*f.Set)(v);
            ShowPanel(true);
            return;
        }
    if (gui->WasEvent("IDCT_EFOV", GUI_EV_ENTER)) {
        float fov = 0;
        if (ParseWholeFloat(gui->GetText("IDCT_EFOV"), fov)) SetFOV(fov);
        ShowPanel(true);
        return;
    }
    bool edited = false;
    if (PanelClicked(*gui, "IDCT_Loop")) edited = ToggleLoop();
    else if (PanelClicked(*gui, "IDCT_UseTPt")) edited = ToggleUseTarget();
    else if (PanelClicked(*gui, "IDCT_AutoTangent")) edited = ToggleAutoTangent();
    else if (PanelClicked(*gui, "IDCT_Add")) edited = AddAnchor(EditorCameraPosition(Scene));
    else if (PanelClicked(*gui, "IDCT_Del")) edited = DeleteSelectedAnchor();
    else if (PanelClicked(*gui, "IDCT_Tst")) ToggleViewing();
    else return;
    // An edit may have changed which point is selected or where it lies, so the manipulator has to
    // follow.
    if (edited) PushToManipulator();
    ShowPanel(true);  // also puts back a check box whose change was refused
}

// The keys are tested in order and the first one pressed wins, so a frame makes at most one
// change. A refused edit still refreshes the panel but leaves the manipulator where it is.
void TNode_CameraTrack::OnEditorKeys() {
    const CInput* input = ServicesOf(Scene).Input;
    if (!input) return;
    bool edited = false;
    if (input->KeyPressed(DIK_P)) edited = AddAnchor(EditorCameraPosition(Scene));
    else if (input->KeyPressed(DIK_Y)) edited = DeleteSelectedAnchor();
    else if (input->KeyPressed(DIK_T)) edited = ToggleLoop();
    else if (input->KeyPressed(DIK_R)) edited = ToggleUseTarget();
    else if (input->KeyPressed(DIK_E)) edited = SetSelectedTarget(EditorCameraPosition(Scene));
    else if (input->KeyPressed(DIK_O)) edited = ToggleAutoTangent();
    else if (input->KeyPressed(DIK_F12)) ToggleViewing();
    else return;
    if (edited) PushToManipulator();
    ShowPanel(true);
}

void TNode_CameraTrack::OnViewportClick(int x, int y) {
    if (Viewing) return;  // the path is not drawn while looking through it
    TViewClick click;
    if (!TakeViewClick(Scene, x, y, click)) return;
    // A click that hits neither a point nor a target keeps the current selection.
    const TCameraPathHit hit = Pick(click.View, click.Projection, click.Width, click.Height, float(x), float(y));
    if (hit.Target >= 0) SelectTarget(hit.Target);
    else if (hit.Point >= 0) SelectPoint(hit.Point);
}

// A selected target goes before its anchor, which is selected along with it. PullFromManipulator
// makes the same choice, so that a drag is compared with the position that was pushed.
void TNode_CameraTrack::PushToManipulator() {
    if (TargetSelected()) PushPointToManipulator(Scene, Path.Points[SelectedTarget].Target);
    else PushPathToManipulator(*this);
}

void TNode_CameraTrack::PullFromManipulator() {
    if (!TargetSelected()) {
        PullPathFromManipulator(*this);
        return;
    }
    // A target is a point: it moves, and a turn has nothing to turn.
    Vec3 to;
    Matrix turn;
    bool moved = false, turned = false;
    if (PullPointFromManipulator(Scene, Path.Points[SelectedTarget].Target, to, moved, turn, turned) && moved)
        MoveSelectedTarget(to);
}
