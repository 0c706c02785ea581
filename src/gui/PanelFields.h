#pragma once
// Small helpers for node and modifier panels that talk to their widgets by name: what counts as
// a click, and numbers shown in and read back from edit boxes.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gui/GUI_Command.h"
#include "gui/GuiManager.h"

// A button pressed with the mouse or with Enter.
inline bool PanelClicked(GuiManager& gui, const char* name) {
    return gui.WasEvent(name, GUI_EV_LEFT_UP) || gui.WasEvent(name, GUI_EV_ENTER);
}

// A list or combo box whose choice changed this frame.
inline bool PanelChosen(GuiManager& gui, const char* name) {
    return gui.WasEvent(name, GUI_EV_SELECTION) || gui.WasEvent(name, GUI_EV_COMBO);
}

// "%4.3f" into a named edit box.
inline void ShowPanelFloat(GuiManager& gui, const char* name, float value) {
    char text[64];
    snprintf(text, sizeof text, "%4.3f", value);
    gui.SetText(name, text);
}

// The whole text as a finite number; false for "", "-", "1e", "3x" and the like, so a field
// being typed into never sets a half-typed value.
inline bool ParseWholeFloat(const char* text, float& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    float v = std::strtof(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// The field still shows value as ShowPanelFloat wrote it: reading it back would only round the
// value to three decimals.
inline bool PanelShowsFloat(GuiManager& gui, const char* name, float value) {
    char text[64];
    snprintf(text, sizeof text, "%4.3f", value);
    const char* shown = gui.GetText(name);
    return shown && std::strcmp(shown, text) == 0;
}
