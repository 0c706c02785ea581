#pragma once
// The widget every GUI type derives from: a rectangle in screen fractions relative to its
// parent's client area, a tree of owned children (first drawn first, last hit first), mouse
// routing down the tree with capture recorded on the ancestors, and one focus per tree: each
// GUI manager's root keeps its own, so two managers never take the keys from each other.
#include <cstdint>
#include <vector>

#include "gui/GuiRect.h"
#include "render/CTextureManager.h"

class CGuiFont;
class CInput;
class GUI_Command;
class GUI_Skin;

// What a widget draws with.
struct TGuiDraw {
    GUI_Skin& Skin;
    CGuiFont& Font;
    CTextureManager* Textures = nullptr;  // for picture names; null headless
};

// Text colours of enabled and disabled widgets (the alpha byte is the widget's).
constexpr uint32_t kGuiTextColor = 0x37379B;
constexpr uint32_t kGuiTextDisabled = 0xB4B4B4;

class Base_Widget {
public:
    static constexpr size_t kTextSize = 256;
    static constexpr size_t kNameSize = 128;

    Base_Widget() = default;
    virtual ~Base_Widget();
    Base_Widget(const Base_Widget&) = delete;
    Base_Widget& operator=(const Base_Widget&) = delete;

    virtual const char* GetTypeName() const { return "Base_Widget"; }
    void SetCommand(GUI_Command* command) { Command = command; }
    GUI_Command* GetCommand() const { return Command; }

    bool IsOnTop() const { return OnTop; }
    bool IsVisible() const { return Visible; }
    bool IsFocused() const { return Focused; }
    bool IsEnabled() const { return Enabled; }
    bool IsHovered() const { return Hovered; }
    float GetWidth() const { return Width; }
    float GetHeight() const { return Height; }
    float GetX() const { return X; }
    float GetY() const { return Y; }
    void GetParentPosition(float& x, float& y) const;
    virtual void GetAbsolutePosition(float& x, float& y) const;
    virtual TGuiRect GetVisibleRect(bool clientOnly) const;
    TGuiRect GetParentClientRect() const;
    TGuiRect GetAbsoluteRect() const;
    const char* GetName() const { return Name; }
    const char* GetText() const { return Text; }
    float GetAlpha() const { return Alpha; }
    bool GetSpareFlag() const { return SpareFlag; }
    Base_Widget* GetParent() const { return Parent; }
    int GetChildCount() const { return static_cast<int>(Children.size()); }
    virtual bool CanTakeFocus() const { return false; }
    virtual bool HitTest(float x, float y) const;
    virtual void ApplySkin(const GUI_Skin& skin);
    void SetOnTop(bool flag);
    void SetFocus(bool flag);
    void SetEnabled(bool flag) { Enabled = flag; }
    virtual void Show() { Visible = true; }
    virtual void Hide();
    void FitToParent(bool withInsets);
    void SetName(const char* name);
    virtual void SetText(const char* text);
    virtual void SetWidth(float w) { Width = w; }
    virtual void SetHeight(float h) { Height = h; }
    void SetSize(float w, float h) { SetWidth(w); SetHeight(h); }
    void SetX(float x) { X = x; }
    void SetY(float y) { Y = y; }
    void SetPosition(float x, float y) { X = x; Y = y; }
    void SetParent(Base_Widget* parent) { Parent = parent; }
    void SetInsets(float left, float top, float right, float bottom);
    float InsetLeft() const { return InsetL; }
    float InsetTop() const { return InsetT; }
    float InsetRight() const { return InsetR; }
    float InsetBottom() const { return InsetB; }

