/*
 * Turns raw button states into widget calls once per frame, keeps the last event the widgets
 * report, and drives the open dialog from that event. Update clears the event, routes the mouse
 * and then runs CheckModal; DispatchKeys may raise another event afterwards, so callers poll
 * WasEvent before the next Update. One dialog at most is open, and the colour and text dialogs
 * write through the caller's own pointers until CloseModal drops them.
 */
#include "gui/GuiManager.h"

#include <cstring>

#include "gui/GUI_ColorPicker.h"
#include "gui/GUI_ComboBox.h"
#include "gui/GUI_TreeList.h"
#include "platform/Clock.h"
#include "platform/Text.h"
#include "platform/window/KeyCodes.h"
#include "render/Input.h"
#include "render/RenderDevice.h"

namespace {
// Set by the first manager constructed and by InitGui; cleared only when the manager it points to
// is destroyed.
GuiManager* g_Current = nullptr;
}

// The event goes to the current manager, which need not be the one that owns this command; with no
// manager it is dropped.
void CCommand::Notify(Base_Widget* widget, int32_t code) {
    if (g_Current) g_Current->Notify(widget, code);
}

GuiManager* GuiManager::Current() { return g_Current; }

GuiManager::GuiManager() {
    RootWidget.SetName("Screen");
    // Positions are fractions of the screen, so a 1 x 1 root covers all of it.
    RootWidget.SetSize(1, 1);
    RootWidget.Show();
    if (!g_Current) g_Current = this;
}

GuiManager::~GuiManager() {
    // Closing comes first because CloseModal finds the dialog window by name, which needs the
    // children still in the tree.
    CloseModal();
    RootWidget.DestroyChildren();
    Release();
    if (g_Current == this) g_Current = nullptr;
}

void GuiManager::InitGui(CRenderDevice* device, CTextureManager* textures, CBufferManager* buffers) {
    CloseModal();
    ModalKind = kNoModal;
    g_Current = this;
    Device = device;
    TextureManager = textures;
    RootWidget.ApplySkin(SkinData);
    RootWidget.DestroyChildren();
    SkinData.Detach();
    SkinData.Reset();
    SkinData.Load();
    FontData.Detach();
    FontData.LoadWidths();
    // Without a device the skin and widths are still loaded for layout, but nothing is attached
    // and DrawGui returns at once.
    if (device) {
        SkinData.Attach(device, textures, buffers);
        FontData.Attach(device, textures, buffers);
    }
    // The click history starts afresh, so a press on the old tree cannot pair with one on the new
    // tree as a double click.
    Mouse = kIdle;
    ClickCount = 0;
    HavePress = false;
    LastName[0] = 0;
    LastCode = 0;
    // Comes last because the dialog widgets take SkinData and TextureManager as they are created.
    MakeDialogs();
}

void GuiManager::Release() {
    SkinData.Detach();
    FontData.Detach();
    Device = nullptr;
}

// Follows one button at a time, the left one first. With both down from idle the state is
// kLeftPressed, then kLeftHeld; letting go of the left alone gives kLeftReleased, and the right
// button, still down, becomes kRightPressed one frame later.
int32_t GuiManager::NextMouseState(int32_t state, bool left, bool right) {
    switch (state) {
    // A release frame is followed by a new press at once when the button is down again: on a
    // slow frame both fall between two reads, and going through idle first would lose it.
    case kIdle:
    case kLeftReleased:
    case kRightReleased: return left ? kLeftPressed : right ? kRightPressed : kIdle;
    case kLeftPressed:
    case kLeftHeld: return left ? kLeftHeld : kLeftReleased;
    case kRightPressed:
    case kRightHeld: return right ? kRightHeld : kRightReleased;
    // Letting go after a double click leads straight to idle, so Update sends no OnLeftUp for it.
    case kDoubleClicked: return left ? kDoubleClicked : kIdle;
    // The triple click acted as a press: its release is the matching release (a button it
    // pressed lets go of the mouse).
    case kTripleClicked: return left ? kTripleClicked : kLeftReleased;
    default: return kIdle;
    }
}

