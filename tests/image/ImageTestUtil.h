#pragma once
// Hand-made image files and log capture for the image tests.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "TestFiles.h"

namespace {

// The fields of a DDS header that the tests vary; the defaults describe a plain 2D A8R8G8B8 file.
struct DdsHeaderSpec {
    uint32_t HeaderSize = 124;
    uint32_t Flags = 0x1007;  // caps, height, width, pixel format
    uint32_t Width = 1, Height = 1, Depth = 0, MipCount = 0;
    uint32_t PfFlags = 0x41;  // RGB + alpha pixels
    uint32_t FourCC = 0;
    uint32_t Bits = 32;
    uint32_t Masks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    uint32_t Caps = 0x1000, Caps2 = 0;
    bool Extended = false;  // adds the DX10 header
    uint32_t Dxgi = 0, Dimension = 3, Misc = 0, ArraySize = 1;
};

constexpr uint32_t Code4(const char* s) {
    return uint32_t(uint8_t(s[0])) | (uint32_t(uint8_t(s[1])) << 8) | (uint32_t(uint8_t(s[2])) << 16) |
           (uint32_t(uint8_t(s[3])) << 24);
}

inline void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

inline DdsHeaderSpec DxtSpec(const char* fourCC, uint32_t width, uint32_t height) {
    DdsHeaderSpec s;
    s.PfFlags = 0x4;
    s.FourCC = Code4(fourCC);
    s.Bits = 0;
    for (uint32_t& m : s.Masks) m = 0;
    s.Width = width;
    s.Height = height;
    return s;
}

inline std::string MakeDds(const DdsHeaderSpec& s, const std::vector<uint8_t>& pixels) {
    std::string out = "DDS ";
    Put32(out, s.HeaderSize);
    Put32(out, s.Flags);
    Put32(out, s.Height);
    Put32(out, s.Width);
    Put32(out, 0);
    Put32(out, s.Depth);
    Put32(out, s.MipCount);
    for (int i = 0; i < 11; ++i) Put32(out, 0);
    Put32(out, 32);
    Put32(out, s.PfFlags);
    Put32(out, s.Extended ? Code4("DX10") : s.FourCC);
    Put32(out, s.Bits);
    for (uint32_t m : s.Masks) Put32(out, m);
    Put32(out, s.Caps);
    Put32(out, s.Caps2);
    for (int i = 0; i < 3; ++i) Put32(out, 0);
    if (s.Extended) {
        Put32(out, s.Dxgi);
        Put32(out, s.Dimension);
        Put32(out, s.Misc);
        Put32(out, s.ArraySize);
        Put32(out, 0);
    }
    out.append(reinterpret_cast<const char*>(pixels.data()), pixels.size());
    return out;
}

// Opens the process log into a scratch file for the life of the object; Text() closes it and
// returns what was written.
class LogCapture {
public:
    LogCapture() { Log().Open(Dir.Path("Log.txt").c_str()); }
    ~LogCapture() { Log().Close(); }
    std::string Text() {
        Log().Close();
        std::ifstream in(Dir.Path("Log.txt"));
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    TempDir Dir;
};

}  // namespace
