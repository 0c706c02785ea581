// The point-light flare's panel "IDD_PL_Flare": its texture, chosen through the data-file
// dialog, and its size.
#include "gui/GuiManager.h"
#include "gui/PanelControls.h"
#include "nodes/env/TNode_GFX_PL_Flare.h"
#include "scene/TScene.h"

namespace {
// Size = 0.15 x position + 0.1, so position 0 still gives a sprite of 0.1 rather than nothing.
constexpr TSliderMap kSize{0.15f, 0.1f, 100};
}

void TNode_GFX_PL_Flare::ShowPanel(bool show) {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    gui->Show(EditorDialog(), show);
    if (!show) return;
    SetSliderRange(*gui, "IDPLF_Size", kSize);
    ShowSliderValue(*gui, "IDPLF_Size", Size, kSize);
    RefreshPanel();
}

void TNode_GFX_PL_Flare::OnPanelEvent() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    if (PanelClicked(*gui, "IDPLF_Load"))
        gui->OpenDataFileDialog("SelectTexture", "*.*", kTextureFolder,
                                [this](const std::string& folder, const std::string& file) {
                                    // The callback holds a bare pointer to this node, which must
                                    // still exist when the dialog answers.
                                    OnTextureChosen(folder, file);
                                });
    // Read only after a move: the default 3.0 lies between positions 19 (2.95) and 20 (3.1), so
    // reading an untouched slider could alter it.
    if (SliderMoved(*gui, "IDPLF_Size")) Size = SliderReading(*gui, "IDPLF_Size", kSize);
}

void TNode_GFX_PL_Flare::RefreshPanel() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    ShowSliderValue(*gui, "IDPLF_Size", Size, kSize);
    ShowPicture(*gui, "IDPLF_Tex", Texture);
    gui->SetText("IDPLF_Load", TexName);
}

bool TNode_GFX_PL_Flare::OnTextureChosen(const std::string& folder, const std::string& file) {
    char name[sizeof TexName];
    // The name is built in a local buffer, so a refused choice leaves the current TexName and
    // Texture as they were.
    if (!ChosenNameUnder(kTextureFolder, folder, file, name, sizeof name, "Flare texture")) return false;
    LoadTexture(name);
    return true;
}
