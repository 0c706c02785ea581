/*
 * Keeps a tree of widgets and decides which of them is drawn, gets the mouse and holds the focus.
 * RouteDown hands a mouse event to the topmost child under the mouse, whose own handler routes it
 * further, unless a capture recorded on the way sends it straight to its widget. SetFocus sets the
 * flag, and its hooks update FocusHolder at the top of the tree, so an override of a hook has to
 * call the base version. A widget leaving the tree goes through ForgetSubtree while its Parent
 * links still stand, or ancestors would keep dangling pointers.
 */
#include "gui/Base_Widget.h"

#include <algorithm>
#include <cstring>

#include "gui/GUI_Command.h"
#include "platform/Text.h"

namespace {

TGuiRect Intersect(const TGuiRect& a, const TGuiRect& b) {
    float l = std::max(a.x, b.x), t = std::max(a.y, b.y);
    float r = std::min(a.x + a.width, b.x + b.width), btm = std::min(a.y + a.height, b.y + b.height);
    return {l, t, std::max(0.0f, r - l), std::max(0.0f, btm - t)};
}

enum RouteKind { kMove, kLeftDown, kLeftUp, kRightDown, kRightUp, kDouble };

}  // namespace

Base_Widget* Base_Widget::Top() {
    Base_Widget* w = this;
    while (w->Parent) w = w->Parent;
    return w;
}

Base_Widget* Base_Widget::FocusInTree() const { return const_cast<Base_Widget*>(this)->Top()->FocusHolder; }

// The clean-up comes first, while Parent still leads to the top. Each child's destructor climbs
// the same way through this widget.
Base_Widget::~Base_Widget() {
    ForgetSubtree(this);
    for (Base_Widget* c : Children) {
        c->Parent = this;
        delete c;
    }
    Children.clear();
}

// Clears the flag directly instead of through SetFocus, so no virtual hook runs on a widget that
// is going away. The capture loop climbs to the top because CaptureMouse leaves its record on the
// ancestors.
void Base_Widget::ForgetSubtree(Base_Widget* subtree) {
    Base_Widget* top = subtree->Top();
    if (top->FocusHolder && top->FocusHolder->IsInside(subtree)) {
        top->FocusHolder->Focused = false;
        top->FocusHolder = nullptr;
    }
    for (Base_Widget* w = subtree; w; w = w->Parent)
        if (w->Captured && w->Captured->IsInside(subtree)) w->Captured = nullptr;
}

bool Base_Widget::IsInside(const Base_Widget* ancestor) const {
    for (const Base_Widget* w = this; w; w = w->Parent)
        if (w == ancestor) return true;
    return false;
}

void Base_Widget::GetParentPosition(float& x, float& y) const {
    if (!Parent) return;
    x = Parent->X;
    y = Parent->Y;
}

// X and Y count from the parent's client area, so each level adds the parent's left and top
// insets: a parent at 0.2 with InsetL 0.01 puts a child with X 0.1 at 0.31. The widget's own
// insets are not in the result.
void Base_Widget::GetAbsolutePosition(float& x, float& y) const {
    x = X;
    y = Y;
    if (!Parent) return;
    float px = 0, py = 0;
    Parent->GetAbsolutePosition(px, py);
    x += px + Parent->InsetL;
    y += py + Parent->InsetT;
}

TGuiRect Base_Widget::GetAbsoluteRect() const {
    TGuiRect r{0, 0, Width, Height};
    GetAbsolutePosition(r.x, r.y);
    return r;
}

// Clips through GetParentClientRect, which calls back here for the parent, so the result is cut by
// one client area after another up to the whole screen (0..1) at the top.
TGuiRect Base_Widget::GetVisibleRect(bool clientOnly) const {
    TGuiRect r = GetAbsoluteRect();
    if (clientOnly) {
        r.x += InsetL;
        r.y += InsetT;
        r.width = std::max(0.0f, r.width - InsetL - InsetR);
        r.height = std::max(0.0f, r.height - InsetT - InsetB);
    }
    return Intersect(r, GetParentClientRect());
}

TGuiRect Base_Widget::GetParentClientRect() const {
    if (!Parent) return {0, 0, 1, 1};
    return Parent->GetVisibleRect(true);
}

bool Base_Widget::HitTest(float x, float y) const {
    TGuiRect r = GetAbsoluteRect();
    return x > r.x && x < r.x + r.width && y > r.y && y < r.y + r.height;
}

void Base_Widget::ApplySkin(const GUI_Skin&) { Width = Height = 1; }

void Base_Widget::SetOnTop(bool flag) {
    OnTop = flag;
    if (flag) BringToFront();
}

void Base_Widget::SetFocus(bool flag) {
    Focused = flag;
    if (flag) OnFocusGained();
    else OnFocusLost();
}

