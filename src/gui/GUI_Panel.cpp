/*
 * Takes the panel's insets from the skin's body piece and draws that body, then the frame over the
 * same rectangle, clipped to the parent's client area.
 */
#include "gui/GUI_Panel.h"

#include "gui/GuiMetrics.h"

void GUI_Panel::ApplySkin(const GUI_Skin& skin) {
    float in[4];
    SkinInsets(skin, SKIN_PANEL_BODY, in);
    SetInsets(in[0], in[1], in[2], in[3]);
}

void GUI_Panel::Draw(const TGuiDraw& draw) {
    TGuiRect rect = GetAbsoluteRect();
    TGuiRect clip = GetParentClientRect();
    draw.Skin.DrawElement(SKIN_PANEL_BODY, clip, rect, WhiteColor(), Z);
    draw.Skin.DrawElement(SKIN_PANEL_FRAME, clip, rect, WhiteColor(), Z);
}
