#pragma once
// A top-level window: a framed body with its caption centred on the title.
#include "gui/Base_Widget.h"

class GUI_Window : public Base_Widget {
public:
    const char* GetTypeName() const override { return "Window"; }
    void Draw(const TGuiDraw& draw) override;
};