void Base_Widget::Hide() {
    Visible = false;
    // Whatever inside it holds the focus would go on taking keys while nobody sees it.
    Base_Widget* focus = FocusInTree();
    if (focus && focus->IsInside(this)) focus->SetFocus(false);
    NotifyHidden();
}

void Base_Widget::NotifyHidden() {
    OnHidden();
    for (size_t i = 0; i < Children.size(); i++) Children[i]->NotifyHidden();
}

void Base_Widget::FitToParent(bool withInsets) {
    if (!Parent) {
        SetPosition(0, 0);
        SetSize(1, 1);
    } else if (withInsets) {
        // Shifts and grows by the widget's own insets so that its client area covers the parent's
        // full size: with left and right insets of 0.02 in a parent 0.5 wide, x is -0.02 and the
        // width 0.54.
        SetPosition(-InsetL, -InsetT);
        SetSize(Parent->Width + InsetL + InsetR, Parent->Height + InsetT + InsetB);
    } else {
        SetPosition(0, 0);
        SetSize(Parent->Width, Parent->Height);
    }
}

void Base_Widget::SetName(const char* name) { CopyText(Name, name ? name : ""); }
void Base_Widget::SetText(const char* text) { CopyText(Text, text ? text : ""); }

void Base_Widget::SetInsets(float left, float top, float right, float bottom) {
    InsetL = left;
    InsetT = top;
    InsetR = right;
    InsetB = bottom;
}

void Base_Widget::AddChild(Base_Widget* widget) {
    if (!widget) return;
    // A tree focused on its own brings its focus along: the newest focus wins, as it would
    // had the widget been focused after joining.
    Base_Widget* carried = widget->FocusHolder;
    widget->FocusHolder = nullptr;
    widget->Parent = this;
    Children.push_back(widget);
    if (!carried) return;
    Base_Widget* top = Top();
    if (top->FocusHolder && top->FocusHolder != carried) top->FocusHolder->SetFocus(false);
    top->FocusHolder = carried;
}

bool Base_Widget::RemoveChild(Base_Widget* widget) {
    auto it = std::find(Children.begin(), Children.end(), widget);
    if (it == Children.end()) return false;
    // Has to come before Parent is cleared, as it climbs through Parent to find the focus and
    // captures.
    ForgetSubtree(widget);
    widget->DestroyChildren();
    Children.erase(it);
    widget->Parent = nullptr;
    return true;
}

void Base_Widget::DeleteChild(Base_Widget* widget) {
    if (RemoveChild(widget)) delete widget;
}

void Base_Widget::DestroyChildren() {
    std::vector<Base_Widget*> old;
    // The list is emptied before the deletes, so code run by a destructor finds no half-deleted
    // children in it.
    old.swap(Children);
    for (Base_Widget* c : old) {
        ForgetSubtree(c);
        delete c;  // its destructor sees its parent still alive and cleans above it
    }
}

int Base_Widget::IndexOfChild(const Base_Widget* widget) const {
    for (size_t i = 0; i < Children.size(); i++)
        if (Children[i] == widget) return static_cast<int>(i);
    return -1;
}

Base_Widget* Base_Widget::ChildAt(int index) const {
    if (index < 0 || index >= GetChildCount()) return nullptr;
    return Children[size_t(index)];
}

Base_Widget* Base_Widget::FindByName(const char* name) {
    if (!name) return nullptr;
    if (strcmp(Name, name) == 0) return this;
    for (Base_Widget* c : Children)
        if (Base_Widget* w = c->FindByName(name)) return w;
    return nullptr;
}

void Base_Widget::FocusFirstChild() {
    for (Base_Widget* c : Children)
        if (c->CanTakeFocus()) {
            c->SetFocus(true);
            return;
        }
}

// Moves only when the focus is on a direct child; with no focus, or one deeper down, IndexOfChild
// gives -1. The search wraps and ends when it is back at the start, so a lone child keeps the
// focus.
void Base_Widget::FocusNextChild() {
    int start = IndexOfChild(FocusInTree());
    if (start < 0) return;
    int n = GetChildCount();
    for (int i = (start + 1) % n; i != start; i = (i + 1) % n)
        if (Children[size_t(i)]->CanTakeFocus()) {
            Children[size_t(i)]->SetFocus(true);
            return;
        }
}

void Base_Widget::FocusPreviousChild() {
    int start = IndexOfChild(FocusInTree());
    if (start < 0) return;
    int n = GetChildCount();
    // Adding n - 1 steps back without going negative: from 0 of 4 children, (0 + 3) % 4 = 3.
    for (int i = (start + n - 1) % n; i != start; i = (i + n - 1) % n)
        if (Children[size_t(i)]->CanTakeFocus()) {
            Children[size_t(i)]->SetFocus(true);
            return;
        }
}

