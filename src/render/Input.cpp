/*
 * Gathers window events into pending buffers and hands them over once per frame. HandleEvent fills
 * the key queue, the typed text, the movement sums and the waiting button presses; ReadKeyboard
 * and ReadMouse move these into the fields that the query methods read. Init has to come first,
 * since HandleEvent ignores keys, text and mouse input while the device or its acquired flag is
 * off. Losing focus clears those flags and whatever is pending, and gaining focus sets them again.
 */
#include "render/Input.h"

#include <cstring>

#include "platform/MessageBox.h"
#include "platform/window/KeyCodes.h"
#include "platform/window/Video.h"
#include "platform/window/Window.h"

namespace {

struct TKeyChar {
    uint8_t Code;
    char Plain;
    char Shifted;
};

// First matching code wins.
constexpr TKeyChar kKeyChars[] = {
    {0x52, '0', '0'}, {0x4F, '1', '1'}, {0x50, '2', '2'}, {0x51, '3', '3'}, {0x4B, '4', '4'},
    {0x4C, '5', '5'}, {0x4D, '6', '6'}, {0x47, '7', '7'}, {0x48, '8', '8'}, {0x49, '9', '9'},
    {0x4A, '-', '-'}, {0x4E, '+', '+'}, {0x37, '*', '*'}, {0xB5, '/', '/'}, {0x53, '.', '.'},
    {0x0B, '0', ')'}, {0x02, '1', '!'}, {0x03, '2', '"'}, {0x04, '3', '#'}, {0x05, '4', '$'},
    {0x06, '5', '%'}, {0x07, '6', '^'}, {0x08, '7', '&'}, {0x09, '8', '*'}, {0x0A, '9', '('},
    {0x0C, '-', '_'}, {0x0D, '=', '+'},
    {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'}, {0x13, 'r', 'R'}, {0x14, 't', 'T'},
    {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'}, {0x18, 'o', 'O'}, {0x19, 'p', 'P'},
    {0x1E, 'a', 'A'}, {0x1F, 's', 'S'}, {0x20, 'd', 'D'}, {0x21, 'f', 'F'}, {0x22, 'g', 'G'},
    {0x23, 'h', 'H'}, {0x24, 'j', 'J'}, {0x25, 'k', 'K'}, {0x26, 'l', 'L'},
    {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'}, {0x2F, 'v', 'V'}, {0x30, 'b', 'B'},
    {0x31, 'n', 'N'}, {0x32, 'm', 'M'},
    {0x27, ';', ':'}, {0x28, '\'', '"'}, {0x2B, '\\', '|'}, {0x35, '/', '?'},
    {0x39, ' ', ' '},
    {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x33, ',', '<'}, {0x34, '.', '>'}, {0x29, '`', '~'},
};
static_assert(sizeof(kKeyChars) / sizeof(kKeyChars[0]) == 63);

}  // namespace

// Leaves plain and shifted untouched when no entry matches, so a caller must test the result
// before using them, as TypedChar does.
bool CInput::KeyCharacter(int code, char& plain, char& shifted) {
    for (const TKeyChar& k : kKeyChars) {
        if (k.Code != code) continue;
        plain = k.Plain;
        shifted = k.Shifted;
        return true;
    }
    return false;
}

// The ranges are the letter rows of kKeyChars: 0x10-0x19 is q to p, 0x1E-0x26 a to l, 0x2C-0x32 z
// to m. Codes between them, such as 0x1A for '[', are excluded, so that TypedChar applies caps
// lock to letters alone.
bool CInput::IsLetterKey(int code) {
    return (code >= 0x10 && code <= 0x19) || (code >= 0x1E && code <= 0x26) || (code >= 0x2C && code <= 0x32);
}

bool CInput::Init(CWindow* window, bool exclusive) {
    Release();
    if (!StartEvents()) {
        ShowMessage("DirectInput Error", "DirectInput Create error", MessageIcon::Error);
        return false;
    }
    // The device flags go up before the acquire calls, which return at once without them;
    // Exclusive is set before AcquireMouse, which reads it to decide on relative mode.
    HasKeyboard = true;
    AcquireKeyboard(true);
    HasMouse = true;
    Exclusive = exclusive && window != nullptr;
    AcquireMouse(true);
    return true;
}

void CInput::AcquireKeyboard(bool on) {
    if (!HasKeyboard) return;
    KeyboardAcquired = on;
    if (!on) {
        // Key releases do not reach an inactive window: nothing stays held.
        memset(Keys, 0, sizeof Keys);
        Pending.clear();
        PendingText.clear();
        EventCount = 0;
    }
}

void CInput::AcquireMouse(bool on) {
    if (!HasMouse) return;
    MouseAcquired = on;
    if (Exclusive) SetRelativeMouse(on);
    // Movement and clicks gathered earlier must not show up later. MouseState is left alone here,
    // so the buttons read as released from the next ReadMouse on.
    if (!on) {
        PendingX = PendingY = PendingZ = 0;
        memset(ButtonDown, 0, sizeof ButtonDown);
        memset(ButtonPresses, 0, sizeof ButtonPresses);
    }
}

void CInput::HandleEvent(const TWindowEvent& e) {
    switch (e.Type) {
    case WindowEventType::KeyDown:
    case WindowEventType::KeyUp:
        if (!HasKeyboard || !KeyboardAcquired || e.Repeat) return;
        // Taken before the range check, so a key with an unusable code still updates the lock
        // state.
        CapsLockOn = e.CapsLock;
        if (e.Key <= 0 || e.Key > 255) return;
        // With 256 events waiting, the oldest is given up so that the newest still gets in.
        if (Pending.size() >= kMaxPending) Pending.pop_front();
        Pending.push_back({uint32_t(e.Key), e.Type == WindowEventType::KeyDown ? 0x80u : 0u});
        return;
    case WindowEventType::TextInput:
        if (!HasKeyboard || !KeyboardAcquired) return;
        TextEvents = true;
        AppendUtf8AsBytes(PendingText, e.Text, kMaxTypedText);
        return;
    case WindowEventType::MouseMove:
        if (!HasMouse || !MouseAcquired) return;
        PendingX += e.DX;
        PendingY += e.DY;
        return;
    case WindowEventType::MouseWheel:
        if (!HasMouse || !MouseAcquired) return;
        PendingZ += e.Wheel;
        return;
    case WindowEventType::MouseDown:
    case WindowEventType::MouseUp:
        if (!HasMouse || !MouseAcquired || e.Button < 0 || e.Button > 3) return;
        ButtonDown[e.Button] = e.Type == WindowEventType::MouseDown;
        // More than a triple click waiting is no longer one gesture.
        if (ButtonDown[e.Button] && ButtonPresses[e.Button] < 3) PressTimes[e.Button][ButtonPresses[e.Button]++] = e.TimeMs;
        return;
    case WindowEventType::FocusLost:
        AcquireKeyboard(false);
        AcquireMouse(false);
        return;
    case WindowEventType::FocusGained:
        AcquireKeyboard(true);
        AcquireMouse(true);
        return;
    default: return;
    }
}

// Each pass appends one byte, and limit bounds the whole length of out, including what it held
// before. For C3 A9 the lead byte gives 3, and (3 << 6) | 0x29 = 0xE9 is appended.
void CInput::AppendUtf8AsBytes(std::string& out, const char* utf8, size_t limit) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p && out.size() < limit) {
        unsigned c = *p;
        // How many continuation bytes the lead byte announces; -1 marks a byte that cannot start a
        // character, such as a stray continuation byte.
        int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (more < 0) {
            out += '?';
            p++;
            continue;
        }
        uint32_t code = more == 0 ? c : c & (0x3F >> more);
        int i = 1;
        // The terminating zero is not a continuation byte, so a sequence cut off by the end of the
        // text stops here without reading beyond it.
        for (; i <= more && (p[i] & 0xC0) == 0x80; i++) code = (code << 6) | (p[i] & 0x3F);
        if (i <= more) {  // cut short: the broken lead byte alone becomes "?"
            out += '?';
            p++;
            continue;
        }
        out += code < 256 ? static_cast<char>(code) : '?';
        p += 1 + more;
    }
}

void CInput::ReadKeyboard() {
    EventCount = 0;
    FrameText.swap(PendingText);
    PendingText.clear();
    if (!HasKeyboard) return;
    // The held state follows the events taken, so it always agrees with what the frame saw.
    while (EventCount < kMaxEvents && !Pending.empty()) {
        TKeyEvent k = Pending.front();
        Pending.pop_front();
        Events[EventCount++] = k;
        Keys[k.Key & 0xFF] = (k.Data & 0x80) ? 0x80 : 0;
    }
}

void CInput::ReadMouse() {
    if (!HasMouse) return;
    MouseState.X = PendingX;
    MouseState.Y = PendingY;
    MouseState.Z = PendingZ;
    PendingX = PendingY = PendingZ = 0;
    for (int b = 0; b < 4; b++) {
        // What the last read showed, taken before it is overwritten below. Two clicks waiting with
        // the button already up show as down, up, down, up over four reads.
        const bool wasDown = MouseState.Buttons[b] & 0x80;
        bool down = ButtonDown[b];
        ShownPressTime[b] = 0;
        if (ButtonPresses[b] > 0) {
            // A press after a frame that showed the button down needs a released frame first.
            down = !wasDown;
            if (down) {
                ShownPressTime[b] = PressTimes[b][0];
                PressTimes[b][0] = PressTimes[b][1];
                PressTimes[b][1] = PressTimes[b][2];
                ButtonPresses[b]--;
            }
        }
        MouseState.Buttons[b] = down ? 0x80 : 0;
    }
}

bool CInput::MouseButton(int n) const {
    return HasMouse && n >= 0 && n < 4 && (MouseState.Buttons[n] & 0x80);
}

bool CInput::KeyHeld(int code) const {
    return HasKeyboard && code >= 0 && code < 256 && (Keys[code] & 0x80);
}

bool CInput::KeyPressed(int code) const {
    if (!HasKeyboard) return false;
    // Searches the events instead of Keys, so a key that went down and up within the frame is
    // found.
    for (int i = 0; i < EventCount; i++)
        if (Events[i].Key == uint32_t(code) && (Events[i].Data & 0x80)) return true;
    return false;
}

int CInput::TypedChar() const {
    if (!HasKeyboard || EventCount == 0 || !(Events[0].Data & 0x80)) return -1;
    char plain, shifted;
    int code = int(Events[0].Key);
    if (!KeyCharacter(code, plain, shifted)) return -1;
    bool shift = KeyHeld(DIK_LSHIFT) || KeyHeld(DIK_RSHIFT);
    if (IsLetterKey(code)) {
        // The lock is on when toggled (the desktop's state) or while its key is held.
        bool caps = CapsLockOn || Keys[DIK_CAPITAL] != 0;
        // Shift and caps lock cancel each other on letters: with both on, the plain character is
        // returned.
        return (caps != shift) ? shifted : plain;
    }
    return shift ? shifted : plain;
}

void CInput::Release() {
    // Must run before the flags are cleared, since they tell whether relative mode is on.
    if (HasMouse && Exclusive && MouseAcquired) SetRelativeMouse(false);
    HasKeyboard = HasMouse = false;
    KeyboardAcquired = MouseAcquired = false;
    Exclusive = false;
    CapsLockOn = false;
    Pending.clear();
    TextEvents = false;
    PendingText.clear();
    FrameText.clear();
    EventCount = 0;
    memset(Keys, 0, sizeof Keys);
    MouseState = TMouseState();
    PendingX = PendingY = PendingZ = 0;
    memset(ButtonDown, 0, sizeof ButtonDown);
    memset(ButtonPresses, 0, sizeof ButtonPresses);
}
