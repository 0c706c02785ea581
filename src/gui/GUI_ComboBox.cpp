/*
 * Runs a drop-down that grows its own Height over the list while open, so the list's area belongs
 * to the widget. A press opens it and captures the mouse, moves select the row under the pointer
 * without reporting, and the closing press goes through Close, which restores Height and reports
 * if the choice differs from SelectionAtOpen. g_Open holds the one open box, so opening another
 * closes the first. Adding, removing and clearing items run UpdateScroll to keep the child bar's
 * range in step.
 */
#include "gui/GUI_ComboBox.h"

#include <algorithm>
#include <cmath>

#include "gui/GUI_Command.h"
#include "gui/GUI_ScrollBar.h"
#include "gui/GuiFont.h"
#include "gui/GuiMetrics.h"

namespace {
constexpr float kBarWidth = 16 * kGuiPixelX;
GUI_ComboBox* g_Open = nullptr;
}  // namespace

GUI_ComboBox* GUI_ComboBox::OpenOne() { return g_Open; }

GUI_ComboBox::GUI_ComboBox() {
    Bar = new GUI_ScrollBar;
    Bar->SetOrientation(1);
    AddChild(Bar);
    Bar->Hide();
}

GUI_ComboBox::~GUI_ComboBox() {
    // OpenOne hands this pointer out, so it must not outlive the box.
    if (g_Open == this) g_Open = nullptr;
}

void GUI_ComboBox::ApplySkin(const GUI_Skin& skin) { Row = SkinPieceHeight(skin, SKIN_COMBO_SELECTION, GuiPy(18)); }

TGuiRect GUI_ComboBox::GetVisibleRect(bool clientOnly) const {
    // An open list may reach past the parent, so its full rectangle counts.
    if (!Open) return Base_Widget::GetVisibleRect(clientOnly);
    return GetAbsoluteRect();
}

int GUI_ComboBox::ListRows() const { return std::clamp(Items.Count(), 1, kMaxRows); }

void GUI_ComboBox::UpdateScroll() {
    // With 20 items, 8 rows show and the range is 12, the highest first row. ListRows is at least
    // 1, so an empty list opens one blank row.
    int hidden = std::max(0, Items.Count() - ListRows());
    Bar->SetRange(hidden);
    if (Open && hidden > 0) {
        Bar->SetPosition(Width - kBarWidth, BoxHeight);
        Bar->SetSize(kBarWidth, ListHeight);
        Bar->Show();
    } else {
        Bar->Hide();
    }
}

void GUI_ComboBox::AddItem(const char* text) {
    Items.Add(text);
    UpdateScroll();
}
void GUI_ComboBox::RemoveItem(int index) {
    Items.Remove(index);
    UpdateScroll();
}
void GUI_ComboBox::SetSelectedIndex(int index) { Items.Select(index); }
void GUI_ComboBox::ClearItems() {
    Items.Clear();
    Bar->SetScrollPosition(0);
    UpdateScroll();
}

int GUI_ComboBox::RowAt(float y) const {
    TGuiRect r = GetAbsoluteRect();
    // floor puts a point half a row above the list at row -1; a plain cast would turn -0.5 into 0
    // and pick the first row.
    int row = static_cast<int>(std::floor((y - r.y - BoxHeight) / Row));
    if (row < 0 || row >= ListRows()) return -1;
    int i = Bar->GetScrollPosition() + row;
    return i < Items.Count() ? i : -1;
}

void GUI_ComboBox::Close(bool report) {
    if (!Open) return;
    // Cleared before UpdateScroll, which hides the bar once the list is no longer open.
    Open = false;
    Height = BoxHeight;
    if (g_Open == this) g_Open = nullptr;
    UpdateScroll();
    ReleaseMouse(this);
    if (report && Items.Selected != SelectionAtOpen) Report(GUI_EV_COMBO);
}

