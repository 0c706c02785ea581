/*
 * Shows messages as SDL dialogs where possible and otherwise writes them to the log and stderr.
 * The installed handler asks DialogsAllowed again for each message, and that question may itself
 * start video.
 */
#include "platform/window/WindowMessages.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "platform/window/Video.h"

bool DialogsAllowed() {
    const char* off = getenv("TAVIK_NO_DIALOGS");
    // Unset, empty or exactly "0" leaves dialogs on; any other value turns them off.
    if (off && *off && strcmp(off, "0") != 0) return false;
    // The dummy and offscreen drivers have nothing to show a dialog on.
    const char* driver = VideoDriverName();
    if (!strcmp(driver, "dummy") || !strcmp(driver, "offscreen")) return false;
    return StartVideo() && HasVideo();
}

void InstallWindowMessages() {
    SetMessageHandler([](const char* text, const char* caption, MessageIcon icon) {
        if (DialogsAllowed()) {
            Uint32 flags = icon == MessageIcon::Error     ? SDL_MESSAGEBOX_ERROR
                           : icon == MessageIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                                          : SDL_MESSAGEBOX_INFORMATION;
            // If SDL cannot show the box, the text still reaches the log and stderr.
            if (SDL_ShowSimpleMessageBox(flags, caption, text, nullptr) == 0) return;
        }
        Log().Write("%s: %s", caption, text);
        fprintf(stderr, "%s: %s\n", caption, text);
    });
}
