#pragma once
// A drop-down choice: a press opens the list below the box (not clipped to the box's parent),
// moving over it picks a row, the next press closes it and reports a changed choice.
#include "gui/Base_Widget.h"
#include "gui/GuiItems.h"

class GUI_ScrollBar;

class GUI_ComboBox : public Base_Widget {
public:
    static constexpr int kMaxRows = 8;

    GUI_ComboBox();
    ~GUI_ComboBox() override;
    const char* GetTypeName() const override { return "ComboBox"; }
    bool CanTakeFocus() const override { return true; }
    void ApplySkin(const GUI_Skin& skin) override;
    TGuiRect GetVisibleRect(bool clientOnly) const override;
    void OnHidden() override { Close(false); }
    void OnLeftDown(float x, float y) override;
    void OnMouseMove(float x, float y) override;
    void OnWheel(float amount) override;
    void Draw(const TGuiDraw& draw) override;

    void AddItem(const char* text) override;
    const char* GetItemText(int index) const override { return Items.Text(index); }
    void RemoveItem(int index) override;
    int GetItemCount() const override { return Items.Count(); }
    int GetSelectedIndex() const override { return Items.Selected; }
    void SetSelectedIndex(int index) override;
    void ClearItems() override;

    bool IsOpen() const { return Open; }
    void Close(bool report);
    void UpdateScroll();
    float RowHeight() const { return Row; }
    // The one open drop-down, drawn again over everything after the tree.
    static GUI_ComboBox* OpenOne();
    void DrawList(const TGuiDraw& draw);

private:
    int ListRows() const;
    int RowAt(float y) const;

    TGuiItems Items;
    bool Open = false;
    float Row = 18 * kGuiPixelY;
    float BoxHeight = 0;
    float ListHeight = 0;
    int SelectionAtOpen = -1;
    GUI_ScrollBar* Bar = nullptr;
};
