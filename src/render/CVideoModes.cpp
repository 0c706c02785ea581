/*
 * Collects the usable display modes of each display and keeps the chosen video settings, which it
 * reads from and writes to a small text file. Enumerate must succeed first: it fills Adapters and
 * sets defaults, and loading, setting and stepping modes do nothing while Adapters is empty.
 * LoadVideoSettings passes the file's text to ApplyVideoSettings, which checks each value against
 * the current adapter and selects the mode through SetMode. NextMode and PrevMode step a caller's
 * mode through the same list without touching Settings.
 */
#include "render/CVideoModes.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/window/Displays.h"
#include "render/RenderErrors.h"

namespace {

// In the order of DepthOK, so one index serves both arrays.
constexpr uint32_t kDepthFormats[3] = {FMT_D16, FMT_D24X8, FMT_D32};

uint32_t BitsOf(uint32_t format) { return format == FMT_A8R8G8B8 || format == FMT_X8R8G8B8 ? 32 : 16; }

// "Key=<number>" read as sscanf reads it with %d (base 10) or %i (any base), except that a
// number that does not fit in 32 bits counts as not parsed.
bool ParseSetting(const char* line, const char* key, bool anyBase, int32_t& value) {
    size_t n = strlen(key);
    if (strncmp(line, key, n) != 0) return false;
    const char* text = line + n;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    // Base 0 takes the base from the prefix: "0x10" is 16 and "010" is 8, where base 10 reads
    // "010" as 10. Text after the number is ignored.
    long long v = strtoll(text, &end, anyBase ? 0 : 10);
    if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int32_t>(v);
    return true;
}

// One line of at most `size - 1` characters from text[pos..size); the rest of a longer line is
// skipped, so it can never pass for the next setting, and a NUL ends the line's text as it
// would for a C string. False at the end of the text.
bool ReadSettingLine(const char* text, size_t textSize, size_t& pos, char* line, size_t size) {
    if (pos >= textSize) return false;
    size_t end = pos;
    while (end < textSize && text[end] != '\n') ++end;
    // One character is kept back for the terminator, so a 257-byte buffer takes at most 256
    // characters.
    size_t n = std::min(end - pos, size - 1);
    memcpy(line, text + pos, n);
    line[n] = '\0';
    // Steps over the newline using the full line length, not the shortened n. A last line without
    // a newline leaves pos at the end, and the next call returns false.
    pos = end < textSize ? end + 1 : end;
    return true;
}

}  // namespace

// Maps a sample count to its slot in MultiSampleOK: 0 gives 0, 2 gives 1 and 16 gives 15. A count
// of 1 has no slot and gives -1, as does anything above 16.
int CVideoModes::MultiSampleIndex(uint32_t type) {
    if (type == 0) return 0;
    if (type >= 2 && type <= 16) return static_cast<int>(type) - 1;
    return -1;
}

