/*
 * Passes text to and from SDL's clipboard while video is up, and falls back on g_Local without
 * video or when SDL returns no string.
 */
#include "platform/window/Clipboard.h"

#include <SDL.h>

#include "platform/window/Video.h"

namespace {
std::string g_Local;
}

bool SetClipboardText(const std::string& text) {
    g_Local = text.substr(0, kMaxClipboard);
    if (!HasVideo()) return true;
    return SDL_SetClipboardText(g_Local.c_str()) == 0;
}

std::string GetClipboardText() {
    if (!HasVideo()) return g_Local;
    char* text = SDL_GetClipboardText();
    if (!text) return g_Local;
    std::string out(text);
    // SDL allocated this string, so SDL must free it, after the copy.
    SDL_free(text);
    if (out.size() > kMaxClipboard) out.resize(kMaxClipboard);
    return out;
}
