/*
 * Draws body, title and frame over one shared rectangle, then the caption, in that order and at
 * the same Z.
 */
#include "gui/GUI_Window.h"

#include "gui/GUI_Skin.h"
#include "gui/GuiFont.h"
#include "gui/GuiMetrics.h"

void GUI_Window::Draw(const TGuiDraw& draw) {
    TGuiRect rect = GetAbsoluteRect();
    TGuiRect clip = GetParentClientRect();
    draw.Skin.DrawElement(SKIN_WINDOW_BODY, clip, rect, WhiteColor(), Z);
    draw.Skin.DrawElement(SKIN_WINDOW_TITLE, clip, rect, WhiteColor(), Z);
    draw.Skin.DrawElement(SKIN_WINDOW_FRAME, clip, rect, WhiteColor(), Z);
    // The caption box spans the window's full width, starting 0.0025 below the top.
    TGuiRect title{rect.x, rect.y + 0.0025f, rect.width, 0.035f};
    DrawLabel(draw.Font, Text, clip, title, 0.03f, TextColor(kGuiTextColor), true, Z);
}