void GuiManager::Update(float mouseX, float mouseY, bool inputActive) {
    LastName[0] = 0;
    LastCode = 0;
    bool left = Input && Input->MouseButton(0);
    bool right = Input && Input->MouseButton(1);
    // Advances even when input is inactive: a button pressed then and still down when input
    // returns is already held, not a new press.
    Mouse = NextMouseState(Mouse, left, right);
    if (!inputActive) return;
    GUI_TreeList::SetShiftHeld(Input && (Input->KeyHeld(DIK_LSHIFT) || Input->KeyHeld(DIK_RSHIFT)));
    RootWidget.OnMouseMove(mouseX, mouseY);
    if (Mouse == kLeftPressed) {
        // A press time of 0 counts as unknown and the clock is read instead. The two are
        // subtracted from each other below, so they must share one time base.
        const uint32_t pressedAt = Input ? Input->PressTimeMs(0) : 0;
        const uint32_t now = pressedAt ? pressedAt : ClockMilliseconds();
        // Each gap is measured from the previous press, and the unsigned subtraction survives the
        // counter wrapping. Presses at 1000, 1400 and 1800 ms count 1, 2 and 3; one at 2000 would
        // be the fourth and starts again at 1.
        if (!HavePress || now - LastPressMs > kDoubleClickMs || ClickCount + 1 > 3) {
            ClickCount = 1;
            PressX = mouseX;
            PressY = mouseY;
        } else {
            ClickCount++;
        }
        if (ClickCount == 2) {
            RootWidget.OnDoubleClick(mouseX, mouseY);
            Mouse = kDoubleClicked;
        } else if (ClickCount == 3) {
            RootWidget.OnTripleClick(mouseX, mouseY);
            Mouse = kTripleClicked;
        }
        LastPressMs = now;
        HavePress = true;
        // A second or third click has replaced the state above, so only a first click reaches
        // OnLeftDown.
        if (Mouse == kLeftPressed) RootWidget.OnLeftDown(mouseX, mouseY);
    }
    if (Mouse == kLeftReleased) RootWidget.OnLeftUp(mouseX, mouseY);
    else if (Mouse == kRightPressed) RootWidget.OnRightDown(mouseX, mouseY);
    else if (Mouse == kRightReleased) RootWidget.OnRightUp(mouseX, mouseY);
    // Looked up after the mouse calls, so a click that moves the focus also redirects this frame's
    // wheel.
    Base_Widget* focus = RootWidget.FocusInTree();
    if (focus && Input && Input->MouseWheel() != 0) focus->OnWheel(Input->MouseWheel() * 0.01f);
    // Runs last, so the dialog sees the events this frame's mouse calls raised before the next
    // Update clears them.
    if (ModalKind != kNoModal) CheckModal();
}

void GuiManager::DispatchKeys() {
    Base_Widget* focus = RootWidget.FocusInTree();
    if (!focus || !Input) return;
    // CheckModal has already seen the event left by Update; comparing codes avoids acting on it
    // twice.
    const int32_t before = LastCode;
    focus->OnKeys(*Input);
    // Enter in a dialog's field is an event of the keys, after the frame's update: the open dialog
    // hears it now, or the next update would clear it unheard.
    if (ModalKind != kNoModal && LastCode != before) CheckModal();
}

