#pragma once
// A dialog window's button: sits in the row 0.045 above its window's bottom edge whatever its
// own y, and always takes the focus.
#include "gui/GUI_Button.h"

class GUI_WinButton : public GUI_Button {
public:
    const char* GetTypeName() const override { return "WinButton"; }
    bool CanTakeFocus() const override { return true; }
    void GetAbsolutePosition(float& x, float& y) const override;
};
