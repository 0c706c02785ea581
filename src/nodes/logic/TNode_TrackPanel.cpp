// The track in the editor: its panel "IDD_Track", its keys, point picking and the manipulator.
#include "gui/GuiManager.h"
#include "gui/PanelControls.h"
#include "nodes/logic/PathEditing.h"
#include "nodes/logic/TNode_Track.h"
#include "platform/window/KeyCodes.h"
#include "render/Input.h"
#include "scene/TScene.h"

namespace {

Vec3 EditorCameraPosition(const TScene* scene) {
    return scene ? Vec3{scene->SceneCamera.X, scene->SceneCamera.Y, scene->SceneCamera.Z} : Vec3{};
}

}  // namespace

void TNode_Track::ShowPanel(bool show) {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui || !show) return;
    // Control points carry no speed of their own, so the field is filled for anchors only and
    // blanked otherwise.
    const bool anchor = Path.IsAnchor(SelectedPoint);
    gui->SetStyle("IDTRK_ESP", anchor ? 2 : 1);  // signed real, or read-only on a control point
    if (anchor) ShowPanelFloat(*gui, "IDTRK_ESP", Path.Points[SelectedPoint].Speed);
    else gui->SetText("IDTRK_ESP", "");
    gui->SetValue("IDTRK_Loop", Path.Looped ? 1 : 0);
}

void TNode_Track::SelectPoint(int i) {
    // Anything outside the list means no selection: with 4 points, index 4 becomes -1.
    SelectedPoint = (i >= 0 && i < Path.PointCount) ? i : -1;
    PushToManipulator();
    ShowPanel(true);
}

void TNode_Track::OnPanelEvent() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    bool edited = false;
    if (gui->WasEvent("IDTRK_ESP", GUI_EV_ENTER)) {
        float speed = 0;
        // Text that does not parse never reaches the track. A typed 0 reappears as 0.01, because
        // the panel is refilled from the stored speed.
        edited = ParseWholeFloat(gui->GetText("IDTRK_ESP"), speed) && SetSelectedSpeed(speed);
        ShowPanel(true);  // the stored value, or the old one when the text was refused
        return;
    }
    // One event performs at most one edit. Events from other controls leave through the last
    // branch, so the refill below does not replace a speed still being typed.
    if (PanelClicked(*gui, "IDTRK_Loop")) edited = ToggleLoop();
    else if (PanelClicked(*gui, "IDTRK_Add")) edited = AddAnchor(EditorCameraPosition(Scene));
    else if (PanelClicked(*gui, "IDTRK_Del")) edited = DeleteSelectedAnchor();
    else return;
    // Adding or deleting changes SelectedPoint, so the manipulator has to be placed again.
    if (edited) PushToManipulator();
    ShowPanel(true);  // a refused toggle puts the check box back
}

void TNode_Track::OnEditorKeys() {
    const CInput* input = ServicesOf(Scene).Input;
    if (!input) return;
    bool edited = false;
    if (input->KeyPressed(DIK_P)) edited = AddAnchor(EditorCameraPosition(Scene));
    else if (input->KeyPressed(DIK_Y)) edited = DeleteSelectedAnchor();
    else if (input->KeyPressed(DIK_T)) edited = ToggleLoop();
    // Unlike a click on the check box, a refused key press has changed nothing in the panel, so
    // there is nothing to put back.
    if (!edited) return;
    PushToManipulator();
    ShowPanel(true);
}

void TNode_Track::OnViewportClick(int x, int y) {
    TViewClick click;
    if (!TakeViewClick(Scene, x, y, click)) return;
    int hit = PickPathPoint(Path, click.View, click.Projection, click.Width, click.Height, float(x), float(y));
    // A click that hits no point keeps the current selection.
    if (hit >= 0) SelectPoint(hit);
}

void TNode_Track::PushToManipulator() { PushPathToManipulator(*this); }
void TNode_Track::PullFromManipulator() { PullPathFromManipulator(*this); }
