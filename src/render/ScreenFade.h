#pragma once
// The cross-fade between two cameras: the last frame of the one that ends is kept in a texture
// and laid over the frames of the next with an opacity that runs down to 0. Used by the camera
// director; kept here because it speaks to the render device only.
#include "platform/gfx/GfxTypes.h"

class CRenderDevice;

// Copies the back buffer (the last frame drawn) into texture, a 1024 x 1024 render target made
// on first use. False when there is no device or the copy fails.
bool CaptureFadeFrame(CRenderDevice& device, GfxId& texture);

// Draws texture over the whole viewport with opacity alpha (0..1): no depth test, no alpha
// test, blended by source alpha. Every state it changes is put back.
void DrawFadeFrame(CRenderDevice& device, GfxId texture, float alpha);
