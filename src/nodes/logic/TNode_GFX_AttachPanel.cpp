// The attachment modifier in the editor: its panel "IDD_GFXAttach", key H and the manipulator.
#include <cmath>
#include <cstring>
#include <string>

#include "gui/GuiManager.h"
#include "gui/PanelControls.h"
#include "mesh/TEMDMesh.h"
#include "mesh/TNode_Model.h"
#include "nodes/logic/TNode_GFX_Attach.h"
#include "platform/Text.h"
#include "platform/window/KeyCodes.h"
#include "render/Input.h"
#include "render/Math.h"
#include "scene/TScene.h"

namespace {


// The manipulator hands back what was pushed up to rounding: taking that as a move would only
// add rounding to the offset on every frame.
bool Near(const Matrix& a, const Matrix& b) {
    // The tolerance grows with the value: 1e-5 for an entry of 0, about 0.01 for a coordinate of
    // 1000.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.Data()[i] - b.Data()[i]) > 1e-5f * (1 + std::fabs(a.Data()[i]))) return false;
    return true;
}

}  // namespace

void TNode_GFX_Attach::FillLocatorList() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    gui->ClearItems("IDGFAttLoc");
    // Locators are added in mesh order with none left out, so a list position equals a
    // LocatorIndex. A target that is not a TNode_Model leaves the list empty.
    auto* model = TargetIsModel ? dynamic_cast<TNode_Model*>(Target) : nullptr;
    if (TEMDMesh* mesh = model ? model->Mesh() : nullptr)
        for (const TEMDLocator& l : mesh->Locators) gui->AddItem("IDGFAttLoc", l.Name);
    gui->SetSelectedIndex("IDGFAttLoc", LocatorIndex);
}

void TNode_GFX_Attach::ShowPanel(bool show) {
    PanelShown = show;
    CheckTarget();
    if (!Target && show && AttachName[0]) ResolveTarget();
    // Done before the gui check, so hiding the panel lets the target update again even without a
    // gui.
    if (Target) Target->SetUpdating(!show);
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    gui->Show(EditorDialog(), show);
    if (!show) return;
    gui->ClearItems("IDGFAttName");
    int chosen = -1;
    if (const TTypeEntry* models = Scene ? Scene->FindTypeList("Model") : nullptr)
        for (TNode* n : models->Nodes) {
            if (n == Owner) continue;
            // Taken before the item is added, so the count is the item's own index. The position
            // in models->Nodes would not do, because the owner is left out of the list.
            if (strcmp(n->Name, AttachName) == 0) chosen = gui->GetItemCount("IDGFAttName");
            gui->AddItem("IDGFAttName", n->Name);
        }
    gui->SetSelectedIndex("IDGFAttName", chosen);
    FillLocatorList();
    gui->SetValue("IDGFAttAttachSize", AttachSize ? 1 : 0);
}

void TNode_GFX_Attach::OnPanelEvent() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    if (PanelChosen(*gui, "IDGFAttName")) {
        int i = gui->GetSelectedIndex("IDGFAttName");
        if (i < 0) return;
        std::string name = gui->GetItemText("IDGFAttName", i);
        ChooseTarget(name.c_str());
        // ChooseTarget has set LocatorIndex back to -1, so the locators are listed anew with that
        // selection; the manipulator is placed last, from the finished offset.
        FillLocatorList();
        PushToManipulator();
    } else if (PanelChosen(*gui, "IDGFAttLoc")) {
        int i = gui->GetSelectedIndex("IDGFAttLoc");
        if (i < 0) return;
        ChooseLocator(i);
        PushToManipulator();
    } else if (PanelClicked(*gui, "IDGFAttResetOffset")) {
        ResetOffset();
        PushToManipulator();
    } else if (PanelClicked(*gui, "IDGFAttAttachSize")) {
        ToggleAttachSize();
        gui->SetValue("IDGFAttAttachSize", AttachSize ? 1 : 0);
    }
}

void TNode_GFX_Attach::OnEditorKeys() {
    const CInput* input = ServicesOf(Scene).Input;
    if (!input || !input->KeyPressed(DIK_H)) return;
    // An identity offset puts the owner exactly on the target's frame.
    ResetOffset();
    PushToManipulator();
}

void TNode_GFX_Attach::PushToManipulator() {
    if (!Scene) return;
    TManipulator& m = Scene->Manipulator;
    Matrix w;
    if (!OwnerFrame(w)) {
        m.Enabled = false;
        return;
    }
    m.Enabled = true;
    m.Position = {w._41, w._42, w._43};
    // The matrix is split as the manipulator stores it: translation into Position, the rest into
    // Rotation.
    w._41 = w._42 = w._43 = 0;
    m.Rotation = w;
    m.ScaleAxes = 0;
}

void TNode_GFX_Attach::PullFromManipulator() {
    if (!Scene) return;
    const TManipulator& m = Scene->Manipulator;
    // Joins position and rotation into one matrix, the reverse of PushToManipulator, so both can
    // be compared with OwnerFrame in one go.
    Matrix placed = m.Rotation;
    placed._41 = m.Position.x;
    placed._42 = m.Position.y;
    placed._43 = m.Position.z;
    Matrix w;
    if (!OwnerFrame(w) || Near(placed, w)) return;
    SetOffsetFromWorld(m.Position, m.Rotation);
}
