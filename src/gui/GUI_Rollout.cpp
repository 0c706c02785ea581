/*
 * Folds and unfolds a section by switching Height between Full and Title. SetHeight stores the
 * unfolded height in Full, so resizing a folded section takes effect when it opens. A press on the
 * title strip flips the state and holds the mouse until the release.
 */
#include "gui/GUI_Rollout.h"

#include "gui/GuiFont.h"
#include "gui/GuiMetrics.h"

void GUI_Rollout::ApplySkin(const GUI_Skin& skin) {
    Title = SkinPieceHeight(skin, SKIN_ROLLOUT_TITLE, GuiPy(20));
    float in[4];
    SkinInsets(skin, SKIN_ROLLOUT_BODY, in);
    // The title's height is added to the top inset so that children start below the strip.
    SetInsets(in[0], in[1] + Title, in[2], in[3]);
}

void GUI_Rollout::SetHeight(float h) {
    Full = h;
    Height = Expanded ? Full : Title;
}

void GUI_Rollout::SetExpanded(bool on) {
    Expanded = on;
    // Full is 0 until SetHeight runs, so the height has to be set before expanding shows anything.
    Height = Expanded ? Full : Title;
}

void GUI_Rollout::OnLeftDown(float x, float y) {
    TGuiRect r = GetAbsoluteRect();
    // The strip's ends do not react: 5 reference pixels of 1024 on the left and 10 on the right.
    if (x >= r.x + 0.0048828125f && x <= r.x + r.width - 0.009765625f && y >= r.y && y <= r.y + Title) {
        SetExpanded(!Expanded);
        Folding = true;
        CaptureMouse(this);
    }
    Base_Widget::OnLeftDown(x, y);
}

void GUI_Rollout::OnLeftUp(float x, float y) {
    if (Folding) {
        Folding = false;
        ReleaseMouse(this);
    }
    Base_Widget::OnLeftUp(x, y);
}

void GUI_Rollout::Draw(const TGuiDraw& draw) {
    TGuiRect rect = GetAbsoluteRect();
    TGuiRect clip = GetParentClientRect();
    TGuiRect title{rect.x, rect.y, rect.width, Title};
    if (Expanded) draw.Skin.DrawElement(SKIN_ROLLOUT_BODY, clip, rect, WhiteColor(), Z);
    draw.Skin.DrawElement(SKIN_ROLLOUT_TITLE, clip, title, WhiteColor(), Z);
    if (Expanded) draw.Skin.DrawElement(SKIN_ROLLOUT_FRAME, clip, rect, WhiteColor(), Z);
    TGuiRect caption{rect.x + HeaderOffset, rect.y, rect.width - HeaderOffset, Title};
    DrawLabel(draw.Font, Expanded ? "-" : "+", clip, {rect.x, rect.y, HeaderOffset, Title}, 0.025f,
              TextColor(kGuiTextColor), true, Z);
    DrawLabel(draw.Font, Text, clip, caption, 0.025f, TextColor(kGuiTextColor), false, Z);
}