bool CVideoModes::Enumerate(const IGfxBackend& backend, uint32_t& error) {
    Adapters.clear();
    std::vector<TDisplayInfo> displays = ListDisplays();
    GfxCaps caps = backend.AdapterCaps();
    for (const TDisplayInfo& display : displays) {
        TAdapterRecord record;
        record.Identifier = display.Name;
        std::vector<TVideoMode> kept;
        for (uint32_t format : {FMT_X8R8G8B8, FMT_R5G6B5}) {
            uint32_t bits = BitsOf(format);
            for (const TDisplayMode& m : display.Modes) {
                // Any depth other than 16 counts as 32 bits, so a 24-bit mode is listed under the
                // 32-bit format.
                if (m.Width <= 0 || m.Height <= 0 || uint32_t(m.Bits == 16 ? 16 : 32) != bits) continue;
                uint32_t w = uint32_t(m.Width), h = uint32_t(m.Height);
                // Accepts 4:3 modes, such as 1024 x 768 where 768 * 4 and 1024 * 3 are both 3072,
                // plus 1280 x 1024, which is 5:4. The 64-bit products cannot overflow.
                bool shape = uint64_t(h) * 4 == uint64_t(w) * 3 || (w == 1280 && h == 1024);
                if (w <= 639 || h <= 479 || !shape) continue;
                bool known = std::any_of(kept.begin(), kept.end(), [&](const TVideoMode& k) {
                    return k.Width == w && k.Height == h && k.Format == format;
                });
                // The limit covers both formats together. The 32-bit pass runs first, so when it
                // is reached the 16-bit modes are the first to be left out.
                if (known || kept.size() >= size_t(kMaxCollectedModes)) continue;
                kept.push_back({w, h, format, bits});
            }
        }
        // Has to be stable: modes of equal size stay with 32-bit before 16-bit, which is the order
        // the swap below looks for.
        std::stable_sort(kept.begin(), kept.end(), [](const TVideoMode& a, const TVideoMode& b) {
            return a.Width != b.Width ? a.Width < b.Width : a.Height < b.Height;
        });
        record.Caps = caps;
        record.DepthOK[0] = caps.DepthD16;
        record.DepthOK[1] = caps.DepthD24X8;
        record.DepthOK[2] = caps.DepthD32;
        for (int i = 0; i < kMultiSampleTypes; i++) {
            // The reverse of MultiSampleIndex: slot 1 stands for 2 samples and slot 15 for 16.
            // With MaxSamples at 4, slots 0 to 3 are allowed.
            uint32_t type = i == 0 ? 0 : uint32_t(i) + 1;
            record.MultiSampleOK[i] = type == 0 || type <= caps.MaxSamples;
        }
        for (const TVideoMode& m : kept) {
            uint32_t n = record.ModeCount;
            record.Modes[n] = m;
            // For one resolution the 16-bit entry comes first.
            if (n > 0 && record.Modes[n - 1].Width == m.Width && record.Modes[n - 1].Height == m.Height &&
                record.Modes[n - 1].BitCount == 32 && m.BitCount == 16)
                std::swap(record.Modes[n - 1], record.Modes[n]);
            record.ModeCount++;
        }
        // A display with no usable mode gets no record, so an index into Adapters need not be the
        // display's index in the list. It also means every record has a Modes[0].
        if (record.ModeCount > 0) Adapters.push_back(std::move(record));
    }
    if (Adapters.empty()) {
        error = RENDERERR_NOCOMPATIBLEDEVICES;
        return false;
    }
    CurrentAdapter = 0;
    const TAdapterRecord& a = Adapters[0];
    Settings = TVideoSettings();
    Settings.Windowed = 0;
    Settings.MultiSampleType = 0;
    // The list is sorted, so this is the smallest mode, in 16 bits if the display offers that size
    // in both depths.
    Settings.Width = a.Modes[0].Width;
    Settings.Height = a.Modes[0].Height;
    Settings.Format = a.Modes[0].Format;
    Settings.BitCount = static_cast<uint8_t>(a.Modes[0].BitCount);
    Settings.Brightness = 100;
    Settings.DepthFormat = a.DepthOK[2] ? FMT_D32 : a.DepthOK[1] ? FMT_D24X8 : FMT_D16;
    return true;
}

void CVideoModes::ReadDesktopMode() {
    std::vector<TDisplayInfo> displays = ListDisplays();
    if (displays.empty()) return;
    const TDisplayMode& d = displays[0].Desktop;
    // Negative values are raised to 0 before the cast, which would otherwise turn them into huge
    // sizes.
    DesktopMode.Width = static_cast<uint32_t>(std::max(d.Width, 0));
    DesktopMode.Height = static_cast<uint32_t>(std::max(d.Height, 0));
    DesktopMode.RefreshRate = static_cast<uint32_t>(std::max(d.RefreshRate, 0));
    DesktopMode.Format = d.Bits == 16 ? FMT_R5G6B5 : FMT_X8R8G8B8;
}

void CVideoModes::LoadVideoSettings(const char* path) {
    if (Adapters.empty()) return;
    const TAdapterRecord& a = Adapters[CurrentAdapter];
    std::vector<uint8_t> bytes;
    if (!FileExists(path)) {
        // A first run prefers a 24-bit depth buffer and 800 x 600 in 32 bits. Whatever the adapter
        // lacks stays as Enumerate set it, and the result is written out so that the file exists
        // next time.
        if (a.MultiSampleOK[0]) Settings.MultiSampleType = 0;
        Settings.Windowed = 0;
        if (a.DepthOK[1]) Settings.DepthFormat = FMT_D24X8;
        for (uint32_t i = 0; i < a.ModeCount; i++) {
            if (a.Modes[i].Width == 800 && a.Modes[i].Height == 600 && a.Modes[i].BitCount == 32) {
                Settings.Width = 800;
                Settings.Height = 600;
                Settings.Format = a.Modes[i].Format;
                Settings.BitCount = 32;
                break;
            }
        }
        SaveVideoSettings(path);
        return;
    }
    if (!ReadFileBytes(path, bytes, kMaxVideoSettingsBytes)) {
        // There but unreadable (or no settings file at all): keep the defaults and leave the
        // user's file alone.
        Log().Write("Cant read %s", path);
        return;
    }
    ApplyVideoSettings(bytes.data(), bytes.size());
}

