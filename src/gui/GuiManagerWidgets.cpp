// Widget creation, the manager's dialog windows and the operations on widgets by name.
#include <cstring>

#include "gui/GUI_Button.h"
#include "gui/GUI_CheckBox.h"
#include "gui/GUI_ColorPicker.h"
#include "gui/GUI_ComboBox.h"
#include "gui/GUI_EditBox.h"
#include "gui/GUI_ListBox.h"
#include "gui/GUI_Panel.h"
#include "gui/GUI_Rollout.h"
#include "gui/GUI_RolloutCollector.h"
#include "gui/GUI_ScrollBar.h"
#include "gui/GUI_Slider.h"
#include "gui/GUI_Static.h"
#include "gui/GUI_TabControl.h"
#include "gui/GUI_TreeList.h"
#include "gui/GUI_WinButton.h"
#include "gui/GUI_Window.h"
#include "gui/GuiManager.h"
#include "gui/GuiMetrics.h"
#include "gui/GuiTokens.h"

// The widget comes back without parent, name or skin, and the caller owns it until it is added to
// a tree. A new widget type needs a line here before CreateWidget can make it.
Base_Widget* GuiManager::NewWidget(const char* type) {
    if (!type) return nullptr;
    auto is = [&](const char* k) { return CGuiTokens::IsKeyword(type, k); };
    if (is("Static")) return new GUI_Static;
    if (is("Button")) return new GUI_Button;
    if (is("WinButton")) return new GUI_WinButton;
    if (is("CheckBox")) return new GUI_CheckBox;
    if (is("Slider")) return new GUI_Slider;
    if (is("ScrollBar")) return new GUI_ScrollBar;
    if (is("ListBox")) return new GUI_ListBox;
    if (is("TreeList")) return new GUI_TreeList;
    if (is("ComboBox")) return new GUI_ComboBox;
    if (is("EditBox")) return new GUI_EditBox;
    if (is("TabControl")) return new GUI_TabControl;
    if (is("Panel")) return new GUI_Panel;
    if (is("Rollout")) return new GUI_Rollout;
    if (is("RolloutCollector")) return new GUI_RolloutCollector;
    if (is("Window")) return new GUI_Window;
    if (is("ColorPicker")) return new GUI_ColorPicker;
    return nullptr;
}

Base_Widget* GuiManager::CreateWidgetIn(Base_Widget* parent, const char* type, const char* name, float x, float y,
                                        float w, float h) {
    // The parent is checked before anything is allocated, so a failed call leaves no widget
    // without an owner.
    if (!parent) return nullptr;
    Base_Widget* widget = NewWidget(type);
    if (!widget) return nullptr;
    parent->AddChild(widget);
    // The name is not checked for duplicates; keeping names distinct is up to the caller, since
    // the operations below address widgets by name alone.
    widget->SetName(name);
    widget->ApplySkin(SkinData);
    widget->SetPosition(x, y);
    widget->SetSize(w, h);
    widget->SetText("");
    // Widgets start visible, which is why MakeDialogs hides its windows once they are filled.
    widget->Show();
    widget->SetCommand(&SharedCommand);
    // A colour picker needs this extra step with the texture manager, so TextureManager must be
    // set before one is created.
    if (auto* picker = dynamic_cast<GUI_ColorPicker*>(widget)) picker->Build(SkinData, TextureManager);
    return widget;
}

Base_Widget* GuiManager::CreateWidget(const char* type, const char* parent, const char* name, float x, float y, float w,
                                      float h) {
    // An unknown or empty parent name becomes a null parent, and nothing is created.
    return CreateWidgetIn(Find(parent), type, name, x, y, w, h);
}

// Builds the dialog windows once per InitGui and leaves the picker and text entry hidden until
// they are opened. The results are used without a null check, so the type keywords here must stay
// known to NewWidget. OpenTextEntry and CheckModal look the widgets up by these names, so a rename
// must be made in both places.
void GuiManager::MakeDialogs() {
    const float caption = GuiPy(34);
    float pw = GuiPx(424), ph = GuiPy(272);
    // The window is taller than the picker by the caption, so both count in the centring. With ph
    // 0.30 and caption 0.04, y is 0.33 and the height 0.34, which leaves 0.33 below.
    Base_Widget* picker = CreateWidgetIn(&RootWidget, "Window", kColorPickerName, (1 - pw) / 2, (1 - ph - caption) / 2,
                                         pw, ph + caption);
    picker->SetText("Select Color");
    // Must be the window's first child: OpenColorPicker and CheckModal fetch the picker with
    // ChildAt(0). It starts below the caption strip.
    CreateWidgetIn(picker, "ColorPicker", "IDD_CPKR", 0, caption, pw, ph);
    picker->Hide();

    float ew = GuiPx(360), eh = GuiPy(120);
    // No caption is set here, as OpenTextEntry supplies one at each opening.
    Base_Widget* entry = CreateWidgetIn(&RootWidget, "Window", kTextEntryName, (1 - ew) / 2, (1 - eh) / 2, ew, eh);
    // The window is 360 units wide and the field runs from 15 to 345. OK covers 15 to 115 and
    // Cancel 245 to 345, so the buttons line up with the field's two ends.
    CreateWidgetIn(entry, "EditBox", "IDD_EBW_EDITBOX", GuiPx(15), GuiPy(40), GuiPx(330), GuiPy(24));
    Base_Widget* ok = CreateWidgetIn(entry, "WinButton", "IDD_EBW_OK", GuiPx(15), 0, GuiPx(100), GuiPy(26));
    ok->SetText("OK");
    ok->SetTextCentred(true);
    Base_Widget* cancel = CreateWidgetIn(entry, "WinButton", "IDD_EBW_CANCEL", GuiPx(245), 0, GuiPx(100), GuiPy(26));
    cancel->SetText("Cancel");
    cancel->SetTextCentred(true);
    entry->Hide();
    MakeFileDialog();
}

