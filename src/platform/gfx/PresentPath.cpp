/*
 * Picks how a frame is presented from the ramp's high bytes and whether a window exists.
 */
#include "platform/gfx/PresentPath.h"

bool IsIdentityRamp(const GfxGammaRamp& ramp) {
    // A ramp of i * 257, ending at 65535, passes too.
    for (int i = 0; i < 256; i++)
        if ((ramp.Red[i] >> 8) != i || (ramp.Green[i] >> 8) != i || (ramp.Blue[i] >> 8) != i) return false;
    return true;
}

GfxPresentPath ChoosePresentPath(const GfxGammaRamp& ramp, bool window) {
    if (IsIdentityRamp(ramp)) return window ? GfxPresentPath::Blit : GfxPresentPath::Keep;
    return window ? GfxPresentPath::RampToWindow : GfxPresentPath::RampToFront;
}
