/*
 * Translates between widgets, addressed by name through GuiManager, and the values a panel works
 * with. Sliders use a TSliderMap in both directions, and edit boxes go through parsers that leave
 * the output untouched when they refuse a text. Files picked by the user are reduced to names
 * below a root folder before they are handed on.
 */
#include "gui/PanelControls.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gui/GuiManager.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Text.h"

bool PanelClicked(GuiManager& gui, const char* name) {
    return gui.WasEvent(name, GUI_EV_LEFT_UP) || gui.WasEvent(name, GUI_EV_ENTER);
}

bool PanelChosen(GuiManager& gui, const char* name) {
    return gui.WasEvent(name, GUI_EV_SELECTION) || gui.WasEvent(name, GUI_EV_COMBO);
}

bool SwatchPressed(GuiManager& gui, const char* name) {
    return gui.WasEvent(name, GUI_EV_LEFT_UP) || gui.WasEvent(name, GUI_EV_DOUBLE_CLICK);
}

bool SliderMoved(GuiManager& gui, const char* name) { return gui.WasEvent(name, GUI_EV_VALUE); }

float SliderReading(GuiManager& gui, const char* name, const TSliderMap& map) {
    return map.Scale * static_cast<float>(gui.GetValue(name)) + map.Offset;
}

void ShowSliderValue(GuiManager& gui, const char* name, float value, const TSliderMap& map) {
    // clamp would let NaN through to lround, and a zero scale would divide by zero.
    if (!std::isfinite(value) || map.Scale == 0) return;
    // With scale 0.01, offset 0 and range 100, the value 0.256 gives 25.6 and is set as 26, which
    // SliderReading returns as 0.26.
    const float position = std::clamp((value - map.Offset) / map.Scale, 0.0f, static_cast<float>(map.Range));
    gui.SetValue(name, static_cast<int32_t>(std::lround(position)));
}

void SetSliderRange(GuiManager& gui, const char* name, const TSliderMap& map) { gui.SetRange(name, map.Range); }

namespace {

uint32_t Channel(float v) {
    if (!(v > 0)) return 0;  // also NaN
    // The fraction is dropped: 0.5 gives 127, and 1.0 or more gives 255.
    return static_cast<uint32_t>(std::min(v, 1.0f) * 255.0f);
}

bool OnlyBlanksFrom(const char* end) {
    while (*end && std::isspace(static_cast<unsigned char>(*end))) ++end;
    return *end == 0;
}

}  // namespace

// The colour (1, 0.5, 0) becomes 0xFFFF7F00.
uint32_t SwatchColor(float r, float g, float b) {
    return 0xFF000000u | Channel(r) << 16 | Channel(g) << 8 | Channel(b);
}

void ShowSwatch(GuiManager& gui, const char* name, float r, float g, float b) {
    gui.SetColor(name, SwatchColor(r, g, b));
}

void ShowPicture(GuiManager& gui, const char* name, const TTextureHandle& texture) {
    if (Base_Widget* w = gui.Find(name)) w->SetPicture(texture);
}

bool ParseWholeFloat(const char* text, float& out) {
    if (!text) return false;
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it, so an older ERANGE would refuse a
    // good number.
    errno = 0;
    const float v = std::strtof(text, &end);
    if (end == text || errno == ERANGE || !std::isfinite(v) || !OnlyBlanksFrom(end)) return false;
    out = v;
    return true;
}

bool ParseWholeInt(const char* text, int& out) {
    if (!text) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    // The range is tested on the long before narrowing, as long may be wider than int. The limits
    // are symmetric, so -2147483648 is refused.
    if (end == text || errno == ERANGE || v < -2147483647L || v > 2147483647L || !OnlyBlanksFrom(end)) return false;
    out = int(v);
    return true;
}

bool ReadNumber(GuiManager& gui, const char* name, float& out) { return ParseWholeFloat(gui.GetText(name), out); }

void ShowPanelFloat(GuiManager& gui, const char* name, float value) {
    char text[64];
    snprintf(text, sizeof text, "%4.3f", value);
    gui.SetText(name, text);
}

bool PanelShowsFloat(GuiManager& gui, const char* name, float value) {
    char text[64];
    snprintf(text, sizeof text, "%4.3f", value);
    const char* shown = gui.GetText(name);
    return shown && std::strcmp(shown, text) == 0;
}

bool ChosenNameUnder(const char* root, const std::string& folder, const std::string& file, size_t capacity,
                     std::string& out, const char* what) {
    if (file.empty() || file.find_first_of("/\\") != std::string::npos) {
        Log().Write("%s: \"%s\" is not a file name; not used", what, file.c_str());
        return false;
    }
    std::string dir = NormalizeDataPath(folder.c_str());
    if (!dir.empty() && dir.back() != '/') dir += '/';
    const size_t n = std::strlen(root);
    // The length test keeps substr within the string. The slash put before the remainder lets a
    // ".." directly below root be found too: "../Models/" is searched as "/../Models/".
    if (dir.size() < n || !EqualNoCase(dir.substr(0, n).c_str(), root) ||
        ("/" + dir.substr(n)).find("/../") != std::string::npos) {
        Log().Write("%s: %s%s is outside %s and is not used", what, folder.c_str(), file.c_str(), root);
        return false;
    }
    std::string name = dir.substr(n) + file;
    // capacity counts the terminator, so a field of 32 takes at most 31 characters.
    if (name.size() >= capacity) {
        Log().Write("%s: the name %s does not fit", what, name.c_str());
        return false;
    }
    out = std::move(name);
    return true;
}

bool ChosenNameUnder(const char* root, const std::string& folder, const std::string& file, char* out, size_t capacity,
                     const char* what) {
    std::string name;
    if (!ChosenNameUnder(root, folder, file, capacity, name, what)) return false;
    // The capacity check above guarantees room for the terminator; on failure out keeps its old
    // content.
    std::memcpy(out, name.c_str(), name.size() + 1);
    return true;
}
