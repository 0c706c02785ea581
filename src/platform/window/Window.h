#pragma once
// A top-level window drawn with OpenGL: a plain window, a borderless full-screen window over one
// display, or a window of another program given by its X id (screensaver previews and hacks draw
// into a window they did not create). The GL context itself belongs to the graphics device.
#include <cstdint>

struct SDL_Window;

// Whether an X window of that id is there to draw into (true off X, where nobody can tell).
bool ForeignWindowExists(unsigned long id);
// True once X refused a drawing because a window is gone: the owner of a foreign window (the
// screensaver daemon) destroyed it.
bool ForeignWindowGone();

class CWindow {
public:
    CWindow() = default;
    ~CWindow();
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    // A window of width x height client pixels, centred on the first display, hidden until Show
    // unless shown is set.
    bool Create(const char* title, int width, int height, bool shown = true);
    // Covers display `display` (0-based) without changing its mode.
    bool CreateFullscreen(const char* title, int display);
    // Adopts the X window with this id; it is not destroyed with this object.
    bool CreateFrom(unsigned long foreignId);
    void Destroy();

    bool IsOpen() const { return Window != nullptr; }
    bool IsForeign() const { return Foreign; }
    SDL_Window* Handle() const { return Window; }
    // The id window events carry.
    uint32_t Id() const;
    // The X id of the window (0 on other window systems).
    unsigned long NativeId() const;

    void Show();
    void Hide();
    void Raise();
    // Fills the window black without a graphics device (a display the saver does not draw on).
    void PaintBlack();
    void SetTitle(const char* title);
    // Sets the client size of a plain window; full-screen and foreign windows keep theirs.
    void SetSize(int width, int height);
    void SetPosition(int x, int y);
    // Switches a plain window to cover its display and back.
    void SetFullscreen(bool on);
    // Drawable size in pixels.
    void GetClientSize(int& width, int& height) const;

private:
    SDL_Window* Window = nullptr;
    bool Foreign = false;
};

// The system cursor over all of the engine's windows.
void ShowSystemCursor(bool show);
// Hides the cursor and reports movement without bounds (exclusive mouse); off gives it back.
void SetRelativeMouse(bool on);