// The end of the list is the front. Siblings lose the focus first, and this widget then takes it
// without asking CanTakeFocus.
void Base_Widget::BringToFront() {
    if (!Parent) return;
    auto& list = Parent->Children;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    list.push_back(this);
    for (Base_Widget* c : list)
        if (c->Focused) c->SetFocus(false);
    SetFocus(true);
}

// Records the capture on each ancestor up to the first that already holds one, so an earlier
// capture stays in force. With the record on the ancestors, an event entering at one of them skips
// the hit test and reaches the widget even when the mouse is outside it.
void Base_Widget::CaptureMouse(Base_Widget* widget) {
    if (!Parent) {
        Captured = widget;
        return;
    }
    for (Base_Widget* a = Parent; a; a = a->Parent) {
        if (a->Captured) break;
        a->Captured = widget;
    }
}

void Base_Widget::ReleaseMouse(Base_Widget* widget) {
    if (!Parent) {
        if (Captured == widget) Captured = nullptr;
        return;
    }
    for (Base_Widget* a = Parent; a; a = a->Parent) {
        if (a->Captured == widget) a->Captured = nullptr;
        else if (a->Captured) break;
    }
}

void Base_Widget::DrawTree(const TGuiDraw& draw) {
    Draw(draw);
    // A child may close its own parent's children from Draw (rollout collectors restack); walk
    // by index so the list may change under us.
    for (size_t i = 0; i < Children.size(); i++)
        if (Children[i]->Visible) Children[i]->DrawTree(draw);
}

TTextureHandle Base_Widget::GetPicture() const {
    TTextureHandle none;
    CopyText(none.Name, "none");
    return none;
}

void Base_Widget::RouteDown(int kind, float x, float y) {
    // A top widget may have captured for itself; sending the event to itself again would recurse
    // without end.
    if (Captured && Captured != this) {
        switch (kind) {
        case kMove: Captured->OnMouseMove(x, y); break;
        case kLeftDown: Captured->OnLeftDown(x, y); break;
        case kLeftUp: Captured->OnLeftUp(x, y); break;
        case kRightDown: Captured->OnRightDown(x, y); break;
        case kRightUp: Captured->OnRightUp(x, y); break;
        default: Captured->OnDoubleClick(x, y); break;
        }
        return;
    }
    // Runs before the children are searched, so a focusable child under the mouse takes the focus
    // over from this widget.
    if ((kind == kLeftDown || kind == kRightDown) && CanTakeFocus() && !Focused) SetFocus(true);
    if (kind == kMove)
        for (Base_Widget* c : Children) c->Hovered = false;
    for (size_t i = Children.size(); i-- > 0;) {
        Base_Widget* c = Children[i];
        if (!c->Visible || !c->HitTest(x, y) || !c->Enabled) continue;
        switch (kind) {
        case kMove:
            c->Hovered = true;
            // The child's own routing clears its flag in turn if something inside it is hit, which
            // leaves the hover on the innermost widget.
            Hovered = false;
            c->OnMouseMove(x, y);
            break;
        case kLeftDown: c->OnLeftDown(x, y); break;
        case kLeftUp: c->OnLeftUp(x, y); break;
        case kRightDown: c->OnRightDown(x, y); break;
        case kRightUp: c->OnRightUp(x, y); break;
        default: c->OnDoubleClick(x, y); break;
        }
        return;
    }
}

void Base_Widget::OnMouseMove(float x, float y) { RouteDown(kMove, x, y); }
void Base_Widget::OnLeftDown(float x, float y) { RouteDown(kLeftDown, x, y); }
void Base_Widget::OnLeftUp(float x, float y) { RouteDown(kLeftUp, x, y); }
void Base_Widget::OnRightDown(float x, float y) { RouteDown(kRightDown, x, y); }
void Base_Widget::OnRightUp(float x, float y) { RouteDown(kRightUp, x, y); }
void Base_Widget::OnDoubleClick(float x, float y) { RouteDown(kDouble, x, y); }

void Base_Widget::OnFocusLost() {
    Base_Widget* top = Top();
    if (top->FocusHolder == this) top->FocusHolder = nullptr;
    Focused = false;
}

void Base_Widget::OnFocusGained() {
    Base_Widget* top = Top();
    // The old holder's OnFocusLost clears FocusHolder, so it has to run before this widget is
    // entered there.
    if (top->FocusHolder && top->FocusHolder != this) top->FocusHolder->SetFocus(false);
    top->FocusHolder = this;
    Focused = true;
}

void Base_Widget::Report(int32_t code) {
    if (Command) Command->Notify(this, code);
}

// A top byte in rgb is dropped: Alpha 128 with 0x37379B gives 0x8037379B.
uint32_t Base_Widget::TextColor(uint32_t rgb) const {
    float a = std::clamp(Alpha, 0.0f, 255.0f);
    return (uint32_t(a) << 24) | (rgb & 0xFFFFFF);
}

uint32_t Base_Widget::WhiteColor() const { return TextColor(0xFFFFFF); }
