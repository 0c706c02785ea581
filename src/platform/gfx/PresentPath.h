#pragma once
// How a frame reaches the screen. The engine always draws into a back buffer of its own; what
// Present then does depends on the gamma ramp and on whether there is a window, and is chosen
// so that every frame costs at most one copy: with the identity ramp no shader pass runs at all.
#include <cstdint>

#include "platform/gfx/GfxTypes.h"

enum class GfxPresentPath : uint8_t {
    Keep,          // off-screen, identity ramp: the back buffer is the frame, nothing moves
    Blit,          // window, identity ramp: one blit to the window, flipped and scaled
    RampToFront,   // off-screen: the ramp pass into the front buffer the reads take
    RampToWindow,  // window: the ramp pass straight into the window
};

// Whether the ramp leaves an 8-bit picture as it is: the screen shows the high byte of each
// entry, so entry i need only have i as its high byte.
bool IsIdentityRamp(const GfxGammaRamp& ramp);
GfxPresentPath ChoosePresentPath(const GfxGammaRamp& ramp, bool window);
inline bool PresentPathRunsRamp(GfxPresentPath path) {
    return path == GfxPresentPath::RampToFront || path == GfxPresentPath::RampToWindow;
}
