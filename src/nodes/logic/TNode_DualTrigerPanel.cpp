// The dual trigger's editor panel: its targets; the commands and delays are property rollouts.
#include <cstring>

#include "gui/GuiManager.h"
#include "gui/PanelControls.h"
#include "nodes/logic/TNode_DualTriger.h"
#include "platform/Text.h"
#include "scene/TScene.h"

void TNode_DualTriger::RefreshList() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    gui->ClearItems("IDDTRG_CList");
    // Items are added in the order of Targets, so a list position is also a target index. "Not
    // set" is display text; the target itself stays empty.
    for (const TTargetName& t : Targets) gui->AddItem("IDDTRG_CList", t.Text[0] ? t.Text : "Not set");
    gui->SetSelectedIndex("IDDTRG_CList", SelectedTarget);
}

void TNode_DualTriger::ShowPanel(bool show) {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui || !show) return;
    RefreshList();
    const bool valid = SelectedTarget >= 0 && SelectedTarget < static_cast<int>(Targets.size());
    // The field has to show the selected target, because ApplyPanel copies its text into whichever
    // target is selected.
    gui->SetText("IDDTRG_Node", valid ? Targets[size_t(SelectedTarget)].Text : "");
    gui->SetValue("IDDTRG_SendBoth", SendBothCmd ? 1 : 0);
}

void TNode_DualTriger::OnPanelEvent() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    if (PanelClicked(*gui, "IDDTRG_SendBoth")) {
        SendBothCmd = !SendBothCmd;
        gui->SetValue("IDDTRG_SendBoth", SendBothCmd ? 1 : 0);
        return;
    }
    if (PanelClicked(*gui, "IDDTRG_Add")) {
        AddTarget();
    } else if (PanelClicked(*gui, "IDdTRG_Del")) {
        if (!DeleteSelectedTarget()) return;
    } else if (PanelChosen(*gui, "IDDTRG_CList")) {
        int chosen = gui->GetSelectedIndex("IDDTRG_CList");
        // An index outside Targets becomes -1, which ShowPanel and ApplyPanel treat as no
        // selection.
        SelectedTarget = chosen >= 0 && chosen < static_cast<int>(Targets.size()) ? chosen : -1;
    } else {
        return;
    }
    // After an addition, a removal or a new choice the field still holds the old target's text;
    // reloading it keeps ApplyPanel from writing that into the new one.
    ShowPanel(true);
}

void TNode_DualTriger::ApplyPanel() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui || SelectedTarget < 0 || SelectedTarget >= static_cast<int>(Targets.size())) return;
    TTargetName& t = Targets[size_t(SelectedTarget)];
    // Compared after cutting to fit, so an overlong text does not refill the list every frame.
    TTargetName typed;
    CopyText(typed.Text, gui->GetText("IDDTRG_Node"));
    if (strcmp(t.Text, typed.Text) == 0) return;
    t = typed;
    // Refreshes the list alone; ShowPanel would also set the text field that is being typed in.
    RefreshList();
}
