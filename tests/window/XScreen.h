#pragma once
// What the X server shows in a window, read back through our own X connection, and plain X
// windows standing in for another program's.
#include <cstdint>

class XScreen {
public:
    XScreen();
    ~XScreen();
    bool Ok() const { return Display != nullptr; }
    // 0xRRGGBB of a pixel of the window, or -1 when it cannot be read.
    int64_t Pixel(unsigned long window, int x, int y);
    // A mapped top-level window of another client.
    unsigned long CreateWindow(int width, int height);
    int Width(unsigned long window);
    int Height(unsigned long window);
    void DestroyWindow(unsigned long window);

private:
    void* Display = nullptr;
};
