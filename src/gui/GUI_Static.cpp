/*
 * Draws a caption over an optional frame and an optional picture or swatch, and reports double
 * clicks.
 */
#include "gui/GUI_Static.h"

#include <cstring>

#include "gui/GUI_Command.h"
#include "gui/GuiFont.h"
#include "gui/GuiMetrics.h"
#include "platform/Text.h"

GUI_Static::GUI_Static() { CopyText(Picture.Name, "none"); }

void GUI_Static::OnDoubleClick(float x, float y) {
    Report(GUI_EV_DOUBLE_CLICK);
    Base_Widget::OnDoubleClick(x, y);
}

void GUI_Static::Draw(const TGuiDraw& draw) {
    TGuiRect rect = GetAbsoluteRect();
    TGuiRect clip = GetParentClientRect();
    uint32_t text = Enabled ? (Alternate ? 0x9B3737 : kGuiTextColor) : kGuiTextDisabled;
    if (Framed) draw.Skin.DrawElement(SKIN_BUTTON, clip, rect, WhiteColor(), Z);
    if (ShowsPicture) {
        // Two 0..255 alphas multiply and scale back: 128 and 128 give 64.
        uint32_t alpha = ((Color >> 24) * (TextColor(0) >> 24)) / 255;
        uint32_t tint = (alpha << 24) | (Color & 0x00FFFFFF);
        // A negative index alone does not make a swatch; the name must also be empty or "none", as
        // the constructor sets it.
        if (Picture.Index < 0 && (strcmp(Picture.Name, "none") == 0 || Picture.Name[0] == 0))
            draw.Skin.DrawColor(clip, rect, tint, Z);
        else
            draw.Skin.DrawPicture(Picture.Index, clip, rect, tint, Z);
        text = 0xFFFFFF;
    }
    DrawLabel(draw.Font, Text, clip, rect, 0.03f, TextColor(text), Centred, Z);
}