void GuiManager::DrawGui() {
    if (!Device) return;
    CRenderDevice& d = *Device;
    d.SetRenderState(RS_ALPHAREF, 0);
    d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    d.SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    d.SetRenderState(RS_ZENABLE, 1);
    d.SetRenderState(RS_ALPHABLENDENABLE, 1);
    d.SetRenderState(RS_ALPHATESTENABLE, 1);
    TGuiDraw draw{SkinData, FontData, TextureManager};
    RootWidget.DrawTree(draw);
    // An open drop-down hangs over whatever was drawn after it.
    if (GUI_ComboBox* open = GUI_ComboBox::OpenOne(); open && open->IsInside(&RootWidget) && open->IsVisible())
        open->DrawList(draw);
    // Leaves a fixed state for whatever draws next, not the state found on entry: blending and
    // alpha test off, factors set to additive.
    d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    d.SetRenderState(RS_DESTBLEND, BLEND_ONE);
    d.SetRenderState(RS_ZENABLE, 1);
    d.SetRenderState(RS_ALPHABLENDENABLE, 0);
    d.SetRenderState(RS_ALPHATESTENABLE, 0);
}

// There is one slot, so a later event in the same frame replaces an earlier one. The name is
// copied and can still be polled after the widget is destroyed.
void GuiManager::Notify(Base_Widget* widget, int32_t code) {
    CopyText(LastName, widget ? widget->GetName() : "");
    LastCode = code;
}

// Code 0 stands for no event, so asking for 0 answers false whatever the name.
bool GuiManager::WasEvent(const char* name, int32_t code) const {
    return LastCode != 0 && LastCode == code && name && strcmp(LastName, name) == 0;
}

// An open dialog claims the whole screen. Otherwise only the root's direct children are tested,
// and hidden ones do not count.
bool GuiManager::IsOverGui(float x, float y) {
    if (ModalKind != kNoModal) return true;
    for (int i = 0; i < RootWidget.GetChildCount(); i++) {
        Base_Widget* w = RootWidget.ChildAt(i);
        if (w->IsVisible() && w->HitTest(x, y)) return true;
    }
    return false;
}

// Handles the mouse capture and the on-top flag only; showing or hiding the window is up to the
// caller.
void GuiManager::ShowModal(const char* name, bool show) {
    Base_Widget* w = Find(name);
    if (!w) return;
    if (show) {
        w->CaptureMouse(w);
        w->SetOnTop(true);
    } else {
        w->ReleaseMouse(w);
    }
}

void GuiManager::OpenColorPicker(float* r, float* g, float* b) {
    Base_Widget* window = Find(kColorPickerName);
    auto* picker = window ? dynamic_cast<GUI_ColorPicker*>(window->ChildAt(0)) : nullptr;
    if (!picker || !r || !g || !b) return;
    // Must precede the assignments below, since it clears the targets. The checks above come
    // earlier still, so a call with a null pointer leaves an open dialog alone.
    CloseModal();
    ColorTargets[0] = r;
    ColorTargets[1] = g;
    ColorTargets[2] = b;
    for (int i = 0; i < 3; i++) ColorBackup[i] = *ColorTargets[i];
    ModalKind = kColorModal;
    picker->SetRgb(*r, *g, *b);
    window->Show();
    ShowModal(kColorPickerName, true);
}

void GuiManager::OpenTextEntry(const char* caption, char* buffer, size_t capacity, int32_t inputMode) {
    Base_Widget* window = Find(kTextEntryName);
    Base_Widget* edit = Find("IDD_EBW_EDITBOX");
    if (!window || !edit || !buffer || capacity == 0) return;
    CloseModal();
    ModalKind = kTextModal;
    TextTarget = buffer;
    TextCapacity = capacity;
    window->SetText(caption);
    // The buffer may be shorter than the box's text, and need not be terminated within it.
    std::string start(buffer, strnlen(buffer, capacity));
    edit->SetText(start.c_str());
    edit->SetStyle(inputMode);
    window->Show();
    ShowModal(kTextEntryName, true);
    // DispatchKeys feeds the focused widget, so typing reaches the field without a click.
    edit->SetFocus(true);
}