// Reads the settings by position: each step uses up one line whatever its key, so a missing or
// misplaced line is not found again further down. A value that cannot be parsed or is not
// supported leaves the present setting alone.
void CVideoModes::ApplyVideoSettings(const void* data, size_t size) {
    if (Adapters.empty()) return;
    const TAdapterRecord& a = Adapters[CurrentAdapter];
    const char* text = static_cast<const char*>(data);
    if (!text) size = 0;
    size_t pos = 0;
    char line[257];
    int32_t value = 0;
    bool fullScreenRead = false, widthRead = false, heightRead = false, bitsRead = false;
    int32_t fullScreen = 1, width = 0, height = 0, bits = 0;
    auto next = [&] { return ReadSettingLine(text, size, pos, line, sizeof line); };
    if (next()) fullScreenRead = ParseSetting(line, "FullScreen=", true, fullScreen);
    if (next()) widthRead = ParseSetting(line, "Width=", false, width);
    // The key is spelled exactly as SaveVideoSettings writes it. Changing it in one place only
    // would lose the height, and with it the whole mode.
    if (next()) heightRead = ParseSetting(line, "Heigth=", false, height);
    if (next()) bitsRead = ParseSetting(line, "BitCount=", false, bits);
    if (next() && ParseSetting(line, "ZBuffer_Depth=", false, value)) {
        int index = value == 16 ? 0 : value == 24 ? 1 : value == 32 ? 2 : -1;
        if (index >= 0 && a.DepthOK[index]) Settings.DepthFormat = kDepthFormats[index];
    }
    if (next() && ParseSetting(line, "MultiSampleType=", false, value)) {
        // Negative values are turned away before the cast to unsigned.
        int index = value < 0 ? -1 : MultiSampleIndex(uint32_t(value));
        if (index >= 0 && a.MultiSampleOK[index]) Settings.MultiSampleType = uint32_t(value);
    }
    if (next() && ParseSetting(line, "Brightness=", true, value)) Settings.Brightness = value;
    if (fullScreenRead) {
        if (fullScreen == 1) Settings.Windowed = 0;
        else if (fullScreen == 0) Settings.Windowed = 1;
    }
    // The size needs all three values, as SetMode matches them together. This runs after the
    // multisample line, so the type just read is handed back unchanged.
    if (widthRead && heightRead && bitsRead && width > 0 && height > 0)
        SetMode(uint32_t(width), uint32_t(height), uint32_t(std::max(bits, 0)), Settings.MultiSampleType);
}

void CVideoModes::SaveVideoSettings(const char* path) const {
    // Any format other than D16 and D32 is written as 24.
    int depth = Settings.DepthFormat == FMT_D16 ? 16 : Settings.DepthFormat == FMT_D32 ? 32 : 24;
    char text[512];
    int n = snprintf(text, sizeof text,
                     "FullScreen=%i\nWidth=%i\nHeigth=%i\nBitCount=%i\nZBuffer_Depth=%i\nMultiSampleType=%i\nBrightness=%i\n",
                     Settings.Windowed ? 0 : 1, int(Settings.Width), int(Settings.Height), int(Settings.BitCount), depth,
                     int(Settings.MultiSampleType), int(Settings.Brightness));
    if (n <= 0 || !WriteFileAtomic(path, text, size_t(n))) Log().Write("Cant write %s", path);
}

// The two parts are independent: a supported sample type is stored even if no mode matches, and an
// unknown mode leaves the size, format and bit count as they were.
void CVideoModes::SetMode(uint32_t width, uint32_t height, uint32_t bits, uint32_t multiSample) {
    if (Adapters.empty()) return;
    const TAdapterRecord& a = Adapters[CurrentAdapter];
    int index = MultiSampleIndex(multiSample);
    if (index >= 0 && a.MultiSampleOK[index]) Settings.MultiSampleType = multiSample;
    for (uint32_t i = 0; i < a.ModeCount; i++) {
        const TVideoMode& m = a.Modes[i];
        if (m.Width == width && m.Height == height && m.BitCount == bits) {
            Settings.Width = width;
            Settings.Height = height;
            Settings.Format = m.Format;
            Settings.BitCount = static_cast<uint8_t>(bits);
            return;
        }
    }
}

void CVideoModes::NextMode(TVideoMode& mode) const { StepMode(mode, true); }

void CVideoModes::PrevMode(TVideoMode& mode) const { StepMode(mode, false); }

void CVideoModes::StepMode(TVideoMode& mode, bool forward) const {
    if (Adapters.empty() || Adapters[CurrentAdapter].ModeCount == 0) return;
    const TAdapterRecord& a = Adapters[CurrentAdapter];
    const uint32_t count = a.ModeCount;
    for (uint32_t i = 0; i < count; i++) {
        const TVideoMode& m = a.Modes[i];
        if (m.Width == mode.Width && m.Height == mode.Height && m.BitCount == mode.BitCount) {
            // Wraps at both ends: with 5 modes, forward from 4 gives 0 and back from 0 gives (0 +
            // 5 - 1) % 5 = 4. Adding count first keeps the unsigned subtraction from going below
            // zero.
            mode = a.Modes[forward ? (i + 1) % count : (i + count - 1) % count];
            return;
        }
    }
    // A mode that is not in the list enters it at the first mode going forward and at the last
    // going back.
    mode = a.Modes[forward ? 0 : count - 1];
}
