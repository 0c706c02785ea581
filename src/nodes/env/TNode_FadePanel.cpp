// The fade's panel "IDD_Fade": three colour sliders and the swatch.
#include "gui/GuiManager.h"
#include "gui/PanelControls.h"
#include "nodes/env/TNode_Fade.h"
#include "scene/TScene.h"

namespace {
constexpr TSliderMap kChannel{0.01f, 0, 100};
// Same order as the channel arrays in OnPanelEvent and ApplyPanel, which pair slider and channel
// by index.
constexpr const char* kSliders[3] = {"IDFade_R", "IDFade_G", "IDFade_B"};
}  // namespace

void TNode_Fade::ShowPanel(bool show) {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    gui->Show("IDD_Fade", show);
    if (!show) return;
    for (const char* s : kSliders) SetSliderRange(*gui, s, kChannel);
    ApplyPanel();
}

void TNode_Fade::OnPanelEvent() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    float* channels[3] = {&R, &G, &B};
    for (int i = 0; i < 3; ++i)
        if (SliderMoved(*gui, kSliders[i])) *channels[i] = SliderReading(*gui, kSliders[i], kChannel);
    // The picker receives the addresses of the node's own channels, so the node has to outlive its
    // use of them.
    if (SwatchPressed(*gui, "IDFade_CLR")) gui->OpenColorPicker(&R, &G, &B);
}

// Carries values from the node to the panel, not back: OnPanelEvent has already stored moved
// sliders. That is why ShowPanel can use it to fill the controls.
void TNode_Fade::ApplyPanel() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    const float channels[3] = {R, G, B};
    for (int i = 0; i < 3; ++i) ShowSliderValue(*gui, kSliders[i], channels[i], kChannel);
    ShowSwatch(*gui, "IDFade_CLR", R, G, B);
}
