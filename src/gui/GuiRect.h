#pragma once
// Rectangles and textured quads of the GUI, in fractions of the screen (x and widths of its
// width, y and heights of its height, origin top left).

struct TGuiRect {
    float x = 0, y = 0, width = 0, height = 0;
};

// A screen rectangle with the texture rectangle drawn into it (texture units 0..1).
struct TGuiQuad {
    float x = 0, y = 0, width = 0, height = 0;
    float left = 0, top = 0, right = 1, bottom = 1;
};

// Cuts q to clip, moving its texture rectangle in proportion (scaled by factor: pictures use
// 0.98 so the cut never samples past the texture's edge). False when nothing of q is inside.
bool ClipGuiQuad(const TGuiRect& clip, TGuiQuad& q, float factor = 1.0f);

// Reference screen of the description and skin files, and the skin texture's size in pixels.
constexpr float kGuiPixelX = 0.0009765625f;   // 1 / 1024
constexpr float kGuiPixelY = 0.0013020834f;   // 1 / 768
constexpr float kGuiTexel = 0.001953125f;     // 1 / 512
