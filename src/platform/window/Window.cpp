/*
 * Wraps one SDL window, either created here or adopted from another program by its X id. Each of
 * the three create methods first destroys the window held so far, then starts video, so a failed
 * call leaves the object closed. The Foreign flag makes the methods that would hide, retitle, move
 * or resize an adopted window do nothing. For adopted windows on X, process-wide error handlers
 * keep a vanished window from ending the program.
 */
#include "platform/window/Window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstring>

#include "platform/Log.h"
#include "platform/window/Video.h"

CWindow::~CWindow() { Destroy(); }

bool CWindow::Create(const char* title, int width, int height, bool shown) {
    Destroy();
    if (!StartVideo()) {
        Log().Write("Cant create window: no display");
        return false;
    }
    Uint32 flags = SDL_WINDOW_OPENGL | (shown ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    // Sizes of zero or less become 1.
    Window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              width > 0 ? width : 1, height > 0 ? height : 1, flags);
    if (!Window) Log().Write("Cant create window: %s", SDL_GetError());
    return Window != nullptr;
}

bool CWindow::CreateFullscreen(const char* title, int display) {
    Destroy();
    if (!StartVideo()) {
        Log().Write("Cant create window: no display");
        return false;
    }
    if (display < 0 || display >= SDL_GetNumVideoDisplays()) display = 0;
    // The 640 x 480 rectangle is what remains if the bounds query fails. Otherwise the position
    // picks the display: one to the right of a 1920 wide display starts at x = 1920.
    SDL_Rect bounds{0, 0, 640, 480};
    SDL_GetDisplayBounds(display, &bounds);
    Window = SDL_CreateWindow(title ? title : "", bounds.x, bounds.y, bounds.w, bounds.h,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (!Window) Log().Write("Cant create window: %s", SDL_GetError());
    return Window != nullptr;
}

namespace {

int g_XErrors = 0;
int CountXError(Display*, XErrorEvent*) {
    ++g_XErrors;
    return 0;
}

// Drawing into a window its owner destroyed gives BadWindow or BadDrawable; Xlib's default
// answer would end the process with an error. Those are noted, the rest passed on.
bool g_ForeignGone = false;
// Errors other than the two noted ones go to the handler that was active before WatchXError.
XErrorHandler g_PreviousHandler = nullptr;
int WatchXError(Display* display, XErrorEvent* e) {
    if (e->error_code == BadWindow || e->error_code == BadDrawable) {
        g_ForeignGone = true;
        return 0;
    }
    return g_PreviousHandler ? g_PreviousHandler(display, e) : 0;
}

}  // namespace

// Nothing sets the flag back, and it does not tell which window was lost.
bool ForeignWindowGone() { return g_ForeignGone; }

bool ForeignWindowExists(unsigned long id) {
    if (strcmp(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "", "x11") != 0) return true;
    // The question goes over a connection of its own, but the Xlib error handler belongs to the
    // whole process, so the previous one must be put back before returning.
    Display* display = XOpenDisplay(nullptr);
    if (!display) return true;  // SDL's own attempt says what is wrong then
    // Xlib's default answer to a bad id ends the process; a question must only fail.
    g_XErrors = 0;
    auto previous = XSetErrorHandler(CountXError);
    XWindowAttributes attributes;
    const bool found = XGetWindowAttributes(display, static_cast<::Window>(id), &attributes) != 0;
    // Waits until the server has answered everything, so that late errors still reach CountXError
    // and not the restored handler.
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return found && g_XErrors == 0;
}

bool CWindow::CreateFrom(unsigned long foreignId) {
    Destroy();
    if (!StartVideo()) {
        Log().Write("Cant attach to window %lu: no display", foreignId);
        return false;
    }
    if (!ForeignWindowExists(foreignId)) {
        Log().Write("Cant attach to window 0x%lx: it does not exist", foreignId);
        return false;
    }
    Window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(foreignId)));
    if (!Window) {
        Log().Write("Cant attach to window %lu: %s", foreignId, SDL_GetError());
        return false;
    }
    Foreign = true;
    static bool watching = false;
    // The handler is installed once per process. A second installation would return WatchXError
    // itself as the previous handler, and passing an error on would then recurse without end.
    if (!watching && strcmp(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "", "x11") == 0) {
        g_PreviousHandler = XSetErrorHandler(WatchXError);
        watching = true;
    }
    return true;
}

// May be called repeatedly or on a closed window; clearing Foreign lets a window created next be
// moved and resized again.
void CWindow::Destroy() {
    if (Window) SDL_DestroyWindow(Window);
    Window = nullptr;
    Foreign = false;
}

uint32_t CWindow::Id() const { return Window ? SDL_GetWindowID(Window) : 0; }

unsigned long CWindow::NativeId() const {
    if (!Window) return 0;
    SDL_SysWMinfo info;
    // SDL reads this version to learn which layout of the structure the caller was built with, and
    // refuses the query if it does not fit.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(Window, &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return static_cast<unsigned long>(info.info.x11.window);
#endif
    return 0;
}

void CWindow::Show() {
    if (Window) SDL_ShowWindow(Window);
}

void CWindow::Hide() {
    if (Window && !Foreign) SDL_HideWindow(Window);
}

void CWindow::Raise() {
    if (Window) SDL_RaiseWindow(Window);
}

void CWindow::PaintBlack() {
    if (!Window) return;
    SDL_Surface* surface = SDL_GetWindowSurface(Window);
    if (!surface) return;
    // A null rectangle fills the whole surface; the black appears on screen only with the update
    // that follows.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(Window);
}

void CWindow::SetTitle(const char* title) {
    if (Window && !Foreign) SDL_SetWindowTitle(Window, title ? title : "");
}

void CWindow::SetSize(int width, int height) {
    if (!Window || Foreign) return;
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains this bit, so the test also catches windows made by
    // CreateFullscreen or SetFullscreen.
    if (SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN) return;
    SDL_SetWindowSize(Window, width > 0 ? width : 1, height > 0 ? height : 1);
}

void CWindow::SetPosition(int x, int y) {
    if (Window && !Foreign) SDL_SetWindowPosition(Window, x, y);
}

void CWindow::SetFullscreen(bool on) {
    if (!Window || Foreign) return;
    SDL_SetWindowFullscreen(Window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void CWindow::GetClientSize(int& width, int& height) const {
    // A closed window reports 0 x 0.
    width = height = 0;
    if (Window) SDL_GL_GetDrawableSize(Window, &width, &height);
}

void ShowSystemCursor(bool show) {
    if (HasVideo()) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void SetRelativeMouse(bool on) {
    if (HasVideo()) SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
}
