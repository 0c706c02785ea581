#pragma once
// A titled section that folds to its title strip: a press on the title flips it. While
// folded its height is the title's, so its content is clipped away.
#include "gui/Base_Widget.h"

class GUI_Rollout : public Base_Widget {
public:
    const char* GetTypeName() const override { return "Rollout"; }
    void ApplySkin(const GUI_Skin& skin) override;
    void SetHeight(float h) override;
    void OnLeftDown(float x, float y) override;
    void OnLeftUp(float x, float y) override;
    void Draw(const TGuiDraw& draw) override;

    bool IsExpanded() const { return Expanded; }
    void SetExpanded(bool on);
    float TitleHeight() const { return Title; }
    float FullHeight() const { return Full; }

private:
    bool Expanded = true;
    bool Folding = false;
    float Full = 0;
    float Title = 20 * kGuiPixelY;
    float HeaderOffset = 0.0225f;
};
