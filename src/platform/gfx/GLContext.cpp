/*
 * Creates and drives one OpenGL 3.3 core context, either through SDL for a window or through EGL
 * without a surface. A context object takes one of two create calls, and each ends in MakeCurrent,
 * so success leaves the context current on the calling thread. After that the handle that is set
 * decides which API MakeCurrent and Swap go through. Destroy clears both handles, so the
 * destructor may run after an explicit Destroy.
 */
#include "platform/gfx/GLContext.h"

#include "platform/Log.h"

namespace {

// Opens the display on the first call and keeps the outcome, a failure included: after one failed
// try each later call returns EGL_NO_DISPLAY without asking EGL again.
EGLDisplay SurfacelessDisplay() {
    static EGLDisplay display = EGL_NO_DISPLAY;
    static bool tried = false;
    if (tried) return display;
    tried = true;
    EGLDisplay d = EGL_NO_DISPLAY;
    // Asking with EGL_NO_DISPLAY queries the client extensions, which EGL can report before a
    // display is open.
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
        d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d == EGL_NO_DISPLAY) d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) {
        Log().Write("Cant open an EGL display (error 0x%x)", eglGetError());
        return display;
    }
    // Never terminated: other devices of the process may still use it.
    display = d;
    return display;
}

}  // namespace

bool CGLContext::CreateForWindow(SDL_Window* window) {
    Window = window;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The window only ever receives finished frames: no depth or stencil of its own.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    Sdl = SDL_GL_CreateContext(window);
    if (!Sdl) {
        Log().Write("Cant create a GL context for the window: %s", SDL_GetError());
        return false;
    }
    // Where the driver cannot wait for the display (software GL, virtual X servers) the loops
    // that draw pace themselves (CFrameLimiter).
    if (SDL_GL_SetSwapInterval(1) != 0) Log().Write("No vsync: %s", SDL_GetError());
    return MakeCurrent();
}

bool CGLContext::CreateSurfaceless() {
    Display = SurfacelessDisplay();
    if (Display == EGL_NO_DISPLAY) return false;
    if (!epoxy_has_egl_extension(Display, "EGL_KHR_surfaceless_context")) {
        Log().Write("EGL has no surfaceless contexts");
        return false;
    }
    // The bound API decides what eglCreateContext makes, and EGL starts out with OpenGL ES, so
    // this has to come first.
    if (!eglBindAPI(EGL_OPENGL_API)) return false;
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    // With the extension a null config is valid for eglCreateContext; without it a config that can
    // render desktop GL must be chosen.
    if (!epoxy_has_egl_extension(Display, "EGL_KHR_no_config_context")) {
        const EGLint want[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLint found = 0;
        if (!eglChooseConfig(Display, want, &config, 1, &found) || found < 1) return false;
    }
    Egl = eglCreateContext(Display, config, EGL_NO_CONTEXT, attributes);
    if (Egl == EGL_NO_CONTEXT) {
        Log().Write("Cant create an EGL context (error 0x%x)", eglGetError());
        return false;
    }
    return MakeCurrent();
}

bool CGLContext::MakeCurrent() {
    if (Sdl) return SDL_GL_MakeCurrent(Window, Sdl) == 0;
    if (Egl != EGL_NO_CONTEXT) return eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, Egl);
    return false;
}

void CGLContext::Swap() {
    if (Sdl) SDL_GL_SwapWindow(Window);
}

void CGLContext::Destroy() {
    if (Sdl) SDL_GL_DeleteContext(Sdl);
    Sdl = nullptr;
    if (Egl != EGL_NO_CONTEXT) {
        // EGL only marks a context that is still current for deletion, so it is unbound first.
        eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(Display, Egl);
    }
    Egl = EGL_NO_CONTEXT;
}
