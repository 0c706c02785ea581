/*
 * Reads and drives the X server through one connection that is opened in the constructor and
 * closed in the destructor; without it the calls return 0, -1 or false, or do nothing. X errors
 * arrive late and go to a handler for the whole process, so Pixel and Screenshot share the flag
 * Failed in a fixed order: sync to flush older errors, clear the flag, request, sync again, test
 * the flag. Screenshot first gets its dimensions from Size, then copies the pixels into an image
 * for the PNG writer.
 */
#include "SaverScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

#include "image/Image.h"
#include "image/ImageFile.h"

namespace {

// Windows come and go while the saver starts and ends; a failed read is an answer, not a reason
// to end the test program.
bool Failed = false;
// Xlib's default handler prints the error and exits the process, so this one must be installed
// before a window that may vanish is queried.
int IgnoreError(::Display*, XErrorEvent*) {
    Failed = true;
    return 0;
}

::Display* D(void* d) { return static_cast<::Display*>(d); }

// Tests the window itself before its children. The root is depth 0, and windows at depth 7 are
// still compared but not descended into.
unsigned long Search(::Display* d, ::Window w, const char* title, int depth) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        bool match = strcmp(name, title) == 0;
        XFree(name);
        if (match) return w;
    }
    if (depth > 6) return 0;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
    unsigned long found = 0;
    // The loop ends on a match instead of returning, so the children array is still freed below.
    for (unsigned int i = 0; i < count && !found; ++i) found = Search(d, children[i], title, depth + 1);
    if (children) XFree(children);
    return found;
}

}  // namespace

SaverScreen::SaverScreen() {
    Display = XOpenDisplay(nullptr);
    XSetErrorHandler(IgnoreError);
}

SaverScreen::~SaverScreen() {
    if (Display) XCloseDisplay(D(Display));
}

unsigned long SaverScreen::Root() const { return Display ? DefaultRootWindow(D(Display)) : 0; }

unsigned long SaverScreen::FindWindow(const char* title) {
    if (!Display) return 0;
    XSync(D(Display), False);
    Failed = false;
    unsigned long w = Search(D(Display), DefaultRootWindow(D(Display)), title, 0);
    XSync(D(Display), False);
    return w;
}

int64_t SaverScreen::Pixel(unsigned long window, int x, int y) {
    if (!Display) return -1;
    XSync(D(Display), False);
    Failed = false;
    XImage* image = XGetImage(D(Display), window, x, y, 1, 1, AllPlanes, ZPixmap);
    XSync(D(Display), False);
    if (!image || Failed) {
        if (image) XDestroyImage(image);
        return -1;
    }
    unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // Drops the bits above the low 24, which keeps a good result non-negative and distinct from
    // -1.
    return static_cast<int64_t>(p & 0xFFFFFF);
}

bool SaverScreen::Size(unsigned long window, int& width, int& height) {
    XWindowAttributes a;
    Failed = false;
    if (!Display || !XGetWindowAttributes(D(Display), window, &a) || Failed) return false;
    width = a.width;
    height = a.height;
    return true;
}

bool SaverScreen::Screenshot(unsigned long window, const std::string& path) {
    int w = 0, h = 0;
    if (!Size(window, w, h) || w <= 0 || h <= 0) return false;
    XSync(D(Display), False);
    Failed = false;
    XImage* image = XGetImage(D(Display), window, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    XSync(D(Display), False);
    if (!image || Failed) {
        if (image) XDestroyImage(image);
        return false;
    }
    TImage out;
    out.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, uint32_t(w), uint32_t(h), 1, 1);
    uint8_t* p = out.LevelData(0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned long v = XGetPixel(image, x, y);
            uint8_t* q = p + (size_t(y) * size_t(w) + size_t(x)) * 4;
            // Takes red from bits 16 to 23, so 0x112233 becomes the bytes 11 22 33 FF. This holds
            // for visuals with that channel layout.
            q[0] = uint8_t(v >> 16);
            q[1] = uint8_t(v >> 8);
            q[2] = uint8_t(v);
            q[3] = 255;
        }
    XDestroyImage(image);
    return SaveImageFile(path.c_str(), out);
}

unsigned long SaverScreen::CreateWindow(int width, int height) {
    if (!Display) return 0;
    ::Window w = XCreateSimpleWindow(D(Display), DefaultRootWindow(D(Display)), 0, 0, unsigned(width),
                                     unsigned(height), 0, 0, 0);
    XStoreName(D(Display), w, "Screensaver daemon stand-in");
    XMapWindow(D(Display), w);
    XSync(D(Display), False);
    return w;
}

void SaverScreen::DestroyWindow(unsigned long window) {
    if (!Display || !window) return;
    XDestroyWindow(D(Display), window);
    XSync(D(Display), False);
}

void SaverScreen::RequestClose(unsigned long window) {
    if (!Display) return;
    // What a window manager sends when the close button is pressed.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(D(Display), "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(D(Display), "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever that client has selected.
    XSendEvent(D(Display), window, False, NoEventMask, &e);
    XFlush(D(Display));
}
