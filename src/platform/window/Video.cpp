/*
 * Starts SDL's video and event subsystems on demand and remembers the outcome in three flags.
 * StartVideo gets a single attempt, so a failure is final for the process, while StartEvents tries
 * again after one. Successful video also marks events as up.
 */
#include "platform/window/Video.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/Log.h"

namespace {

bool VideoUp = false;
bool VideoTried = false;
bool EventsUp = false;

bool DisplayReachable() {
    const char* driver = getenv("SDL_VIDEODRIVER");
    // A named driver passes without any display, which lets drivers that need none start. An empty
    // variable counts as unset.
    if (driver && *driver) return true;
    const char* x = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

}  // namespace

bool StartVideo() {
    if (VideoUp) return true;
    if (VideoTried) return false;
    VideoTried = true;
    if (!DisplayReachable()) return false;
    // Windows given by id (the saver's preview, XScreenSaver's window) are drawn with GL too.
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log().Write("Cant start video: %s", SDL_GetError());
        return false;
    }
    VideoUp = true;
    EventsUp = true;
    return true;
}

bool HasVideo() { return VideoUp; }

bool StartEvents() {
    if (EventsUp) return true;
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        Log().Write("Cant start events: %s", SDL_GetError());
        return false;
    }
    EventsUp = true;
    return true;
}

const char* VideoDriverName() {
    if (!VideoUp) return "";
    const char* name = SDL_GetCurrentVideoDriver();
    return name ? name : "";
}
