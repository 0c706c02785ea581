/*
 * Turns mouse presses and keys into reports to the widget's command, and picks the look from the
 * resulting state. A press sets Pressed, reports and captures the mouse, so the matching release
 * comes back here wherever the mouse is by then. The mouse handlers end in the base version, which
 * gives a pressed plain button the focus and routes on to children.
 */
#include "gui/GUI_Button.h"

#include "gui/GUI_Command.h"
#include "gui/GuiFont.h"
#include "gui/GuiMetrics.h"
#include "platform/Text.h"
#include "platform/window/KeyCodes.h"
#include "render/Input.h"

TTextureHandle GUI_Button::NoPicture() {
    TTextureHandle none;
    CopyText(none.Name, "none");
    return none;
}

// Puts the style back to kPlain, so SetStyle and SetTextCentred have to follow it.
void GUI_Button::ApplySkin(const GUI_Skin&) {
    Pressed = false;
    Centred = false;
    Style = kPlain;
}

void GUI_Button::OnLeftDown(float x, float y) {
    Pressed = true;
    // Reported before the flip: at this point a toggle still has its old Value, and by
    // GUI_EV_LEFT_UP the new one.
    Report(GUI_EV_LEFT_DOWN);
    if (Style == kToggle || Style == kTogglePicture) Value = Value ? 0 : 1;
    CaptureMouse(this);
    Base_Widget::OnLeftDown(x, y);
}

void GUI_Button::OnLeftUp(float x, float y) {
    Pressed = false;
    Report(GUI_EV_LEFT_UP);
    ReleaseMouse(this);
    Base_Widget::OnLeftUp(x, y);
}

void GUI_Button::OnRightDown(float x, float y) {
    Pressed = true;
    Report(GUI_EV_RIGHT_DOWN);
    CaptureMouse(this);
    Base_Widget::OnRightDown(x, y);
}

void GUI_Button::OnRightUp(float x, float y) {
    Pressed = false;
    Report(GUI_EV_RIGHT_UP);
    ReleaseMouse(this);
    Base_Widget::OnRightUp(x, y);
}

void GUI_Button::OnKeys(const CInput& input) {
    if (input.KeyPressed(DIK_DOWN)) {
        if (Parent) Parent->FocusNextChild();
    } else if (input.KeyPressed(DIK_UP)) {
        if (Parent) Parent->FocusPreviousChild();
    } else if (input.KeyPressed(DIK_RETURN)) {
        Report(GUI_EV_ENTER);
    } else if (input.KeyPressed(DIK_LEFT)) {
        Report(GUI_EV_LEFT_KEY);
    } else if (input.KeyPressed(DIK_RIGHT)) {
        Report(GUI_EV_RIGHT_KEY);
    }
}

void GUI_Button::Draw(const TGuiDraw& draw) {
    TGuiRect rect = GetAbsoluteRect();
    TGuiRect clip = GetParentClientRect();
    int element = SKIN_BUTTON;
    uint32_t color = WhiteColor();
    bool toggled = (Style == kToggle || Style == kTogglePicture) && Value == 1;
    // The first match wins: disabled, pressed or toggled, focused, hovered. The picture styles
    // ignore element and use only color.
    if (!Enabled) color = TextColor(0xC8C8C8);
    else if (Pressed || toggled) element = SKIN_BUTTON_PRESSED;
    else if (Focused) element = SKIN_BUTTON_FOCUS;
    else if (Hovered) element = SKIN_BUTTON_HOVER;
    if (Style == kPicture || Style == kTogglePicture) {
        draw.Skin.DrawPicture(Picture.Index, clip, rect, color, Z);
        // A picture button shows its state by a tint, as it has no element of its own.
        if (toggled || Pressed) draw.Skin.DrawColor(clip, rect, 0x40303060, Z);
    } else {
        draw.Skin.DrawElement(element, clip, rect, color, Z);
    }
    DrawLabel(draw.Font, Text, clip, rect, 0.025f, TextColor(Enabled ? kGuiTextColor : kGuiTextDisabled), Centred, Z);
}
