/*
 * Edits Text by adding and erasing at its end; there is no movable caret. OnKeys handles a frame's
 * keys in order: copy, Enter, Backspaces, paste, then typed characters. Typed and pasted
 * characters both pass through Append, which checks the length and asks Allows about the text so
 * far. Edits are not reported; Enter reports and gives up focus.
 */
#include "gui/GUI_EditBox.h"

#include <cstring>
#include <string>

#include "gui/GUI_Command.h"
#include "gui/GUI_Skin.h"
#include "gui/GuiFont.h"
#include "gui/GuiMetrics.h"
#include "platform/window/Clipboard.h"
#include "platform/window/KeyCodes.h"
#include "render/Input.h"

// Tests c as the next character after current, which is why a minus needs an empty text and a
// point needs one without a point. For kReal, "-1.5" passes character by character and a second
// point is refused.
bool GUI_EditBox::Allows(int32_t style, std::string_view current, unsigned char c) {
    if (c < 32) return false;
    bool digit = c >= '0' && c <= '9';
    bool minus = c == '-' && current.empty();
    bool point = c == '.' && current.find('.') == std::string_view::npos;
    switch (style) {
    case kAny: return true;
    case kReadOnly: return false;
    case kReal: return digit || minus || point;
    case kInteger: return digit || minus;
    case kUnsignedReal: return digit || point;
    default: return digit;
    }
}

bool GUI_EditBox::Append(unsigned char c) {
    size_t n = strlen(Text);
    // Stopping at kMaxLength, one below kTextSize, leaves room for the terminating zero.
    if (n >= kMaxLength || !Allows(Style, std::string_view(Text, n), c)) return false;
    Text[n] = static_cast<char>(c);
    Text[n + 1] = 0;
    return true;
}

void GUI_EditBox::AppendText(std::string_view text) {
    for (char c : text) {
        if (strlen(Text) >= kMaxLength) return;
        // A refused character is skipped: pasting "1a2" into an empty kInteger field gives 12.
        Append(static_cast<unsigned char>(c));
    }
}

void GUI_EditBox::OnKeys(const CInput& input) {
    bool control = input.KeyDown(DIK_LCONTROL) || input.KeyDown(DIK_RCONTROL);
    // Copying comes before the read-only test so that read-only text can be copied too.
    if (control && input.KeyPressed(DIK_C)) {
        SetClipboardText(Text);
        return;
    }
    if (Style == kReadOnly) return;
    if (input.KeyPressed(DIK_RETURN) || input.KeyPressed(DIK_NUMPADENTER)) {
        Report(GUI_EV_ENTER);
        SetFocus(false);
        return;
    }
    // Every Backspace of the frame counts, and text typed in the same frame still arrives: on a
    // slow frame several keys come together (the erasing is taken to come first).
    int erase = 0;
    for (int i = 0; i < input.EventCount; i++)
        if (input.Events[i].Key == DIK_BACK && (input.Events[i].Data & 0x80)) erase++;
    for (size_t n = strlen(Text); erase > 0 && n > 0; erase--) Text[--n] = 0;
    if (control) {
        if (input.KeyPressed(DIK_V)) AppendText(GetClipboardText());
        // With Ctrl held, keys are commands and must not be typed as well.
        return;
    }
    if (input.HasTextInput()) {
        AppendText(input.TypedText());
        return;
    }
    int c = input.TypedChar();
    if (c >= 0) Append(static_cast<unsigned char>(c));
}

void GUI_EditBox::Draw(const TGuiDraw& draw) {
    TGuiRect rect = GetAbsoluteRect();
    TGuiRect clip = GetParentClientRect();
    draw.Skin.DrawElement(Focused ? SKIN_EDIT_FOCUS : SKIN_EDIT, clip, rect, Enabled ? WhiteColor() : TextColor(0xC8C8C8), Z);
    // The end being typed stays in sight: leading characters give way when the text is long.
    const float size = 0.025f;
    std::string shown = Text;
    if (Focused) shown += '|';
    float room = rect.width - 0.015f;
    // Bytes are dropped from the front until the rest fits; the size test ends the loop even when
    // nothing fits.
    size_t from = 0;
    while (from < shown.size() && draw.Font.MeasureText(std::string_view(shown).substr(from), size) > room) from++;
    TGuiRect inner = rect;
    TGuiRect textClip = clip;
    DrawLabel(draw.Font, std::string_view(shown).substr(from), textClip, inner, size,
              TextColor(Enabled ? kGuiTextColor : kGuiTextDisabled), false, Z);
}
