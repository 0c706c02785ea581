#pragma once
// The GL 3.3 core context a device draws with: SDL's for a window, EGL surfaceless (Mesa)
// without one. Neither has a depth or stencil buffer of its own; the device draws off-screen.
#include <epoxy/egl.h>
#include <SDL.h>

class CGLContext {
public:
    ~CGLContext() { Destroy(); }

    bool CreateForWindow(SDL_Window* window);
    bool CreateSurfaceless();
    bool MakeCurrent();
    // Shows the window's back buffer; nothing without a window.
    void Swap();
    void Destroy();

    SDL_Window* Window = nullptr;

private:
    SDL_GLContext Sdl = nullptr;
    EGLDisplay Display = EGL_NO_DISPLAY;
    EGLContext Egl = EGL_NO_CONTEXT;
};
