// Keyboard and mouse from synthetic SDL events, through the window layer's translation.
#include <gtest/gtest.h>

#include <string>

#include <SDL.h>

#include "platform/window/Events.h"
#include "platform/window/KeyCodes.h"
#include "platform/window/Video.h"
#include "render/Input.h"

namespace {

SDL_Event Key(bool down, SDL_Scancode code, Uint16 mod = 0, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    return e;
}

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Input.Init(nullptr, false)); }

    void Feed(const SDL_Event& e) {
        TWindowEvent w;
        if (TranslateEvent(e, w)) Input.HandleEvent(w);
    }
    void Tap(SDL_Scancode code, Uint16 mod = 0) {
        Feed(Key(true, code, mod));
        Feed(Key(false, code, mod));
    }
    void Frame() {
        Input.ReadKeyboard();
        Input.ReadMouse();
    }
    // The character typed by one key in a frame of its own.
    int Typed(SDL_Scancode code, Uint16 mod = 0, bool shift = false) {
        if (shift) {
            Feed(Key(true, SDL_SCANCODE_LSHIFT, mod));
            Frame();
        }
        Feed(Key(true, code, mod));
        Frame();
        int c = Input.TypedChar();
        Feed(Key(false, code, mod));
        if (shift) Feed(Key(false, SDL_SCANCODE_LSHIFT, mod));
        Frame();
        return c;
    }

    CInput Input;
};

TEST_F(InputTest, ScancodesBecomeKeyboardCodes) {
    struct Case {
        SDL_Scancode sdl;
        int code;
    };
    const Case cases[] = {{SDL_SCANCODE_ESCAPE, DIK_ESCAPE}, {SDL_SCANCODE_A, DIK_A},       {SDL_SCANCODE_W, DIK_W},
                          {SDL_SCANCODE_1, DIK_1},           {SDL_SCANCODE_0, DIK_0},       {SDL_SCANCODE_F9, DIK_F9},
                          {SDL_SCANCODE_KP_0, DIK_NUMPAD0},  {SDL_SCANCODE_KP_DIVIDE, DIK_DIVIDE},
                          {SDL_SCANCODE_UP, DIK_UP},         {SDL_SCANCODE_DELETE, DIK_DELETE},
                          {SDL_SCANCODE_RCTRL, DIK_RCONTROL}, {SDL_SCANCODE_SPACE, DIK_SPACE}};
    for (const Case& c : cases) {
        EXPECT_EQ(KeyCodeFromScancode(c.sdl), c.code) << c.sdl;
        Feed(Key(true, c.sdl));
        Frame();
        EXPECT_TRUE(Input.KeyPressed(c.code)) << c.sdl;
        EXPECT_TRUE(Input.KeyHeld(c.code)) << c.sdl;
        Feed(Key(false, c.sdl));
        Frame();
        EXPECT_FALSE(Input.KeyHeld(c.code)) << c.sdl;
    }
    EXPECT_EQ(KeyCodeFromScancode(-1), 0);
    EXPECT_EQ(KeyCodeFromScancode(100000), 0);
}

TEST_F(InputTest, PressedOnlyInItsFrameHeldWhileDown) {
    Feed(Key(true, SDL_SCANCODE_D));
    Frame();
    EXPECT_TRUE(Input.KeyPressed(DIK_D));
    EXPECT_TRUE(Input.KeyHeld(DIK_D));
    Frame();
    EXPECT_FALSE(Input.KeyPressed(DIK_D));
    EXPECT_TRUE(Input.KeyHeld(DIK_D));
    // Auto-repeat is no new press.
    Feed(Key(true, SDL_SCANCODE_D, 0, true));
    Frame();
    EXPECT_FALSE(Input.KeyPressed(DIK_D));
    Feed(Key(false, SDL_SCANCODE_D));
    Frame();
    EXPECT_FALSE(Input.KeyHeld(DIK_D));
    // Down and up between two frames: still a press in the next frame.
    Tap(SDL_SCANCODE_E);
    Frame();
    EXPECT_TRUE(Input.KeyPressed(DIK_E));
    EXPECT_FALSE(Input.KeyHeld(DIK_E));
}

