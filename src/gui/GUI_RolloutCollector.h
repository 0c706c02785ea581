#pragma once
// A column of rollouts, restacked at every draw so folding one moves the ones below it.
#include "gui/Base_Widget.h"

class GUI_RolloutCollector : public Base_Widget {
public:
    static constexpr float kGap = 0.0048828125f;

    const char* GetTypeName() const override { return "RolloutCollector"; }
    void ApplySkin(const GUI_Skin& skin) override;
    void OnLeftDown(float x, float y) override;
    void Draw(const TGuiDraw& draw) override;
    void Restack();
};
