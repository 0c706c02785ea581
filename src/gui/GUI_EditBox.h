#pragma once
// A one-line text field. The style is the input rule: 0 any character, 1 read-only, 2 signed
// real, 3 signed integer, 4 unsigned real, 5 and above unsigned integer. Typing comes from the
// window system's text input when it has any (so every keyboard layout types what its keys
// say), else from the key table; Ctrl+C and Ctrl+V copy and paste through the clipboard.
#include <string_view>

#include "gui/Base_Widget.h"

class GUI_EditBox : public Base_Widget {
public:
    static constexpr size_t kMaxLength = kTextSize - 1;
    enum : int32_t { kAny = 0, kReadOnly = 1, kReal = 2, kInteger = 3, kUnsignedReal = 4, kUnsigned = 5 };

    const char* GetTypeName() const override { return "EditBox"; }
    bool CanTakeFocus() const override { return true; }
    void OnKeys(const CInput& input) override;
    void Draw(const TGuiDraw& draw) override;

    // Appends c when the style allows it at the end of the current text; false when refused.
    bool Append(unsigned char c);
    // Appends each character the style allows; stops at the length limit.
    void AppendText(std::string_view text);
    static bool Allows(int32_t style, std::string_view current, unsigned char c);
};