TEST_F(InputTest, MoreThanSixteenEventsWaitForTheNextFrame) {
    const SDL_Scancode letters[] = {SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C, SDL_SCANCODE_D, SDL_SCANCODE_E,
                                    SDL_SCANCODE_F, SDL_SCANCODE_G, SDL_SCANCODE_H, SDL_SCANCODE_I, SDL_SCANCODE_J};
    for (SDL_Scancode s : letters) Tap(s);  // 20 events
    Frame();
    EXPECT_EQ(Input.EventCount, 16);
    EXPECT_TRUE(Input.KeyPressed(DIK_A));
    EXPECT_FALSE(Input.KeyPressed(DIK_I));
    Frame();
    EXPECT_EQ(Input.EventCount, 4);
    EXPECT_TRUE(Input.KeyPressed(DIK_I));
    EXPECT_TRUE(Input.KeyPressed(DIK_J));
}

TEST_F(InputTest, TypedCharacters) {
    EXPECT_EQ(Typed(SDL_SCANCODE_A), 'a');
    EXPECT_EQ(Typed(SDL_SCANCODE_A, 0, true), 'A');
    EXPECT_EQ(Typed(SDL_SCANCODE_A, KMOD_CAPS), 'A');
    // Caps lock with shift gives lower case; caps lock leaves digits and punctuation alone.
    EXPECT_EQ(Typed(SDL_SCANCODE_A, KMOD_CAPS, true), 'a');
    EXPECT_EQ(Typed(SDL_SCANCODE_2, KMOD_CAPS), '2');
    EXPECT_EQ(Typed(SDL_SCANCODE_2, 0, true), '"');
    EXPECT_EQ(Typed(SDL_SCANCODE_SEMICOLON, KMOD_CAPS), ';');
    EXPECT_EQ(Typed(SDL_SCANCODE_SLASH, 0, true), '?');
    EXPECT_EQ(Typed(SDL_SCANCODE_GRAVE, 0, true), '~');
    // The numeric pad gives the same character with or without shift.
    EXPECT_EQ(Typed(SDL_SCANCODE_KP_7), '7');
    EXPECT_EQ(Typed(SDL_SCANCODE_KP_7, 0, true), '7');
    EXPECT_EQ(Typed(SDL_SCANCODE_KP_MULTIPLY, 0, true), '*');
    EXPECT_EQ(Typed(SDL_SCANCODE_SPACE), ' ');
    // Keys without a character, and frames without a key-down.
    EXPECT_EQ(Typed(SDL_SCANCODE_F1), -1);
    Frame();
    EXPECT_EQ(Input.TypedChar(), -1);
    // Two keys in one frame: only the first.
    Feed(Key(true, SDL_SCANCODE_X));
    Feed(Key(true, SDL_SCANCODE_Y));
    Frame();
    EXPECT_EQ(Input.TypedChar(), 'x');
    // A key-up first in the frame types nothing.
    Feed(Key(false, SDL_SCANCODE_X));
    Feed(Key(true, SDL_SCANCODE_Z));
    Frame();
    EXPECT_EQ(Input.TypedChar(), -1);
}

