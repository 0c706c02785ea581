// The light panels: "IDD_AmbientLight", "IDD_DirectionLight" and "IDD_PointLight", each with
// three colour sliders and a swatch under its own prefix; the point light adds its radius.
#include <cstring>

#include "gui/GuiManager.h"
#include "gui/PanelControls.h"
#include "nodes/env/TNode_DirectionLight.h"
#include "nodes/env/TNode_Light.h"
#include "nodes/env/TNode_PointLight.h"
#include "scene/OwnRotationPull.h"
#include "scene/TScene.h"

namespace {

// Slider position to colour channel: position 50 reads as 0.5 and position 100 as 1.
constexpr TSliderMap kChannel{0.01f, 0, 100};
// Slider position to radius: position 20 reads as 10, the default radius, and position 400 as 200.
constexpr TSliderMap kRadius{0.5f, 0, 400};

// The control names of one light type. Sliders are in R, G, B order, the same order as
// TNode_Light::Color, because the panel methods index both with one counter.
struct TLightPanel {
    const char* Type;
    const char* Dialog;
    const char* Sliders[3];
    const char* Swatch;
};

constexpr TLightPanel kPanels[] = {
    {"AmbientLight", "IDD_AmbientLight", {"IDAL_R", "IDAL_G", "IDAL_B"}, "IDAL_CLR"},
    {"DirectionLight", "IDD_DirectionLight", {"IDDL_R", "IDDL_G", "IDDL_B"}, "IDDL_CLR"},
    {"PointLight", "IDD_PointLight", {"IDPL_R", "IDPL_G", "IDPL_B"}, "IDPL_CLR"},
};

// Compares the text, not the pointers. A type without a row gives null, and the panel methods then
// do nothing, so a new light type needs a row here.
const TLightPanel* PanelOf(const char* type) {
    for (const TLightPanel& p : kPanels)
        if (std::strcmp(p.Type, type) == 0) return &p;
    return nullptr;
}

}  // namespace

void TNode_Light::ShowPanel(bool show) {
    GuiManager* gui = ServicesOf(Scene).Gui;
    const TLightPanel* p = PanelOf(Type);
    if (!gui || !p) return;
    gui->Show(p->Dialog, show);
    if (!show) return;
    // Ranges go in before the values, so that ApplyPanel places each slider within its proper
    // range.
    for (const char* s : p->Sliders) SetSliderRange(*gui, s, kChannel);
    ApplyPanel();
}

void TNode_Light::OnPanelEvent() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    const TLightPanel* p = PanelOf(Type);
    if (!gui || !p) return;
    // Reads back just the sliders that moved. A channel set more finely than the slider's 0.01
    // steps, say 0.333 from the picker, therefore keeps its value while another one is dragged.
    for (int i = 0; i < 3; ++i)
        if (SliderMoved(*gui, p->Sliders[i])) Color[i] = SliderReading(*gui, p->Sliders[i], kChannel);
    // The picker receives pointers into this node's Color, which are valid no longer than the node
    // itself.
    if (SwatchPressed(*gui, p->Swatch)) gui->OpenColorPicker(&Color[0], &Color[1], &Color[2]);
}

void TNode_Light::ApplyPanel() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    const TLightPanel* p = PanelOf(Type);
    if (!gui || !p) return;
    for (int i = 0; i < 3; ++i) ShowSliderValue(*gui, p->Sliders[i], Color[i], kChannel);
    ShowSwatch(*gui, p->Swatch, Color[0], Color[1], Color[2]);
}

void TNode_PointLight::ShowPanel(bool show) {
    TNode_Light::ShowPanel(show);
    // ApplyPanel is virtual, so the base call above has already shown the radius, but before its
    // slider had a range. It is applied again once the range is set.
    if (GuiManager* gui = ServicesOf(Scene).Gui; gui && show) {
        SetSliderRange(*gui, "IDPL_Radius", kRadius);
        ApplyPanel();
    }
}

void TNode_PointLight::OnPanelEvent() {
    TNode_Light::OnPanelEvent();
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (gui && SliderMoved(*gui, "IDPL_Radius")) Radius = SliderReading(*gui, "IDPL_Radius", kRadius);
}

void TNode_PointLight::ApplyPanel() {
    TNode_Light::ApplyPanel();
    if (GuiManager* gui = ServicesOf(Scene).Gui) ShowSliderValue(*gui, "IDPL_Radius", Radius, kRadius);
}

void TNode_DirectionLight::PullFromManipulator() { PullWithOwnRotation(*this); }
