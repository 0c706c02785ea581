/*
 * Turns a render error code into a fixed English sentence that can be shown to the user.
 */
#include "render/RenderErrors.h"

// The result is a string literal and never null: callers must not free it and may keep the
// pointer.
const char* RenderErrorText(uint32_t code) {
    // One line each, in the terms of this system: X displays and OpenGL 3.3 devices.
    switch (code) {
    case RENDERERR_NODIRECT3D: return "No OpenGL 3.3 graphics library could be opened.";
    case RENDERERR_NOCOMPATIBLEDEVICES:
        // The mode limits here are plain text tied to no constant, so a change to the accepted
        // modes must be made in this sentence too.
        return "No display offers an OpenGL 3.3 device in a usable mode (4:3 or 1280 x 1024, at least 640 x 480); is DISPLAY set?";
    case RENDERERR_NOWINDOWABLEDEVICES: return "The display cannot show OpenGL 3.3 in a window in its current mode.";
    case RENDERERR_NOHARDWAREDEVICE: return "No OpenGL 3.3 device was found on the display.";
    case RENDERERR_HALNOTCOMPATIBLE: return "The OpenGL device lacks a feature this program needs.";
    case RENDERERR_NOWINDOWEDHAL: return "The OpenGL device cannot draw into a window.";
    case RENDERERR_NODESKTOPHAL: return "The OpenGL device cannot draw into a window in the display's current mode.";
    case RENDERERR_NOHALTHISMODE: return "The OpenGL device lacks a feature this program needs in the current mode.";
    case RENDERERR_NONZEROREFCOUNT: return "Graphics objects were still in use when the device closed.";
    case RENDERERR_OUTOFMEMORY: return "Not enough memory.";
    case RENDERERR_MEDIANOTFOUND: return "Could not load required media.";
    case RENDERERR_RESETFAILED: return "The OpenGL device could not be set up again.";
    case RENDERERR_OUTOFVIDEOMEMORY: return "Not enough video memory.";
    // Any code without a case of its own ends here.
    default: return "Generic application error.";
    }
}
