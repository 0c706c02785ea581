/*
 * Flips Value when a left press lands on the box, and draws box, mark and label from it.
 * PressedInBox carries the press over to the release. A press on the label therefore reports
 * nothing, while one in the box gets its release reported even if the mouse has moved away.
 */
#include "gui/GUI_CheckBox.h"

#include "gui/GUI_Command.h"
#include "gui/GuiFont.h"
#include "gui/GuiMetrics.h"

void GUI_CheckBox::ApplySkin(const GUI_Skin& skin) {
    BoxWidth = SkinPieceWidth(skin, SKIN_CHECK_BOX, GuiPx(16));
    BoxHeight = SkinPieceHeight(skin, SKIN_CHECK_BOX, GuiPy(16));
}

// Centres the box vertically: in a widget 40 units high, a box of 16 sits 12 below the top.
TGuiRect GUI_CheckBox::BoxRect() const {
    TGuiRect r = GetAbsoluteRect();
    return {r.x, r.y + (r.height - BoxHeight) / 2, BoxWidth, BoxHeight};
}

void GUI_CheckBox::OnLeftDown(float x, float y) {
    TGuiRect box = BoxRect();
    if (x >= box.x && x <= box.x + box.width && y >= box.y && y <= box.y + box.height) {
        PressedInBox = true;
        // Sent while Value is still the old one.
        Report(GUI_EV_LEFT_DOWN);
        Value = Value ? 0 : 1;
        CaptureMouse(this);
    }
    Base_Widget::OnLeftDown(x, y);
}

void GUI_CheckBox::OnLeftUp(float x, float y) {
    if (PressedInBox) {
        PressedInBox = false;
        Report(GUI_EV_LEFT_UP);
        ReleaseMouse(this);
    }
    Base_Widget::OnLeftUp(x, y);
}

void GUI_CheckBox::Draw(const TGuiDraw& draw) {
    TGuiRect clip = GetParentClientRect();
    TGuiRect box = BoxRect();
    uint32_t white = Enabled ? WhiteColor() : TextColor(0xC8C8C8);
    draw.Skin.DrawElement(SKIN_CHECK_BOX, clip, box, white, Z);
    if (Value) draw.Skin.DrawElement(SKIN_CHECK_MARK, clip, box, white, Z);
    TGuiRect r = GetAbsoluteRect();
    TGuiRect label{box.x + box.width + GuiPx(2), r.y, r.width - box.width - GuiPx(2), r.height};
    DrawLabel(draw.Font, Text, clip, label, 0.025f, TextColor(Enabled ? kGuiTextColor : kGuiTextDisabled), false, Z);
}
