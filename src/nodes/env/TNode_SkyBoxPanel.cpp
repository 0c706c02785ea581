// The sky box's panel "IDD_SkyBox": the side list, the side's texture preview and its file.
#include "gui/GuiManager.h"
#include "gui/PanelControls.h"
#include "nodes/env/TNode_SkyBox.h"
#include "scene/TScene.h"

namespace {

// Must follow the order of the Side enum: the position in the list is used directly as
// SelectedSide and so as the index into Sides.
constexpr const char* kSideNames[TNode_SkyBox::SideCount] = {"Front Side", "Back Side", "Right Side",
                                                            "Left Side",  "Up Side",   "Down Side"};
// Where the dialog opens; the sides load from kSideFolder, which names the same folder.
constexpr const char* kSideRoot = "Data/Textures/SkyBox/";

// The selected side's texture and file name.
void ShowSide(GuiManager& gui, const TNode_SkyBox& sky) {
    const TNode_SkyBox::TSide& side = sky.Sides[sky.SelectedSide];
    ShowPicture(gui, "IDSB_Tex", side.Texture);
    gui.SetText("IDSB_Load", side.FileName);
}

}  // namespace

void TNode_SkyBox::ShowPanel(bool show) {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    gui->Show("IDD_SkyBox", show);
    if (!show) return;
    // ShowSide indexes Sides without a check of its own, so an index out of range falls back to
    // the front side first.
    if (SelectedSide < 0 || SelectedSide >= SideCount) SelectedSide = 0;
    // The list is refilled each time the panel opens; without clearing, the six names would pile
    // up.
    gui->ClearItems("IDSB_Sides");
    for (const char* name : kSideNames) gui->AddItem("IDSB_Sides", name);
    gui->SetSelectedIndex("IDSB_Sides", SelectedSide);
    ShowSide(*gui, *this);
}

void TNode_SkyBox::OnPanelEvent() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    if (gui->WasEvent("IDSB_Sides", GUI_EV_SELECTION)) {
        const int i = gui->GetSelectedIndex("IDSB_Sides");
        // An index outside the six sides, such as a negative one, keeps the former selection.
        if (i >= 0 && i < SideCount) SelectedSide = i;
        ShowSide(*gui, *this);
    }
    if (PanelClicked(*gui, "IDSB_Load"))
        gui->OpenDataFileDialog("Select Texture", "*.*", kSideRoot,
                                [this](const std::string& folder, const std::string& file) {
                                    // SelectedSide is read when the callback runs, so the file
                                    // goes to the side selected then, not to the one selected when
                                    // the dialog was opened.
                                    OnSideTextureChosen(folder, file);
                                });
}

// A refused choice leaves the side as it was. True means that the name was accepted and stored,
// not that a texture was loaded.
bool TNode_SkyBox::OnSideTextureChosen(const std::string& folder, const std::string& file) {
    if (SelectedSide < 0 || SelectedSide >= SideCount) return false;
    char name[sizeof Sides[0].FileName];
    if (!ChosenNameUnder(kSideRoot, folder, file, name, sizeof name, "Sky box side")) return false;
    SetSideTexture(SelectedSide, name);
    if (GuiManager* gui = ServicesOf(Scene).Gui) ShowSide(*gui, *this);
    return true;
}
