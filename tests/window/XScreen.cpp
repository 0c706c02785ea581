/*
 * Reads window pixels and sizes back over its own X connection and creates plain windows there.
 * The window calls wait for the server, through XSync or a reply, before they return. X errors
 * merely set Failed, which Pixel clears before its read and turns into -1.
 */
#include "XScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// A window that is not mapped yet, or smaller than asked, makes reads fail: that is an answer
// ("not there yet"), not a reason to end the program.
bool Failed = false;
int IgnoreError(::Display*, XErrorEvent*) {
    Failed = true;
    return 0;
}

}  // namespace

XScreen::XScreen() {
    Display = XOpenDisplay(nullptr);
    // The handler holds for the whole process, so errors on other Xlib connections land in it too.
    XSetErrorHandler(IgnoreError);
}

XScreen::~XScreen() {
    if (Display) XCloseDisplay(static_cast<::Display*>(Display));
}

int64_t XScreen::Pixel(unsigned long window, int x, int y) {
    auto* d = static_cast<::Display*>(Display);
    if (!d) return -1;
    // Errors arrive late: collect those of earlier requests before clearing Failed, or they would
    // spoil this read.
    XSync(d, False);
    Failed = false;
    XImage* image = XGetImage(d, window, x, y, 1, 1, AllPlanes, ZPixmap);
    XSync(d, False);
    if (!image || Failed) {
        if (image) XDestroyImage(image);
        return -1;
    }
    unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // Drops everything above 24 bits, so 0xFF00FF00 gives 0x00FF00.
    return static_cast<int64_t>(p & 0xFFFFFF);
}

unsigned long XScreen::CreateWindow(int width, int height) {
    auto* d = static_cast<::Display*>(Display);
    if (!d) return 0;
    ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, width, height, 0, 0, 0);
    XMapWindow(d, w);
    XSync(d, False);
    return w;
}

void XScreen::DestroyWindow(unsigned long window) {
    auto* d = static_cast<::Display*>(Display);
    if (!d || !window) return;
    XDestroyWindow(d, window);
    XSync(d, False);
}

int XScreen::Width(unsigned long window) {
    XWindowAttributes a;
    auto* d = static_cast<::Display*>(Display);
    return d && XGetWindowAttributes(d, window, &a) ? a.width : -1;
}

int XScreen::Height(unsigned long window) {
    XWindowAttributes a;
    auto* d = static_cast<::Display*>(Display);
    return d && XGetWindowAttributes(d, window, &a) ? a.height : -1;
}
