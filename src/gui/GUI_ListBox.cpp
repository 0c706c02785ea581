/*
 * Turns a pointer position, through RowAt, or a wheel step into a row and passes it to
 * SelectReported, which selects it, scrolls it into sight and reports. SetSelectedIndex scrolls
 * the same way but reports nothing. The scroll bar's position is the first visible row, so picking
 * and drawing both start from it. UpdateScroll refits the bar and runs again before presses and
 * draws, which depend on its visibility.
 */
#include "gui/GUI_ListBox.h"

#include <algorithm>
#include <cmath>

#include "gui/GUI_Command.h"
#include "gui/GUI_ScrollBar.h"
#include "gui/GuiFont.h"
#include "gui/GuiMetrics.h"

namespace {
constexpr float kBarWidth = 16 * kGuiPixelX;
}

GUI_ListBox::GUI_ListBox() {
    Bar = new GUI_ScrollBar;
    Bar->SetOrientation(1);
    AddChild(Bar);
}

void GUI_ListBox::ApplySkin(const GUI_Skin& skin) {
    RowHeight = SkinPieceHeight(skin, SKIN_LIST_SELECTION, GuiPy(18));
    UpdateScroll();
}

// The small addition keeps a height of exactly 8 rows, computed as 7.99999, from counting as 7.
// Even a very low list counts one row.
int GUI_ListBox::VisibleRows() const { return std::max(1, static_cast<int>(Height / RowHeight + 1e-4f)); }

int GUI_ListBox::FirstVisible() const { return Bar->GetScrollPosition(); }

void GUI_ListBox::UpdateScroll() {
    int hidden = std::max(0, Items.Count() - VisibleRows());
    Bar->SetRange(hidden);
    Bar->SetPosition(Width - kBarWidth, 0);
    Bar->SetSize(kBarWidth, Height);
    if (hidden > 0) Bar->Show();
    else Bar->Base_Widget::Hide();
}

void GUI_ListBox::AddItem(const char* text) {
    Items.Add(text);
    UpdateScroll();
}

void GUI_ListBox::RemoveItem(int index) {
    Items.Remove(index);
    UpdateScroll();
}

void GUI_ListBox::SetSelectedIndex(int index) {
    if (Items.Select(index)) KeepSelectionInSight();
}

void GUI_ListBox::ClearItems() {
    Items.Clear();
    Bar->SetScrollPosition(0);
    UpdateScroll();
}

void GUI_ListBox::KeepSelectionInSight() {
    // The range must fit the current items first, since the bar clamps positions to it.
    UpdateScroll();
    // With 8 rows shown from row 0, selecting row 10 moves the first row to 10 - 8 + 1 = 3, so row
    // 10 is the last one shown.
    int first = FirstVisible(), rows = VisibleRows(), s = Items.Selected;
    if (s < 0) return;
    if (s < first) Bar->SetScrollPosition(s);
    else if (s >= first + rows) Bar->SetScrollPosition(s - rows + 1);
}

int GUI_ListBox::RowAt(float y) const {
    TGuiRect r = GetAbsoluteRect();
    int row = FirstVisible() + static_cast<int>(std::floor((y - r.y) / RowHeight));
    // The row may lie outside the visible ones, so dragging past an edge scrolls the list. There
    // must be at least one item, as std::clamp requires an upper bound not below the lower.
    return std::clamp(row, 0, Items.Count() - 1);
}

void GUI_ListBox::SelectReported(int index) {
    // An unchanged row is not reported again, so a drag within one row stays quiet.
    if (Items.Count() == 0 || index == Items.Selected) return;
    Items.Select(index);
    KeepSelectionInSight();
    Report(GUI_EV_SELECTION);
}

void GUI_ListBox::OnLeftDown(float x, float y) {
    UpdateScroll();
    if (!(Bar->IsVisible() && Bar->HitTest(x, y)) && Items.Count() > 0) {
        SelectReported(RowAt(y));
        Dragging = true;
        CaptureMouse(this);
    }
    Base_Widget::OnLeftDown(x, y);
}

void GUI_ListBox::OnDoubleClick(float x, float y) {
    UpdateScroll();
    if ((Bar->IsVisible() && Bar->HitTest(x, y)) || Items.Count() == 0) return;
    SelectReported(RowAt(y));
    Report(GUI_EV_DOUBLE_CLICK);
}

void GUI_ListBox::OnMouseMove(float x, float y) {
    if (Dragging) SelectReported(RowAt(y));
    Base_Widget::OnMouseMove(x, y);
}

void GUI_ListBox::OnLeftUp(float x, float y) {
    if (Dragging) {
        Dragging = false;
        ReleaseMouse(this);
    }
    Base_Widget::OnLeftUp(x, y);
}

void GUI_ListBox::OnWheel(float amount) {
    if (Items.Count() == 0) return;
    // Away from the user moves up the list.
    int step = static_cast<int>(amount);
    // With nothing selected, steps count from row 0.
    int from = Items.Selected < 0 ? 0 : Items.Selected;
    SelectReported(std::clamp(from - step, 0, Items.Count() - 1));
}

void GUI_ListBox::Draw(const TGuiDraw& draw) {
    UpdateScroll();
    TGuiRect rect = GetAbsoluteRect();
    TGuiRect clip = GetParentClientRect();
    draw.Skin.DrawElement(SKIN_LIST_BODY, clip, rect, WhiteColor(), Z);
    TGuiRect rows = GetVisibleRect(true);
    // Rows are clipped at the bar's left edge; the width is held at zero or more when that edge
    // lies left of the visible part.
    if (Bar->IsVisible()) rows.width = std::max(0.0f, std::min(rows.width, rect.x + rect.width - kBarWidth - rows.x));
    uint32_t text = TextColor(Enabled ? kGuiTextColor : kGuiTextDisabled);
    for (int i = FirstVisible(), row = 0; i < Items.Count() && row < VisibleRows(); i++, row++) {
        TGuiRect line{rect.x, rect.y + row * RowHeight, rect.width - (Bar->IsVisible() ? kBarWidth : 0), RowHeight};
        if (i == Items.Selected) draw.Skin.DrawElement(SKIN_LIST_SELECTION, rows, line, WhiteColor(), Z);
        DrawLabel(draw.Font, Items.Text(i), rows, line, 0.025f, text, false, Z);
    }
    draw.Skin.DrawElement(SKIN_LIST_FRAME, clip, rect, WhiteColor(), Z);
}

void GUI_ListBox::SetWidth(float w) {
    Width = w;
    // The bar sits at the right edge, so a new width moves it.
    UpdateScroll();
}

void GUI_ListBox::SetHeight(float h) {
    Height = h;
    UpdateScroll();
}