    // Takes ownership.
    void AddChild(Base_Widget* widget);
    // Destroys the widget's children and takes it out of the list; the widget object goes back
    // to the caller. Focus and capture held inside it are dropped first.
    bool RemoveChild(Base_Widget* widget);
    // RemoveChild and delete.
    void DeleteChild(Base_Widget* widget);
    void DestroyChildren();
    int IndexOfChild(const Base_Widget* widget) const;
    Base_Widget* ChildAt(int index) const;
    Base_Widget* FindByName(const char* name);
    bool IsInside(const Base_Widget* ancestor) const;  // this is ancestor or below it
    void FocusFirstChild();
    void FocusNextChild();
    void FocusPreviousChild();
    void SetAlpha(float alpha) { Alpha = alpha; }
    void SetSpareFlag(bool flag) { SpareFlag = flag; }
    void BringToFront();
    void CaptureMouse(Base_Widget* widget);
    void ReleaseMouse(Base_Widget* widget);
    Base_Widget* GetCaptured() const { return Captured; }

    void DrawTree(const TGuiDraw& draw);
    virtual void Draw(const TGuiDraw&) {}

    virtual void SetStyle(int32_t style) { Style = style; }
    int32_t GetStyle() const { return Style; }
    virtual void SetValue(int32_t value) { Value = value; }
    int32_t GetValue() const { return Value; }
    virtual void SetTextCentred(bool) {}
    virtual bool IsTextCentred() const { return false; }
    virtual void SetPicture(const TTextureHandle&) {}
    virtual TTextureHandle GetPicture() const;

    // Sliders and scroll bars.
    virtual void SetRange(int32_t) {}
    virtual int32_t GetRange() const { return 0; }
    virtual void SetScrollPosition(int32_t) {}
    virtual int32_t GetScrollPosition() const { return 0; }

    // List boxes and combo boxes.
    virtual void AddItem(const char*) {}
    virtual const char* GetItemText(int) const { return ""; }
    virtual void RemoveItem(int) {}
    virtual int GetItemCount() const { return 0; }
    virtual int GetSelectedIndex() const { return -1; }
    virtual void SetSelectedIndex(int) {}
    virtual void ClearItems() {}

    void SetColor(uint32_t color) { Color = color; }
    uint32_t GetColor() const { return Color; }

    virtual void OnMouseMove(float x, float y);
    virtual void OnLeftDown(float x, float y);
    virtual void OnLeftUp(float x, float y);
    virtual void OnRightDown(float x, float y);
    virtual void OnRightUp(float x, float y);
    virtual void OnDoubleClick(float x, float y);
    virtual void OnTripleClick(float x, float y) { OnLeftDown(x, y); }
    virtual void OnWheel(float) {}
    virtual void OnKeys(const CInput&) {}
    virtual void OnFocusLost();
    virtual void OnFocusGained();
    // This widget or an ancestor was hidden (an open drop-down closes).
    virtual void OnHidden() {}

    // The widget holding the focus in this widget's tree (its top ancestor keeps it); null when
    // nothing there has focus.
    Base_Widget* FocusInTree() const;

protected:
    void Report(int32_t code);
    // The text colour with this widget's alpha.
    uint32_t TextColor(uint32_t rgb) const;
    uint32_t WhiteColor() const;
    // Drops focus and every ancestor's capture that point into subtree (before it goes).
    static void ForgetSubtree(Base_Widget* subtree);

    char Text[kTextSize] = {};
    char Name[kNameSize] = {};
    bool Visible = false;
    bool Focused = false;
    bool Enabled = true;
    bool OnTop = false;
    bool Hovered = false;
    float X = 0, Y = 0, Width = 0, Height = 0;
    float InsetL = 0, InsetT = 0, InsetR = 0, InsetB = 0;
    float Z = 0.75f;
    float Alpha = 255.0f;
    bool SpareFlag = true;
    int32_t Style = 0;
    int32_t SelectedIndex = -1;
    int32_t Value = 0;
    uint32_t Color = 0xFFFFFFFF;
    Base_Widget* Parent = nullptr;
    std::vector<Base_Widget*> Children;
    Base_Widget* Captured = nullptr;
    GUI_Command* Command = nullptr;
    Base_Widget* FocusHolder = nullptr;  // kept by the top of a tree only

private:
    Base_Widget* Top();
    void NotifyHidden();
    void RouteDown(int kind, float x, float y);
};