// Tests whether two half-open ranges overlap. For 16 bytes at address 1000, a 4-byte float at 1014
// is in (1014 < 1016 and 1018 > 1000), while one at 1016 is not. One colour target inside is
// enough.
bool GuiManager::TargetsIn(const void* begin, size_t bytes) const {
    auto in = [&](const void* p, size_t n) {
        auto a = reinterpret_cast<uintptr_t>(begin), q = reinterpret_cast<uintptr_t>(p);
        return p && q < a + bytes && q + n > a;
    };
    if (ModalKind == kColorModal)
        for (float* t : ColorTargets)
            if (in(t, sizeof(float))) return true;
    return ModalKind == kTextModal && in(TextTarget, TextCapacity);
}

void GuiManager::ForgetTargets(const void* begin, size_t bytes) {
    if (TargetsIn(begin, bytes)) CloseModal();
}

// Writes nothing to the targets, so a colour stays as last written. The window is hidden, not
// destroyed, and is reused at the next opening. The name is chosen before ModalKind is reset,
// because it depends on it; with no dialog open only the fields are cleared.
void GuiManager::CloseModal() {
    const char* name = ModalKind == kColorModal  ? kColorPickerName
                       : ModalKind == kTextModal ? kTextEntryName
                       : ModalKind == kFileModal ? kFileDialogName
                                                 : nullptr;
    ModalKind = kNoModal;
    FileCallback = nullptr;
    ColorTargets[0] = ColorTargets[1] = ColorTargets[2] = nullptr;
    TextTarget = nullptr;
    TextCapacity = 0;
    if (!name) return;
    if (Base_Widget* w = Find(name)) {
        w->Hide();
        ShowModal(name, false);
    }
}

void GuiManager::CheckModal() {
    if (ModalKind == kColorModal) {
        Base_Widget* window = Find(kColorPickerName);
        auto* picker = window ? dynamic_cast<GUI_ColorPicker*>(window->ChildAt(0)) : nullptr;
        if (!picker) {
            CloseModal();
            return;
        }
        // Enter in a number field is applied before the colour is read back, so the typed value
        // reaches the targets in this same call.
        if (WasEvent("IDD_CPKR_R", GUI_EV_ENTER) || WasEvent("IDD_CPKR_G", GUI_EV_ENTER) ||
            WasEvent("IDD_CPKR_B", GUI_EV_ENTER))
            picker->ApplyFields();
        *ColorTargets[0] = picker->Red();
        *ColorTargets[1] = picker->Green();
        *ColorTargets[2] = picker->Blue();
        if (WasEvent("IDD_CPKR_OK", GUI_EV_LEFT_UP) || WasEvent("IDD_CPKR_OK", GUI_EV_ENTER)) {
            CloseModal();
        } else if (WasEvent("IDD_CPKR_CANCEL", GUI_EV_LEFT_UP) || WasEvent("IDD_CPKR_CANCEL", GUI_EV_ENTER)) {
            // Comes after the live write above, so the saved colour is what remains.
            for (int i = 0; i < 3; i++) *ColorTargets[i] = ColorBackup[i];
            CloseModal();
        }
    } else if (ModalKind == kTextModal) {
        if (WasEvent("IDD_EBW_OK", GUI_EV_LEFT_UP) || WasEvent("IDD_EBW_OK", GUI_EV_ENTER)) {
            Base_Widget* edit = Find("IDD_EBW_EDITBOX");
            // The copy has to precede CloseModal, which clears TextTarget and TextCapacity.
            if (edit && TextTarget) CopyText(TextTarget, TextCapacity, edit->GetText());
            CloseModal();
            // Replaces the OK button's event, so the opener can poll the window's name with
            // GUI_EV_TEXT_ENTERED. Cancel leaves its own button event in place.
            CopyText(LastName, kTextEntryName);
            LastCode = GUI_EV_TEXT_ENTERED;
        } else if (WasEvent("IDD_EBW_CANCEL", GUI_EV_LEFT_UP) || WasEvent("IDD_EBW_CANCEL", GUI_EV_ENTER)) {
            CloseModal();
        }
    } else if (ModalKind == kFileModal) {
        CheckFileDialog();
    }
}
