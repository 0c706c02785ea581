// The panels of the sprite emitters, point ("IDD_ParticaleEmmiter", "IDPRE_") and box
// ("IDD_ParticaleBoxEmmiter", "IDPRBE_"): the texture, chosen through the data-file dialog, and
// the alpha check box. The numbers are in the property rollouts below them.
#include <string>

#include "gui/GuiManager.h"
#include "gui/PanelControls.h"
#include "nodes/env/TNode_ParticaleEmmiter.h"
#include "scene/TScene.h"

namespace {

struct TNames {
    const char* Dialog;
    std::string Tex, Load, Alpha;
};

TNames NamesOf(bool box) {
    const std::string p = box ? "IDPRBE_" : "IDPRE_";
    return {box ? "IDD_ParticaleBoxEmmiter" : "IDD_ParticaleEmmiter", p + "Tex", p + "Load", p + "Alpha"};
}

}  // namespace

void TNode_ParticaleEmmiter::ShowPanel(bool show) {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    gui->Show(NamesOf(UsesScaleBox()).Dialog, show);
    if (show) ApplyPanel();
}

void TNode_ParticaleEmmiter::OnPanelEvent() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    const TNames n = NamesOf(UsesScaleBox());
    if (PanelClicked(*gui, n.Load.c_str()))
        gui->OpenDataFileDialog("SelectTexture", "*.*", kTextureFolder,
                                [this](const std::string& folder, const std::string& file) {
                                    OnTextureChosen(folder, file);
                                });
    // The check box turns itself over on the press; the node follows it at once, before the
    // panel is filled from the node again.
    if (gui->WasEvent(n.Alpha.c_str(), GUI_EV_LEFT_DOWN) || gui->WasEvent(n.Alpha.c_str(), GUI_EV_LEFT_UP))
        UseAlpha = gui->GetValue(n.Alpha.c_str()) != 0;
}

void TNode_ParticaleEmmiter::ApplyPanel() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    const TNames n = NamesOf(UsesScaleBox());
    ShowPicture(*gui, n.Tex.c_str(), Texture);
    gui->SetText(n.Load.c_str(), TexName);
    gui->SetValue(n.Alpha.c_str(), UseAlpha ? 1 : 0);
}

bool TNode_ParticaleEmmiter::OnTextureChosen(const std::string& folder, const std::string& file) {
    char name[sizeof TexName];
    if (!ChosenNameUnder(kTextureFolder, folder, file, name, sizeof name, "Particle texture")) return false;
    LoadTexture(name);
    return true;
}
