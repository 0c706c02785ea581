/*
 * Lists the displays with their position, desktop mode and mode list. ListDisplays asks the source
 * set through SetDisplaySource if there is one, and SDL otherwise. VirtualDisplays builds a fixed
 * list that needs no window system.
 */
#include "platform/window/Displays.h"

#include <SDL.h>

#include "platform/window/Video.h"

namespace {

// A static inside the function is built on first use, so a source can be set even during static
// initialisation elsewhere.
DisplaySource& Source() {
    static DisplaySource source;
    return source;
}

TDisplayMode FromSdl(const SDL_DisplayMode& m) {
    TDisplayMode mode;
    mode.Width = m.w;
    mode.Height = m.h;
    // Depths are folded into two classes: 15 and 16 bits become 16, while 24 and above become 32.
    mode.Bits = SDL_BITSPERPIXEL(m.format) <= 16 ? 16 : 32;
    mode.RefreshRate = m.refresh_rate;
    return mode;
}

}  // namespace

std::vector<TDisplayInfo> ListDisplays() {
    if (Source()) return Source()();
    std::vector<TDisplayInfo> displays;
    // Without video the list is empty, so callers must cope with no displays.
    if (!StartVideo()) return displays;
    int count = SDL_GetNumVideoDisplays();
    for (int d = 0; d < count; d++) {
        TDisplayInfo info;
        const char* name = SDL_GetDisplayName(d);
        info.Name = name ? name : "";
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(d, &bounds) == 0) {
            info.X = bounds.x;
            info.Y = bounds.y;
        }
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(d, &mode) == 0) info.Desktop = FromSdl(mode);
        int modes = SDL_GetNumDisplayModes(d);
        for (int i = 0; i < modes; i++)
            if (SDL_GetDisplayMode(d, i, &mode) == 0) info.Modes.push_back(FromSdl(mode));
        // Some X servers without RandR report no mode list at all; the desktop mode is still one.
        if (info.Modes.empty() && info.Desktop.Width > 0) info.Modes.push_back(info.Desktop);
        displays.push_back(std::move(info));
    }
    return displays;
}

// Hands back the old source so that a caller can restore it later; an empty one returns
// ListDisplays to SDL.
DisplaySource SetDisplaySource(DisplaySource source) {
    DisplaySource previous = std::move(Source());
    Source() = std::move(source);
    return previous;
}

std::vector<TDisplayInfo> VirtualDisplays() {
    static const int sizes[][2] = {{640, 480},   {800, 600},   {1024, 768}, {1152, 864},
                                   {1280, 720},  {1280, 960},  {1280, 1024}, {1600, 1200},
                                   {1920, 1080}};
    TDisplayInfo info;
    info.Name = "Virtual display";
    info.Desktop = {1024, 768, 32, 60};
    // Nine sizes at two depths make 18 modes, the 32-bit ones first.
    for (int bits : {32, 16})
        for (auto& s : sizes) info.Modes.push_back({s[0], s[1], bits, 60});
    return {info};
}
