#pragma once
// A framed container; its children sit inside the frame.
#include "gui/Base_Widget.h"

class GUI_Panel : public Base_Widget {
public:
    const char* GetTypeName() const override { return "Panel"; }
    void ApplySkin(const GUI_Skin& skin) override;
    void Draw(const TGuiDraw& draw) override;
};
