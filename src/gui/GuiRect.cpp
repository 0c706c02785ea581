/*
 * Clips a textured quad against a rectangle one edge at a time, moving the texture edge on the
 * same side as each cut.
 */
#include "gui/GuiRect.h"

bool ClipGuiQuad(const TGuiRect& clip, TGuiQuad& q, float factor) {
    if (q.width <= 0 || q.height <= 0) return false;
    float clipRight = clip.x + clip.width;
    float clipBottom = clip.y + clip.height;
    if (q.x >= clipRight || q.y >= clipBottom || q.x + q.width <= clip.x || q.y + q.height <= clip.y) return false;
    // Texture units per screen unit, taken before any cut. With factor 1, a quad 0.4 wide showing
    // 0..1 that loses 0.1 at the left starts at 0.25.
    float du = (q.right - q.left) / q.width;
    float dv = (q.bottom - q.top) / q.height;
    if (q.x < clip.x) {
        float cut = clip.x - q.x;
        q.left += cut * du * factor;
        q.x = clip.x;
        q.width -= cut;
    }
    if (q.x + q.width > clipRight) {
        float cut = q.x + q.width - clipRight;
        q.right -= cut * du * factor;
        q.width -= cut;
    }
    if (q.y < clip.y) {
        float cut = clip.y - q.y;
        q.top += cut * dv * factor;
        q.y = clip.y;
        q.height -= cut;
    }
    if (q.y + q.height > clipBottom) {
        float cut = q.y + q.height - clipBottom;
        q.bottom -= cut * dv * factor;
        q.height -= cut;
    }
    return q.width > 0 && q.height > 0;
}
