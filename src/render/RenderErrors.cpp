#include "render/RenderErrors.h"

const char* RenderErrorText(uint32_t code) {
    switch (code) {
    case RENDERERR_NODIRECT3D:
        return "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is correctly installed on your\nsystem.";
    case RENDERERR_NOCOMPATIBLEDEVICES: return "Could not find any compatible Direct3D\ndevices.";
    case RENDERERR_NOWINDOWABLEDEVICES:
        return "This program cannot run in a desktop\nwindow with the current display settings.\nPlease change your desktop settings to a\n16- or 32-bit display mode and re-run this\nprogram.";
    case RENDERERR_NOHARDWAREDEVICE: return "No hardware-accelerated Direct3D devices\nwere found.";
    case RENDERERR_HALNOTCOMPATIBLE:
        return "This program requires functionality that is\nnot available on your Direct3D hardware\naccelerator.";
    case RENDERERR_NOWINDOWEDHAL: return "Your Direct3D hardware accelerator cannot\nrender into a window.";
    case RENDERERR_NODESKTOPHAL:
        return "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display settings.";
    case RENDERERR_NOHALTHISMODE:
        return "This program requires functionality that is\nnot available on your Direct3D hardware\naccelerator with the current desktop display\nsettings.";
    case RENDERERR_NONZEROREFCOUNT:
        return "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up.";
    case RENDERERR_OUTOFMEMORY: return "Not enough memory.";
    case RENDERERR_MEDIANOTFOUND: return "Could not load required media.";
    case RENDERERR_RESETFAILED: return "Could not reset the Direct3D device.";
    case RENDERERR_OUTOFVIDEOMEMORY: return "Not enough video memory.";
    default: return "Generic application error.";
    }
}