TEST_F(InputTest, MouseMovementWheelAndButtons) {
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.xrel = 5;
    m.motion.yrel = -3;
    Feed(m);
    Feed(m);
    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.y = 1;
    w.wheel.preciseY = 1.0f;
    Feed(w);
    w.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    w.wheel.y = 1;
    w.wheel.preciseY = 1.0f;
    Feed(w);
    Feed(w);
    SDL_Event b{};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.button = SDL_BUTTON_RIGHT;
    Feed(b);
    Frame();
    EXPECT_EQ(Input.MouseDX(), 10.0f);
    EXPECT_EQ(Input.MouseDY(), -6.0f);
    EXPECT_EQ(Input.MouseWheel(), -120.0f);
    EXPECT_TRUE(Input.MouseButton(1));
    EXPECT_FALSE(Input.MouseButton(0));
    Frame();
    EXPECT_EQ(Input.MouseDX(), 0.0f);
    EXPECT_TRUE(Input.MouseButton(1));  // still held
    b.type = SDL_MOUSEBUTTONUP;
    Feed(b);
    // A click between two frames shows in the next one and is gone after it.
    b.button.button = SDL_BUTTON_LEFT;
    b.type = SDL_MOUSEBUTTONDOWN;
    Feed(b);
    b.type = SDL_MOUSEBUTTONUP;
    Feed(b);
    Frame();
    EXPECT_TRUE(Input.MouseButton(0));
    EXPECT_FALSE(Input.MouseButton(1));
    Frame();
    EXPECT_FALSE(Input.MouseButton(0));
    EXPECT_FALSE(Input.MouseButton(7));

    // Clicks between two slow frames each get a pressed frame, with a released one between, so
    // a double click survives; more than three waiting are one triple click.
    for (int i = 0; i < 5; i++) {
        b.type = SDL_MOUSEBUTTONDOWN;
        Feed(b);
        b.type = SDL_MOUSEBUTTONUP;
        Feed(b);
    }
    std::string frames;
    for (int i = 0; i < 8; i++) {
        Frame();
        frames += Input.MouseButton(0) ? 'D' : 'u';
    }
    EXPECT_EQ(frames, "DuDuDuuu");
    // Held across frames, let go and pressed again before the next read: released, then pressed.
    b.type = SDL_MOUSEBUTTONDOWN;
    Feed(b);
    Frame();
    b.type = SDL_MOUSEBUTTONUP;
    Feed(b);
    b.type = SDL_MOUSEBUTTONDOWN;
    Feed(b);
    frames.clear();
    for (int i = 0; i < 3; i++) {
        Frame();
        frames += Input.MouseButton(0) ? 'D' : 'u';
    }
    EXPECT_EQ(frames, "uDD");
}

TEST_F(InputTest, LosingFocusReleasesEverythingAndAbsentDevicesAnswerNothing) {
    Feed(Key(true, SDL_SCANCODE_LSHIFT));
    Frame();
    EXPECT_TRUE(Input.KeyHeld(DIK_LSHIFT));
    TWindowEvent lost;
    lost.Type = WindowEventType::FocusLost;
    Input.HandleEvent(lost);
    Frame();
    EXPECT_FALSE(Input.KeyHeld(DIK_LSHIFT));
    Feed(Key(true, SDL_SCANCODE_Q));  // not acquired: ignored
    TWindowEvent gained;
    gained.Type = WindowEventType::FocusGained;
    Input.HandleEvent(gained);
    Frame();
    EXPECT_FALSE(Input.KeyPressed(DIK_Q));

    CInput idle;  // never started
    idle.HandleEvent(TWindowEvent{WindowEventType::KeyDown, 0, DIK_A});
    idle.ReadKeyboard();
    idle.ReadMouse();
    EXPECT_FALSE(idle.KeyPressed(DIK_A));
    EXPECT_EQ(idle.TypedChar(), -1);
    EXPECT_EQ(idle.MouseDX(), 0.0f);
}

TEST_F(InputTest, EventsPumpedFromTheQueueReachInput) {
    ASSERT_TRUE(StartEvents());
    SDL_Event e = Key(true, SDL_SCANCODE_K);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    int seen = PumpEvents([this](const TWindowEvent& w) { Input.HandleEvent(w); });
    EXPECT_GE(seen, 1);
    Frame();
    EXPECT_TRUE(Input.KeyPressed(DIK_K));
}

}  // namespace