// This and the operations below search the tree by name on each call; code that touches one widget
// many times can keep the pointer from Find while the widget lives.
void GuiManager::SetText(const char* name, const char* text) {
    if (Base_Widget* w = Find(name)) w->SetText(text);
}
// The text comes straight from the widget, so copy it if it must outlast a change to that widget.
const char* GuiManager::GetText(const char* name) {
    Base_Widget* w = Find(name);
    return w ? w->GetText() : "";
}
void GuiManager::SetX(const char* name, float v) {
    if (Base_Widget* w = Find(name)) w->SetX(v);
}
void GuiManager::SetY(const char* name, float v) {
    if (Base_Widget* w = Find(name)) w->SetY(v);
}
void GuiManager::SetWidth(const char* name, float v) {
    if (Base_Widget* w = Find(name)) w->SetWidth(v);
}
void GuiManager::SetHeight(const char* name, float v) {
    if (Base_Widget* w = Find(name)) w->SetHeight(v);
}
// 0 is also a real position, so the answer does not tell whether the widget exists; Find does.
float GuiManager::GetX(const char* name) {
    Base_Widget* w = Find(name);
    return w ? w->GetX() : 0.0f;
}
float GuiManager::GetY(const char* name) {
    Base_Widget* w = Find(name);
    return w ? w->GetY() : 0.0f;
}
float GuiManager::GetWidth(const char* name) {
    Base_Widget* w = Find(name);
    return w ? w->GetWidth() : 0.0f;
}
float GuiManager::GetHeight(const char* name) {
    Base_Widget* w = Find(name);
    return w ? w->GetHeight() : 0.0f;
}
void GuiManager::SetOnTop(const char* name, bool on) {
    if (Base_Widget* w = Find(name)) w->SetOnTop(on);
}
// Changes visibility only; unlike ShowModal it neither captures nor releases the mouse.
void GuiManager::Show(const char* name, bool show) {
    Base_Widget* w = Find(name);
    if (!w) return;
    if (show) w->Show();
    else w->Hide();
}
// A missing widget and a hidden one both answer false.
bool GuiManager::IsVisible(const char* name) {
    Base_Widget* w = Find(name);
    return w && w->IsVisible();
}
void GuiManager::SetStyle(const char* name, int32_t v) {
    if (Base_Widget* w = Find(name)) w->SetStyle(v);
}
int32_t GuiManager::GetStyle(const char* name) {
    Base_Widget* w = Find(name);
    return w ? w->GetStyle() : 0;
}
void GuiManager::SetValue(const char* name, int32_t v) {
    if (Base_Widget* w = Find(name)) w->SetValue(v);
}
int32_t GuiManager::GetValue(const char* name) {
    Base_Widget* w = Find(name);
    return w ? w->GetValue() : 0;
}
void GuiManager::SetColor(const char* name, uint32_t v) {
    if (Base_Widget* w = Find(name)) w->SetColor(v);
}
uint32_t GuiManager::GetColor(const char* name) {
    Base_Widget* w = Find(name);
    return w ? w->GetColor() : 0;
}
void GuiManager::SetRange(const char* name, int32_t v) {
    if (Base_Widget* w = Find(name)) w->SetRange(v);
}
void GuiManager::SetScrollPosition(const char* name, int32_t v) {
    if (Base_Widget* w = Find(name)) w->SetScrollPosition(v);
}
int32_t GuiManager::GetScrollPosition(const char* name) {
    Base_Widget* w = Find(name);
    return w ? w->GetScrollPosition() : 0;
}
void GuiManager::AddItem(const char* name, const char* text) {
    if (Base_Widget* w = Find(name)) w->AddItem(text);
}
const char* GuiManager::GetItemText(const char* name, int index) {
    Base_Widget* w = Find(name);
    return w ? w->GetItemText(index) : "";
}
void GuiManager::RemoveItem(const char* name, int index) {
    if (Base_Widget* w = Find(name)) w->RemoveItem(index);
}
// Answering 0 for a missing widget lets a loop over its items simply not run.
int GuiManager::GetItemCount(const char* name) {
    Base_Widget* w = Find(name);
    return w ? w->GetItemCount() : 0;
}
// -1 rather than 0 for a missing widget, because 0 is the first item.
int GuiManager::GetSelectedIndex(const char* name) {
    Base_Widget* w = Find(name);
    return w ? w->GetSelectedIndex() : -1;
}
void GuiManager::SetSelectedIndex(const char* name, int index) {
    if (Base_Widget* w = Find(name)) w->SetSelectedIndex(index);
}
void GuiManager::ClearItems(const char* name) {
    if (Base_Widget* w = Find(name)) w->ClearItems();
}
// Can only give focus; there is no way to take it away by name.
void GuiManager::SetFocus(const char* name) {
    if (Base_Widget* w = Find(name)) w->SetFocus(true);
}
void GuiManager::FocusFirstChild(const char* name) {
    if (Base_Widget* w = Find(name)) w->FocusFirstChild();
}
