#pragma once
// Sheets behind a strip of tabs: each child sheet (GUI_TabSheet, made by code) is labelled by
// its text, one is shown at a time, and arrows at the strip's right end scroll tabs that do not
// fit.
#include "gui/Base_Widget.h"

class GUI_TabSheet : public Base_Widget {
public:
    const char* GetTypeName() const override { return "TabSheet"; }
};

class GUI_TabControl : public Base_Widget {
public:
    static constexpr float kTabWidth = 0.09765625f;

    const char* GetTypeName() const override { return "TabControl"; }
    void ApplySkin(const GUI_Skin& skin) override;
    void SetWidth(float w) override;
    void SetHeight(float h) override;
    void OnLeftDown(float x, float y) override;
    void Draw(const TGuiDraw& draw) override;

    // Adds a sheet filling the client area; the active sheet shows, the others hide.
    GUI_TabSheet* AddSheet(const char* name, const char* text);
    int ActiveTab() const { return Active; }
    void SetActiveTab(int index);
    int FirstTab() const { return First; }
    int TabsThatFit() const;
    int SheetCount() const { return GetChildCount(); }
    float StripHeight() const { return Strip; }

private:
    void ShowActive();
    void FitSheets();
    bool NeedsArrows() const { return SheetCount() > TabsThatFit(); }
    float ArrowWidth() const { return Strip * (768.0f / 1024.0f); }

    int Active = 0;
    int First = 0;
    float Strip = 20 * kGuiPixelY;
};
