#pragma once
// Keyboard and mouse as the frame loop reads them once per frame: held keys by keyboard code,
// the key presses of the frame, the character typed, mouse movement, wheel and buttons.
//
// The window layer's events are fed in as they are pumped (HandleEvent); ReadKeyboard and
// ReadMouse then take what arrived since the last frame. A key or button pressed and released
// between two reads still counts as pressed in the next frame, and presses beyond the sixteen a
// frame holds wait for the next one instead of being dropped. A mouse button pressed several
// times between two reads shows each press in a frame of its own, with a released frame between.
#include <cstdint>
#include <deque>
#include <string>

#include "platform/window/Events.h"

class CWindow;

struct TKeyEvent {
    uint32_t Key = 0;   // keyboard code
    uint32_t Data = 0;  // bit 7: the key went down
};

struct TMouseState {
    int32_t X = 0, Y = 0, Z = 0;  // movement since the last read; Z the wheel, 120 per notch
    uint8_t Buttons[4] = {};      // bit 7: held (or pressed since the last read)
};

class CInput {
public:
    static constexpr int kMaxEvents = 16;
    static constexpr size_t kMaxPending = 256;

    uint8_t Keys[256] = {};
    int EventCount = 0;
    TKeyEvent Events[kMaxEvents];
    TMouseState MouseState;

    // Starts keyboard and mouse on the window (null: input comes only through HandleEvent, as in
    // tests). An exclusive mouse hides the cursor and reports movement without bounds.
    bool Init(CWindow* window, bool exclusive);
    void AcquireKeyboard(bool on);
    void AcquireMouse(bool on);
    void HandleEvent(const TWindowEvent& event);
    void ReadKeyboard();
    void ReadMouse();

    float MouseDX() const { return HasMouse ? float(MouseState.X) : 0.0f; }
    float MouseDY() const { return HasMouse ? float(MouseState.Y) : 0.0f; }
    float MouseWheel() const { return HasMouse ? float(MouseState.Z) : 0.0f; }
    bool MouseButton(int n) const;
    // The window system's time of the press this frame shows for button n (0: none, or not known).
    // Clicks are told apart by when they happened, not by when a slow frame got to them.
    uint32_t PressTimeMs(int n) const { return n >= 0 && n < 4 ? ShownPressTime[n] : 0; }
    bool KeyHeld(int code) const;
    bool KeyPressed(int code) const;
    // Held, or pressed this frame: a modifier of a quick chord can go down and up between two
    // frames on a slow machine, and would read as never held.
    bool KeyDown(int code) const { return KeyHeld(code) || KeyPressed(code); }
    // The character of the frame's first key event when it is a key-down with a character,
    // else -1.
    int TypedChar() const;
    // The text typed this frame as the keyboard layout made it, one byte per character (codes
    // above 255 become "?"); empty when none. HasTextInput: the window system sends typed text,
    // so TypedText is what a text field takes and TypedChar is only the fallback.
    const std::string& TypedText() const { return FrameText; }
    bool HasTextInput() const { return TextEvents; }
    static constexpr size_t kMaxTypedText = 256;
    // Appends UTF-8 text as bytes of codes 0..255, "?" for the rest and for broken sequences.
    static void AppendUtf8AsBytes(std::string& out, const char* utf8, size_t limit);
    void Release();

    // The character of a keyboard code, plain and shifted; false for keys without one.
    static bool KeyCharacter(int code, char& plain, char& shifted);
    static bool IsLetterKey(int code);

private:
    bool HasKeyboard = false;
    bool HasMouse = false;
    bool KeyboardAcquired = false;
    bool MouseAcquired = false;
    bool Exclusive = false;
    bool CapsLockOn = false;
    bool TextEvents = false;
    std::string PendingText, FrameText;
    std::deque<TKeyEvent> Pending;
    int32_t PendingX = 0, PendingY = 0, PendingZ = 0;
    bool ButtonDown[4] = {};
    // Presses not yet shown: a double click between two slow frames is shown as press, release,
    // press over the next frames, so the GUI still sees two clicks.
    uint8_t ButtonPresses[4] = {};
    uint32_t PressTimes[4][3] = {};
    uint32_t ShownPressTime[4] = {};
};
