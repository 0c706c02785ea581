// Fuzz target for "video.ini", read over a made-up display that lists a few modes and can do
// some multisample and depth formats: whatever the text says, the settings end on a listed
// mode (or stay where they were) with a depth format and multisample type the display can do.
#include <cstdint>
#include <cstdlib>

#include "platform/Log.h"
#include "render/CVideoModes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Log().Enabled = 0;
    CVideoModes modes;
    TAdapterRecord a;
    const TVideoMode listed[] = {{640, 480, FMT_R5G6B5, 16}, {800, 600, FMT_X8R8G8B8, 32}, {1024, 768, FMT_X8R8G8B8, 32}};
    for (const TVideoMode& m : listed) a.Modes[a.ModeCount++] = m;
    a.MultiSampleOK[0] = a.MultiSampleOK[1] = a.MultiSampleOK[3] = 1;  // 0, 2, 4
    a.DepthOK[0] = a.DepthOK[1] = 1;
    modes.Adapters.push_back(a);
    modes.Settings.Width = 800;
    modes.Settings.Height = 600;
    modes.Settings.Format = FMT_X8R8G8B8;
    modes.Settings.BitCount = 32;
    modes.Settings.DepthFormat = FMT_D24X8;

    modes.ApplyVideoSettings(data, size);

    const TVideoSettings& s = modes.Settings;
    bool modeListed = false;
    for (const TVideoMode& m : listed)
        modeListed |= s.Width == m.Width && s.Height == m.Height && s.Format == m.Format && s.BitCount == m.BitCount;
    if (!modeListed) abort();
    if (s.DepthFormat != FMT_D16 && s.DepthFormat != FMT_D24X8) abort();
    if (s.MultiSampleType != 0 && s.MultiSampleType != 2 && s.MultiSampleType != 4) abort();
    if (s.Windowed > 1) abort();
    return 0;
}
