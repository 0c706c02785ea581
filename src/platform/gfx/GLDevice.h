#pragma once
// The OpenGL 3.3 core back end. With a window the context comes from SDL and Present shows the
// frame in the window; without one the context is EGL surfaceless (Mesa) and frames are only read
// back. Either way the engine draws into an off-screen back buffer of its own, and the gamma ramp
// is applied by a pass of our own at Present, so the desktop's own gamma is never touched; with
// the identity ramp the pass is skipped (PresentPath.h).
#include "platform/gfx/GfxDevice.h"

// Counters of the GL device, for tests that check the state cache.
struct GfxGLStats {
    uint64_t StateCalls = 0;     // GL state-setting calls made while applying render states
    uint64_t Draws = 0;
    uint64_t ProgramLinks = 0;
    uint64_t PresentPasses = 0;  // gamma ramp passes drawn by Present
    uint64_t PresentBlits = 0;   // frames copied to the window without a pass
    // The back buffer is stored in a window's byte order (B, G, R, A), so the present blit copies
    // without converting a pixel. Only devices with a window store it so.
    bool BackInWindowOrder = false;
};

class CGLBackend : public IGfxBackend {
public:
    const char* Name() const override { return "opengl"; }
    GfxCaps AdapterCaps() const override;
    std::unique_ptr<IGfxDevice> CreateDevice(const GfxCreateParams& params) override;
};

// The counters of a GL device; null for other devices.
const GfxGLStats* GLDeviceStats(const IGfxDevice* device);
// GL's renderer and version strings of a GL device ("" for other devices).
std::string GLDeviceDescription(const IGfxDevice* device);
