// Fuzz target for the picture reader: every format LoadImageFromMemory tells by content (DDS
// through our reader, JPG, PNG, BMP and TGA through stb). Whatever loads must be a valid image
// whose pixels fill it, and must write back as PNG.
//
// Pictures whose header claims more than kMaxPixels are not fed: the reader's own limits are
// the texture limits (16384 a side), and a fuzzer spending a second decoding each large claim
// finds nothing the small ones do not, at a thousandth of the speed. The size checks themselves
// are fixtures of ImageFileTest.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/ImageFile.h"
#include "platform/Log.h"

namespace {

constexpr uint64_t kMaxPixels = 256 * 256;

uint32_t Be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t Le16(const uint8_t* p) { return uint32_t(p[1]) << 8 | p[0]; }
uint32_t Be32(const uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }
uint32_t Le32(const uint8_t* p) { return Le16(p + 2) << 16 | Le16(p); }

// The largest picture the header claims, by the formats' fixed header places (a JPEG by every
// start-of-frame marker in it); 0 when the bytes are none of them.
uint64_t ClaimedPixels(const uint8_t* d, size_t size) {
    if (size >= 20 && memcmp(d, "DDS ", 4) == 0) {
        const uint64_t depth = size >= 28 ? std::max<uint32_t>(Le32(d + 24), 1) : 1;
        return uint64_t(Le32(d + 12)) * Le32(d + 16) * depth;
    }
    if (size >= 24 && memcmp(d, "\x89PNG", 4) == 0) return uint64_t(Be32(d + 16)) * Be32(d + 20);
    if (size >= 26 && d[0] == 'B' && d[1] == 'M') {
        const int64_t w = int32_t(Le32(d + 18)), h = int32_t(Le32(d + 22));
        return uint64_t(w < 0 ? -w : w) * uint64_t(h < 0 ? -h : h);
    }
    if (size >= 2 && d[0] == 0xFF && d[1] == 0xD8) {
        uint64_t most = 0;
        for (size_t i = 2; i + 9 <= size; ++i)
            if (d[i] == 0xFF && d[i + 1] >= 0xC0 && d[i + 1] <= 0xCF && d[i + 1] != 0xC4 && d[i + 1] != 0xC8 &&
                d[i + 1] != 0xCC)
                most = std::max<uint64_t>(most, uint64_t(Be16(d + i + 5)) * Be16(d + i + 7));
        return most;
    }
    // Anything else may be a TGA, whose header has no magic.
    if (size >= 18) return uint64_t(Le16(d + 12)) * Le16(d + 14);
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (ClaimedPixels(data, size) > kMaxPixels) return 0;
    Log().Enabled = 0;
    TImage image;
    if (!LoadImageFromMemory(data, size, "fuzz.img", image)) {
        if (!image.Data.empty()) abort();
        return 0;
    }
    if (!image.IsValid()) abort();
    // Writing back costs more than reading; small pictures are enough to check it.
    if (image.Data.size() <= (1u << 12)) {
        std::vector<uint8_t> png;
        if (!EncodeImage(image, ImageFileType::Png, png)) abort();
    }
    return 0;
}
