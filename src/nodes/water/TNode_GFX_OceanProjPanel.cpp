// The projected texture's editor panel "IDD_OceanProj" and its manipulator override.
#include <cmath>
#include <cstdio>

#include "gui/GuiManager.h"
#include "gui/PanelControls.h"
#include "nodes/water/TNode_GFX_OceanProj.h"
#include "nodes/water/TNode_Ocean.h"
#include "platform/Text.h"
#include "render/Math.h"
#include "scene/TScene.h"

namespace {

constexpr const char* kFirstButton = "IDD_OcPrjTex";
constexpr const char* kSecondButton = "IDD_OcPrjTex2";
constexpr const char* kUseSecond = "IDD_OcPrjU2";
constexpr const char* kTile = "IDD_OcPrjTile";
constexpr const char* kPictures = "*.tga;*.dds;*.bmp;*.png;*.jpg;*.ifl";

// The tiling as typed: what "%f" reads, 1 when nothing (or no finite number) is there.
float ParseTile(const char* text) {
    float v = 0;
    if (!text || std::sscanf(text, "%f", &v) != 1 || !std::isfinite(v)) return 1.0f;
    return v;
}

}  // namespace

void TNode_GFX_OceanProj::PushToManipulator() {
    if (!Scene) return;
    TManipulator& m = Scene->Manipulator;
    const auto* ocean = dynamic_cast<const TNode_Ocean*>(Owner);
    m.Enabled = true;
    m.Position = {X, (ocean ? ocean->OffsetY : 0.0f) + 0.5f, Z};
    m.ScaleXYZ = {Size, Size, Size};
    m.ScaleAxes = 0;
    m.Rotation = MatrixRotationY(-Angle);
}

void TNode_GFX_OceanProj::PullFromManipulator() {
    if (!Scene) return;
    const TManipulator& m = Scene->Manipulator;
    X = m.Position.x;
    Z = m.Position.z;
    Size = m.ScaleXYZ.x;
    Angle = AxisAngle(m.Rotation._11, m.Rotation._13);
}

void TNode_GFX_OceanProj::ShowPanel(bool show) {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    gui->Show(EditorDialog(), show);
    if (!show) return;
    RefreshPanel();
    char text[32];
    snprintf(text, sizeof text, "%4.2f", double(SecondLayerTile));
    gui->SetText(kTile, text);
}

void TNode_GFX_OceanProj::RefreshPanel() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    // Undo and the file dialog change these behind the panel; the tiling field is the user's
    // while it has the focus.
    gui->SetText(kFirstButton, FirstName);
    gui->SetText(kSecondButton, SecondName);
    gui->SetValue(kUseSecond, UseSecondLayer ? 1 : 0);
    const Base_Widget* tile = gui->Find(kTile);
    if (tile && !tile->IsFocused()) {
        char text[32];
        snprintf(text, sizeof text, "%4.2f", double(SecondLayerTile));
        gui->SetText(kTile, text);
    }
}

void TNode_GFX_OceanProj::SetLayerFile(int layer, const char* folder, const char* file) {
    CopyText(layer == 0 ? FirstPath : SecondPath, folder ? folder : "");
    CopyText(layer == 0 ? FirstName : SecondName, file ? file : "");
    LoadLayers();
    RefreshPanel();
}

void TNode_GFX_OceanProj::OnPanelEvent() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui || gui->GetModal() != GuiManager::kNoModal) return;
    for (int layer = 0; layer < 2; ++layer) {
        if (!PanelClicked(*gui, layer == 0 ? kFirstButton : kSecondButton)) continue;
        const std::weak_ptr<int> alive = PanelToken;
        gui->OpenDataFileDialog(layer == 0 ? "First layer" : "Second layer", kPictures, layer == 0 ? FirstPath : SecondPath,
                                [this, alive, layer](const std::string& folder, const std::string& file) {
                                    if (alive.expired()) return;
                                    SetLayerFile(layer, folder.c_str(), file.c_str());
                                });
    }
    // The box flips itself on the press; the field follows the click and the box the field, so a
    // refresh between press and release cannot lose the change.
    if (gui->WasEvent(kUseSecond, GUI_EV_LEFT_UP)) {
        UseSecondLayer = !UseSecondLayer;
        gui->SetValue(kUseSecond, UseSecondLayer ? 1 : 0);
    }
    if (gui->WasEvent(kTile, GUI_EV_ENTER)) {
        SecondLayerTile = ParseTile(gui->GetText(kTile));
        char text[32];
        snprintf(text, sizeof text, "%4.2f", double(SecondLayerTile));
        gui->SetText(kTile, text);
    }
}
