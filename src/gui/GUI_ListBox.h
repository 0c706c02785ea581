#pragma once
// A list of texts with one selected row and a vertical scroll bar (its first child) shown when
// the rows do not fit.
#include "gui/Base_Widget.h"
#include "gui/GuiItems.h"

class GUI_ScrollBar;

class GUI_ListBox : public Base_Widget {
public:
    GUI_ListBox();
    const char* GetTypeName() const override { return "ListBox"; }
    bool CanTakeFocus() const override { return true; }
    void ApplySkin(const GUI_Skin& skin) override;
    void SetWidth(float w) override;
    void SetHeight(float h) override;
    void OnLeftDown(float x, float y) override;
    void OnMouseMove(float x, float y) override;
    void OnLeftUp(float x, float y) override;
    // Selects the row and reports a double click on it (file lists open what is double-clicked).
    void OnDoubleClick(float x, float y) override;
    void OnWheel(float amount) override;
    void Draw(const TGuiDraw& draw) override;

    void AddItem(const char* text) override;
    const char* GetItemText(int index) const override { return Items.Text(index); }
    void RemoveItem(int index) override;
    int GetItemCount() const override { return Items.Count(); }
    int GetSelectedIndex() const override { return Items.Selected; }
    void SetSelectedIndex(int index) override;
    void ClearItems() override;

    // Fits the scroll bar to the items and the height; after every change of either.
    void UpdateScroll();
    int FirstVisible() const;
    int VisibleRows() const;
    float ItemHeight() const { return RowHeight; }
    GUI_ScrollBar* Scroll() const { return Bar; }

private:
    int RowAt(float y) const;
    void SelectReported(int index);
    void KeepSelectionInSight();

    TGuiItems Items;
    float RowHeight = 18 * kGuiPixelY;
    GUI_ScrollBar* Bar = nullptr;
    bool Dragging = false;
};
