#pragma once
// The display modes the render device may use and the chosen video settings: the mode table
// of every display, the desktop mode, "video.ini" read and written, and stepping through the
// table for the settings screens.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/GfxDevice.h"

// One entry of the mode table (and the in/out record of NextMode and PrevMode).
struct TVideoMode {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t Format = 0;   // FMT_X8R8G8B8 or FMT_R5G6B5
    uint32_t BitCount = 0; // 32 or 16
};

struct TVideoSettings {
    uint32_t Width = 0, Height = 0;
    uint32_t Format = 0;
    uint32_t DepthFormat = 0;      // FMT_D16, FMT_D24X8 or FMT_D32
    uint32_t MultiSampleType = 0;  // 0 or 2..16
    uint32_t Windowed = 0;         // 0 = full screen
    uint8_t BitCount = 0;
    int32_t Brightness = 100;      // 100 = neutral
};

constexpr int kMaxAdapterModes = 150;
constexpr int kMaxCollectedModes = 99;
constexpr int kMultiSampleTypes = 16;  // 0, 2, 3, ..., 16

struct TAdapterRecord {
    std::string Identifier;
    GfxCaps Caps;
    uint32_t ModeCount = 0;
    TVideoMode Modes[kMaxAdapterModes];
    uint8_t MultiSampleOK[kMultiSampleTypes] = {};
    uint8_t DepthOK[3] = {};  // D16, D24X8, D32
};

struct TDesktopMode {
    uint32_t Width = 0, Height = 0, RefreshRate = 0;
    uint32_t Format = 0;
};

class CVideoModes {
public:
    TVideoSettings Settings;
    std::vector<TAdapterRecord> Adapters;
    uint32_t CurrentAdapter = 0;
    TDesktopMode DesktopMode;

    // Builds the mode table of every display with the back end's adapter caps and puts the
    // settings on the first display's first mode. False, with RENDERERR_NOCOMPATIBLEDEVICES in
    // `error`, when no display has a usable mode.
    bool Enumerate(const IGfxBackend& backend, uint32_t& error);
    // The first display's desktop mode; left as it was when there is no display.
    void ReadDesktopMode();

    // A missing file is written with the defaults (800 x 600 x 32 when listed); an unreadable
    // one is left alone. Values the adapter cannot do are ignored.
    void LoadVideoSettings(const char* path = "video.ini");
    // The settings file's text from memory, read as LoadVideoSettings reads the file.
    void ApplyVideoSettings(const void* data, size_t size);
    // Seven short lines; a larger file is not ours and is left alone.
    static constexpr size_t kMaxVideoSettingsBytes = 64 * 1024;
    void SaveVideoSettings(const char* path = "video.ini") const;
    // Takes the multisample type when the adapter can do it, and the mode when it is listed.
    void SetMode(uint32_t width, uint32_t height, uint32_t bits, uint32_t multiSample);
    // The mode after (before) `mode` in the table, wrapping round; the first (last) mode when
    // `mode` is not listed. No change without a table.
    void NextMode(TVideoMode& mode) const;
    void PrevMode(TVideoMode& mode) const;

    // The list index (0..15) of a multisample type, -1 when it is not in the list (1, > 16).
    static int MultiSampleIndex(uint32_t type);

private:
    void StepMode(TVideoMode& mode, bool forward) const;
};
