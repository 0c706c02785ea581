/*
 * Works out the position from the parent's current height at each call, so the button follows a
 * resized window.
 */
#include "gui/GUI_WinButton.h"

void GUI_WinButton::GetAbsolutePosition(float& x, float& y) const {
    x = X;
    y = Y;
    if (!Parent) return;
    float px = 0, py = 0;
    Parent->GetAbsolutePosition(px, py);
    x = px + X;
    y = py + Parent->GetHeight() - 0.045f;
}
