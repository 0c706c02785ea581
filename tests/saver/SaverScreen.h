#pragma once
// The X server as the tests see it: windows found by title, pixels and screenshots read back
// through our own connection, and plain windows standing in for a screensaver daemon's.
#include <cstdint>
#include <string>

class SaverScreen {
public:
    SaverScreen();
    ~SaverScreen();
    bool Ok() const { return Display != nullptr; }
    unsigned long Root() const;
    // The first window (depth first from the root) whose title is title; 0 when none.
    unsigned long FindWindow(const char* title);
    // 0xRRGGBB, or -1 when it cannot be read.
    int64_t Pixel(unsigned long window, int x, int y);
    bool Size(unsigned long window, int& width, int& height);
    // The window's contents as a PNG file.
    bool Screenshot(unsigned long window, const std::string& path);
    unsigned long CreateWindow(int width, int height);
    void DestroyWindow(unsigned long window);
    // The close button's request (WM_DELETE_WINDOW), as a window manager sends it.
    void RequestClose(unsigned long window);

private:
    void* Display = nullptr;
};
