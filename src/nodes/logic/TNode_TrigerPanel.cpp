// The trigger's editor panel "IDD_Triger".
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gui/GuiManager.h"
#include "gui/PanelControls.h"
#include "nodes/logic/TNode_Triger.h"
#include "platform/Text.h"
#include "scene/TScene.h"

namespace {

// The order is fixed by EachRecordField: target, command name, then the five parameters.
const char* const kRecordFields[7] = {"IDTRG_Node", "IDTRG_Cmd", "IDTRG_P1", "IDTRG_P2",
                                      "IDTRG_P3",   "IDTRG_P4",  "IDTRG_P5"};

// The record's texts in the order of kRecordFields; each keeps its own capacity.
template <class Visit>
void EachRecordField(TCommandRecord& r, Visit visit) {
    visit(kRecordFields[0], r.Node, sizeof r.Node);
    visit(kRecordFields[1], r.CommandName, sizeof r.CommandName);
    // Parameter i belongs to field 2 + i, so the last one, i = 4, lands on index 6, the end of the
    // table.
    for (int i = 0; i < 5; ++i) visit(kRecordFields[2 + i], r.Params[i], sizeof r.Params[i]);
}

}  // namespace

void TNode_Triger::RefreshList() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    gui->ClearItems("IDTRG_CList");
    // One row per record in the same order, so that a row index is also an index into Commands. A
    // record without a target still gets a readable row.
    for (const TCommandRecord& r : Commands) gui->AddItem("IDTRG_CList", r.Node[0] ? r.Node : "Not set");
    gui->SetSelectedIndex("IDTRG_CList", SelectedCommand);
}

void TNode_Triger::ShowSelectedCommand() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    const bool valid = SelectedCommand >= 0 && SelectedCommand < static_cast<int>(Commands.size());
    // With nothing selected, this blank record clears the seven fields through the same path that
    // fills them.
    TCommandRecord empty;
    TCommandRecord& shown = valid ? Commands[size_t(SelectedCommand)] : empty;
    EachRecordField(shown, [&](const char* field, const char* text, size_t) { gui->SetText(field, text); });
}

void TNode_Triger::ShowPanel(bool show) {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui || !show) return;
    gui->SetStyle("IDTRG_Delay", 2);  // signed real
    ShowPanelFloat(*gui, "IDTRG_Delay", TimeToSend);
    RefreshList();
    ShowSelectedCommand();
}

void TNode_Triger::OnPanelEvent() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    if (PanelClicked(*gui, "IDTRG_Add")) {
        AddCommand();
    } else if (PanelClicked(*gui, "IDTRG_Del")) {
        // Nothing was selected, so the list and the fields are still right.
        if (!DeleteSelectedCommand()) return;
    } else if (PanelChosen(*gui, "IDTRG_CList")) {
        int chosen = gui->GetSelectedIndex("IDTRG_CList");
        // The row comes from the control, so it is checked against the records before it is
        // stored.
        SelectedCommand = chosen >= 0 && chosen < static_cast<int>(Commands.size()) ? chosen : -1;
    } else {
        return;
    }
    RefreshList();
    // The fields must show the new selection before ApplyPanel next runs; otherwise the texts of
    // the record shown before would be copied into the newly selected one.
    ShowSelectedCommand();
}

void TNode_Triger::ApplyPanel() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    // "%f" as typed: what does not start with a number is 0.
    // "nan" would never count down past zero.
    if (!PanelShowsFloat(*gui, "IDTRG_Delay", TimeToSend)) {
        // Reached only when the field no longer shows TimeToSend, so an untouched field does not
        // replace the stored delay with its displayed digits.
        float delay = 0;
        // "2.5s" gives 2.5, since %f stops at the first character that does not fit; "abc" and
        // "inf" give 0. A negative delay is kept and fires on the first running update.
        if (sscanf(gui->GetText("IDTRG_Delay"), "%f", &delay) != 1 || !std::isfinite(delay)) delay = 0;
        TimeToSend = delay;
    }
    if (SelectedCommand < 0 || SelectedCommand >= static_cast<int>(Commands.size())) return;
    TCommandRecord& r = Commands[size_t(SelectedCommand)];
    // The fields are copied straight into the record, so the old target has to be saved first to
    // notice a change.
    char before[sizeof r.Node];
    CopyText(before, r.Node);
    // Here text is a plain pointer without its array size, hence the separate capacity: 64 for the
    // target, 32 for the command name.
    EachRecordField(r, [&](const char* field, char* text, size_t capacity) {
        CopyText(text, capacity, gui->GetText(field));
    });
    // The list names records by their target: keep its entry in step with the typing.
    if (strcmp(before, r.Node) != 0) RefreshList();
}
