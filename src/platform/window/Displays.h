#pragma once
// The displays and their modes as the window system reports them. Tests and machines without a
// display install their own list, so mode tables and settings behave the same everywhere.
#include <functional>
#include <string>
#include <vector>

struct TDisplayMode {
    int Width = 0;
    int Height = 0;
    int Bits = 32;         // 16 or 32 (24-bit desktops report 32: the pixels are 4 bytes)
    int RefreshRate = 0;   // 0 = unknown
};

struct TDisplayInfo {
    std::string Name;
    int X = 0, Y = 0;      // position of the display on the desktop
    TDisplayMode Desktop;  // the mode the display runs in now
    std::vector<TDisplayMode> Modes;
};

// SDL's displays, or the installed source's.
std::vector<TDisplayInfo> ListDisplays();

using DisplaySource = std::function<std::vector<TDisplayInfo>()>;
// Installs a source; an empty one restores the window system's list. Returns the previous one.
DisplaySource SetDisplaySource(DisplaySource source);

// One plain monitor of common 4:3, 5:4 and wide modes at 32 and 16 bits, desktop 1024 x 768:
// what a headless run pretends to have.
std::vector<TDisplayInfo> VirtualDisplays();