void GUI_ComboBox::OnLeftDown(float x, float y) {
    if (!Open) {
        Open = true;
        // The other box's Close clears g_Open and releases the mouse, so it has to run before this
        // box takes either.
        if (g_Open && g_Open != this) g_Open->Close(true);
        g_Open = this;
        // The closed height is saved before Height grows: Close restores it, and rows are measured
        // from it.
        BoxHeight = Height;
        ListHeight = ListRows() * Row;
        Height = BoxHeight + ListHeight;
        SelectionAtOpen = Items.Selected;
        // The bar clamps this: with 20 items and row 15 selected, the list starts at row 12 and
        // shows 12 to 19.
        if (Items.Selected >= 0) Bar->SetScrollPosition(Items.Selected);
        UpdateScroll();
        CaptureMouse(this);
    } else if (Bar->IsVisible() && Bar->HitTest(x, y)) {
        // The bar's own press: base routing hands it over.
    } else {
        Close(true);
        return;
    }
    Base_Widget::OnLeftDown(x, y);
}

void GUI_ComboBox::OnMouseMove(float x, float y) {
    // While the bar holds the mouse, a drag that strays off it must not change the row.
    if (Open && !(Bar->IsVisible() && Bar->HitTest(x, y)) && Captured != Bar) {
        int i = RowAt(y);
        TGuiRect r = GetAbsoluteRect();
        if (i >= 0 && x > r.x && x < r.x + r.width) Items.Select(i);
    }
    Base_Widget::OnMouseMove(x, y);
}

void GUI_ComboBox::OnWheel(float amount) {
    if (Items.Count() == 0) return;
    int from = Items.Selected < 0 ? 0 : Items.Selected;
    int to = std::clamp(from - static_cast<int>(amount), 0, Items.Count() - 1);
    if (to == Items.Selected) return;
    Items.Select(to);
    // An open list leaves the report to Close.
    if (!Open) Report(GUI_EV_COMBO);
}

void GUI_ComboBox::Draw(const TGuiDraw& draw) {
    TGuiRect rect = GetAbsoluteRect();
    TGuiRect clip = Base_Widget::GetParentClientRect();
    TGuiRect box{rect.x, rect.y, rect.width, Open ? BoxHeight : rect.height};
    if (Open) clip = {0, 0, 1, 1};
    draw.Skin.DrawElement(Hovered || Focused ? SKIN_COMBO_HOVER : SKIN_COMBO, clip, box, WhiteColor(), Z);
    float drop = box.height * (768.0f / 1024.0f);
    draw.Skin.DrawElement(Open ? SKIN_COMBO_DROP_PRESSED : SKIN_COMBO_DROP, clip,
                          {box.x + box.width - drop, box.y, drop, box.height}, WhiteColor(), Z);
    TGuiRect label{box.x, box.y, box.width - drop, box.height};
    // The box keeps showing the choice from the opening while the pointer tries rows in the list.
    DrawLabel(draw.Font, Items.Text(Open ? SelectionAtOpen : Items.Selected), clip, label, 0.025f,
              TextColor(Enabled ? kGuiTextColor : kGuiTextDisabled), false, Z);
    if (Open) DrawList(draw);
}

void GUI_ComboBox::DrawList(const TGuiDraw& draw) {
    if (!Open) return;
    TGuiRect rect = GetAbsoluteRect();
    TGuiRect list{rect.x, rect.y + BoxHeight, rect.width, ListHeight};
    TGuiRect clip{0, 0, 1, 1};
    draw.Skin.DrawElement(SKIN_COMBO_LIST, clip, list, WhiteColor(), Z);
    float w = list.width - (Bar->IsVisible() ? kBarWidth : 0);
    for (int row = 0; row < ListRows(); row++) {
        int i = Bar->GetScrollPosition() + row;
        if (i >= Items.Count()) break;
        TGuiRect line{list.x, list.y + row * Row, w, Row};
        if (i == Items.Selected) draw.Skin.DrawElement(SKIN_COMBO_SELECTION, clip, line, WhiteColor(), Z);
        DrawLabel(draw.Font, Items.Text(i), clip, line, 0.025f, TextColor(kGuiTextColor), false, Z);
    }
    draw.Skin.DrawElement(SKIN_COMBO_LIST_FRAME, clip, list, WhiteColor(), Z);
    if (Bar->IsVisible()) Bar->DrawTree(draw);
}
