/*
 * Turns SDL's event queue into the engine's window events. PumpEvents makes sure the event
 * subsystem runs, then drains the queue and passes each event through TranslateEvent, which either
 * fills a TWindowEvent or answers false to drop it. Only accepted events reach the handler and the
 * count.
 */
#include "platform/window/Events.h"

#include <SDL.h>

#include <cmath>
#include <cstring>

#include "platform/window/KeyCodes.h"
#include "platform/window/Video.h"

namespace {

// SDL numbers the middle button 2 and the right one 3, while here right is 1 and middle is 2, so
// the numbers cannot simply be shifted. An unknown button gives -1, which makes TranslateEvent
// drop the event.
int ButtonFromSdl(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
    }
}

}  // namespace

bool TranslateEvent(const SDL_Event& e, TWindowEvent& out) {
    // The reset keeps fields that a case does not set at their defaults, even if the caller reuses
    // one object. After a false answer out may be partly filled and must not be used.
    out = TWindowEvent();
    switch (e.type) {
    case SDL_QUIT:
        out.Type = WindowEventType::Quit;
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out.Type = e.type == SDL_KEYDOWN ? WindowEventType::KeyDown : WindowEventType::KeyUp;
        out.WindowId = e.key.windowID;
        out.Scancode = e.key.keysym.scancode;
        out.Key = KeyCodeFromScancode(e.key.keysym.scancode);
        out.Repeat = e.key.repeat != 0;
        out.CapsLock = (e.key.keysym.mod & KMOD_CAPS) != 0;
        return true;
    case SDL_MOUSEMOTION:
        out.Type = WindowEventType::MouseMove;
        out.WindowId = e.motion.windowID;
        out.X = e.motion.x;
        out.Y = e.motion.y;
        out.DX = e.motion.xrel;
        out.DY = e.motion.yrel;
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out.Type = e.type == SDL_MOUSEBUTTONDOWN ? WindowEventType::MouseDown : WindowEventType::MouseUp;
        out.WindowId = e.button.windowID;
        out.X = e.button.x;
        out.Y = e.button.y;
        out.Button = ButtonFromSdl(e.button.button);
        out.TimeMs = e.button.timestamp;
        return out.Button >= 0;
    case SDL_MOUSEWHEEL: {
        out.Type = WindowEventType::MouseWheel;
        out.WindowId = e.wheel.windowID;
        // Smooth-scrolling devices report fractions of a notch; 120 per notch keeps them.
        float notches = e.wheel.preciseY != 0.0f ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
        // A flipped device reports its movement with the sign reversed; negating brings it back to
        // the usual direction.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        // A quarter notch gives 30. Movement below half a unit, such as 0.004 of a notch (0.48),
        // rounds to 0 and is dropped.
        out.Wheel = static_cast<int>(std::lround(notches * 120.0f));
        return out.Wheel != 0;
    }
    case SDL_TEXTINPUT:
        out.Type = WindowEventType::TextInput;
        out.WindowId = e.text.windowID;
        static_assert(sizeof out.Text >= sizeof e.text.text);
        memcpy(out.Text, e.text.text, sizeof e.text.text);
        out.Text[sizeof out.Text - 1] = 0;
        return out.Text[0] != 0;
    case SDL_WINDOWEVENT:
        out.WindowId = e.window.windowID;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: out.Type = WindowEventType::Close; return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED: out.Type = WindowEventType::FocusGained; return true;
        case SDL_WINDOWEVENT_FOCUS_LOST: out.Type = WindowEventType::FocusLost; return true;
        case SDL_WINDOWEVENT_EXPOSED: out.Type = WindowEventType::Exposed; return true;
        // SDL sends this for size changes made by the program as well as by the user.
        // SDL_WINDOWEVENT_RESIZED ends in the default case, so one change is not reported twice.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            out.Type = WindowEventType::Resized;
            out.Width = e.window.data1;
            out.Height = e.window.data2;
            return true;
        default: return false;
        }
    default:
        return false;
    }
}

int PumpEvents(const std::function<void(const TWindowEvent&)>& handler) {
    // Running video already includes events, so StartEvents is needed only without it.
    if (!HasVideo() && !StartEvents()) return 0;
    int count = 0;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        TWindowEvent out;
        if (!TranslateEvent(e, out)) continue;
        count++;
        if (handler) handler(out);
    }
    return count;
}
