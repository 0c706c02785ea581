// The path modifier's editor panel "IDD_GFXTrack".
#include <cmath>

#include "gui/GuiManager.h"
#include "gui/PanelControls.h"
#include "nodes/logic/TNode_GFX_Track.h"
#include "platform/Text.h"
#include "scene/TScene.h"

namespace {

// The slider runs 0..100 over a full turn.
constexpr float kDegreesPerStep = 3.6f;

}  // namespace

void TNode_GFX_Track::ShowPanel(bool show) {
    // Comes before the gui check, so a test run ends and the owner is put back even without a gui.
    if (!show && TestRun && Following) Stop();
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    gui->Show(EditorDialog(), show);
    if (!show) return;
    gui->ClearItems("IDGFTRName");
    int chosen = -1;
    if (const TTypeEntry* tracks = Scene ? Scene->FindTypeList("Track") : nullptr)
        for (TNode* n : tracks->Nodes) {
            // The count before adding is the index this item will get.
            if (EqualNoCase(n->Name, TrackName)) chosen = gui->GetItemCount("IDGFTRName");
            gui->AddItem("IDGFTRName", n->Name);
        }
    gui->SetSelectedIndex("IDGFTRName", chosen);
    gui->SetText("IDGFTRTrg", TrigerName);
    gui->SetRange("IDGFTRRot", 100);
    // Rotate 90 gives step 25, and 25 x kDegreesPerStep gives 90 back; 91 is shown as 25 too.
    gui->SetValue("IDGFTRRot", static_cast<int>(std::lround(Rotate / 360.0f * 100.0f)));
    gui->SetValue("IDGFTR_Tst", Following && TestRun ? 1 : 0);
}

void TNode_GFX_Track::ToggleTestRun() {
    if (Following) Stop();
    else Start(true);
}

void TNode_GFX_Track::OnPanelEvent() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    if (PanelChosen(*gui, "IDGFTRName")) {
        int i = gui->GetSelectedIndex("IDGFTRName");
        // Changes the name alone: a run under way keeps its track until the next Start.
        if (i >= 0) CopyText(TrackName, gui->GetItemText("IDGFTRName", i));
    } else if (gui->WasEvent("IDGFTRRot", GUI_EV_VALUE)) {
        Rotate = static_cast<float>(gui->GetValue("IDGFTRRot")) * kDegreesPerStep;
    } else if (PanelClicked(*gui, "IDGFTR_Tst")) {
        ToggleTestRun();
        // Start can fail, so the button shows what really happened: without a usable track it goes
        // back to 0.
        gui->SetValue("IDGFTR_Tst", Following ? 1 : 0);
    }
}

void TNode_GFX_Track::RefreshPanel() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    // OnPanelEvent has no branch for this field, so its text reaches TrigerName here.
    if (gui) CopyText(TrigerName, gui->GetText("IDGFTRTrg"));
}
