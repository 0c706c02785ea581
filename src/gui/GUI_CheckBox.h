#pragma once
// A check box: the box at the left edge toggles the value (0 or 1); its text does not.
#include "gui/Base_Widget.h"

class GUI_CheckBox : public Base_Widget {
public:
    const char* GetTypeName() const override { return "CheckBox"; }
    void ApplySkin(const GUI_Skin& skin) override;
    void OnLeftDown(float x, float y) override;
    void OnLeftUp(float x, float y) override;
    void Draw(const TGuiDraw& draw) override;
    TGuiRect BoxRect() const;

private:
    float BoxWidth = 16 * kGuiPixelX, BoxHeight = 16 * kGuiPixelY;
    bool PressedInBox = false;
};
