/*
 * Places its children in a column of equal widths and draws the collector's body and frame.
 * Restack recomputes the positions from the current heights, so a child that folds need not
 * announce it.
 */
#include "gui/GUI_RolloutCollector.h"

#include "gui/GuiMetrics.h"

void GUI_RolloutCollector::ApplySkin(const GUI_Skin& skin) {
    float in[4];
    SkinInsets(skin, SKIN_COLLECTOR_BODY, in);
    SetInsets(in[0], in[1], in[2], in[3]);
}

void GUI_RolloutCollector::Restack() {
    float y = kGap;
    for (Base_Widget* c : Children) {
        c->SetX(kGap);
        float w = Width - 2 * kGap - InsetL - InsetR;
        c->SetWidth(w > 0 ? w : 0);
        // A hidden child gets its X and width but takes no space, so the next one moves up.
        if (!c->IsVisible()) continue;
        c->SetY(y);
        // A folded rollout's height already is its title's.
        y += c->GetHeight() + kGap;
    }
}

void GUI_RolloutCollector::OnLeftDown(float x, float y) {
    // Heights or visibility may have changed since the last draw, and the press must be routed by
    // current positions.
    Restack();
    Base_Widget::OnLeftDown(x, y);
}

void GUI_RolloutCollector::Draw(const TGuiDraw& draw) {
    Restack();
    TGuiRect rect = GetAbsoluteRect();
    TGuiRect clip = GetParentClientRect();
    draw.Skin.DrawElement(SKIN_COLLECTOR_BODY, clip, rect, WhiteColor(), Z);
    draw.Skin.DrawElement(SKIN_COLLECTOR_FRAME, clip, rect, WhiteColor(), Z);
}
