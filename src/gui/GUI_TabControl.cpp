/*
 * Lays out child sheets under a strip of tabs, shows the active one and lets presses on the strip
 * switch or scroll. Strip, taken from the skin, serves the top inset, hit testing and drawing
 * alike. Active picks the visible sheet and First the leftmost tab; they are independent, so the
 * active tab can be scrolled out of view.
 */
#include "gui/GUI_TabControl.h"

#include <algorithm>
#include <cmath>

#include "gui/GUI_Command.h"
#include "gui/GuiFont.h"
#include "gui/GuiMetrics.h"

void GUI_TabControl::ApplySkin(const GUI_Skin& skin) {
    Strip = SkinPieceHeight(skin, SKIN_TAB, GuiPy(20));
    float in[4];
    SkinInsets(skin, SKIN_TAB_BODY, in);
    // Adding Strip to the top inset keeps the sheets below the tabs.
    SetInsets(in[0], in[1] + Strip, in[2], in[3]);
}

void GUI_TabControl::SetWidth(float w) {
    Width = w;
    FitSheets();
}

void GUI_TabControl::SetHeight(float h) {
    Height = h;
    FitSheets();
}

void GUI_TabControl::FitSheets() {
    for (Base_Widget* c : Children) {
        c->SetPosition(0, 0);
        c->SetSize(std::max(0.0f, Width - InsetL - InsetR), std::max(0.0f, Height - InsetT - InsetB));
    }
}

// The small addition keeps rounding from losing a tab when the width is an exact multiple of
// kTabWidth. At least 1 is returned, even for a very narrow control.
int GUI_TabControl::TabsThatFit() const { return std::max(1, static_cast<int>(Width / kTabWidth + 1e-4f)); }

GUI_TabSheet* GUI_TabControl::AddSheet(const char* name, const char* text) {
    auto* sheet = new GUI_TabSheet;
    AddChild(sheet);
    sheet->SetName(name);
    sheet->SetText(text);
    sheet->SetCommand(Command);
    FitSheets();
    ShowActive();
    return sheet;
}

void GUI_TabControl::ShowActive() {
    for (int i = 0; i < GetChildCount(); i++) {
        if (i == Active) Children[size_t(i)]->Show();
        else Children[size_t(i)]->Hide();
    }
}

void GUI_TabControl::SetActiveTab(int index) {
    if (index < 0 || index >= SheetCount()) return;
    Active = index;
    ShowActive();
}

void GUI_TabControl::OnLeftDown(float x, float y) {
    TGuiRect r = GetAbsoluteRect();
    if (y >= r.y && y <= r.y + Strip) {
        float arrows = NeedsArrows() ? 2 * ArrowWidth() : 0;
        float right = r.x + r.width;
        if (arrows > 0 && x >= right - arrows) {
            int step = x >= right - ArrowWidth() ? 1 : -1;
            // Clamping to the last index keeps at least one tab in the strip.
            First = std::clamp(First + step, 0, std::max(0, SheetCount() - 1));
        } else {
            // With First = 2, a press 0.15 from the left edge is 1.5 tabs in, which floors to 1
            // and gives tab 3. The test below rejects the empty space after the last tab.
            int tab = First + static_cast<int>(std::floor((x - r.x) / kTabWidth));
            if (tab >= First && tab < std::min(SheetCount(), First + TabsThatFit()) && tab != Active)
                SetActiveTab(tab);
        }
    }
    Base_Widget::OnLeftDown(x, y);
}

void GUI_TabControl::Draw(const TGuiDraw& draw) {
    TGuiRect rect = GetAbsoluteRect();
    TGuiRect clip = GetParentClientRect();
    uint32_t white = WhiteColor();
    TGuiRect body{rect.x, rect.y + Strip, rect.width, std::max(0.0f, rect.height - Strip)};
    draw.Skin.DrawElement(SKIN_TAB_BODY, clip, body, white, Z);
    draw.Skin.DrawElement(SKIN_TAB_FRAME, clip, body, white, Z);
    float arrows = NeedsArrows() ? 2 * ArrowWidth() : 0;
    TGuiRect strip{rect.x, rect.y, std::max(0.0f, rect.width - arrows), Strip};
    TGuiRect stripClip = clip;
    // The tabs' clip ends where the arrows begin, so a partly fitting tab does not run under them.
    stripClip.width = std::max(0.0f, std::min(clip.x + clip.width, strip.x + strip.width) - clip.x);
    for (int i = First; i < SheetCount() && i < First + TabsThatFit(); i++) {
        TGuiRect tab{rect.x + (i - First) * kTabWidth, rect.y, kTabWidth, Strip};
        draw.Skin.DrawElement(i == Active ? SKIN_TAB_ACTIVE : SKIN_TAB, stripClip, tab, white, Z);
        DrawLabel(draw.Font, Children[size_t(i)]->GetText(), stripClip, tab, 0.025f, TextColor(kGuiTextColor), true, Z);
    }
    if (arrows > 0) {
        float a = ArrowWidth();
        draw.Skin.DrawElement(SKIN_TAB_LEFT, clip, {rect.x + rect.width - 2 * a, rect.y, a, Strip}, white, Z);
        draw.Skin.DrawElement(SKIN_TAB_RIGHT, clip, {rect.x + rect.width - a, rect.y, a, Strip}, white, Z);
    }
}
