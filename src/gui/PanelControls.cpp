#include "gui/PanelControls.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gui/GuiManager.h"
#include "platform/Log.h"
#include "platform/Text.h"

bool PanelClicked(GuiManager& gui, const char* name) {
    return gui.WasEvent(name, GUI_EV_LEFT_UP) || gui.WasEvent(name, GUI_EV_ENTER);
}

bool SwatchPressed(GuiManager& gui, const char* name) {
    return gui.WasEvent(name, GUI_EV_LEFT_UP) || gui.WasEvent(name, GUI_EV_DOUBLE_CLICK);
}

bool SliderMoved(GuiManager& gui, const char* name) { return gui.WasEvent(name, GUI_EV_VALUE); }

float SliderReading(GuiManager& gui, const char* name, const TSliderMap& map) {
    return map.Scale * static_cast<float>(gui.GetValue(name)) + map.Offset;
}

void ShowSliderValue(GuiManager& gui, const char* name, float value, const TSliderMap& map) {
    if (!std::isfinite(value) || map.Scale == 0) return;
    const float position = std::clamp((value - map.Offset) / map.Scale, 0.0f, static_cast<float>(map.Range));
    gui.SetValue(name, static_cast<int32_t>(std::lround(position)));
}

void SetSliderRange(GuiManager& gui, const char* name, const TSliderMap& map) { gui.SetRange(name, map.Range); }

namespace {
uint32_t Channel(float v) {
    if (!(v > 0)) return 0;  // also NaN
    return static_cast<uint32_t>(std::min(v, 1.0f) * 255.0f);
}
}  // namespace

uint32_t SwatchColor(float r, float g, float b) {
    return 0xFF000000u | Channel(r) << 16 | Channel(g) << 8 | Channel(b);
}

void ShowSwatch(GuiManager& gui, const char* name, float r, float g, float b) {
    gui.SetColor(name, SwatchColor(r, g, b));
}

void ShowPicture(GuiManager& gui, const char* name, const TTextureHandle& texture) {
    if (Base_Widget* w = gui.Find(name)) w->SetPicture(texture);
}

bool ReadNumber(GuiManager& gui, const char* name, float& out) {
    const char* text = gui.GetText(name);
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(text, &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (end == text || !end || *end || errno == ERANGE || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool ChosenNameUnder(const char* root, const std::string& folder, const std::string& file, char* out, size_t capacity,
                     const char* what) {
    const size_t n = std::strlen(root);
    if (folder.size() < n || !EqualNoCase(folder.substr(0, n).c_str(), root)) {
        Log().Write("%s: %s%s is outside %s and is not used", what, folder.c_str(), file.c_str(), root);
        return false;
    }
    const std::string name = folder.substr(n) + file;
    if (name.empty() || name.size() >= capacity) {
        Log().Write("%s: the name %s does not fit", what, name.c_str());
        return false;
    }
    std::memcpy(out, name.c_str(), name.size() + 1);
    return true;
}
