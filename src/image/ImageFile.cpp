#include "image/ImageFile.h"

#include <climits>
#include <cstring>
#include <string>

#include "image/Dds.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Text.h"

// The decoders are compiled here, private to this file, with only the formats the engine reads
// and the same side limit as the DDS reader.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_MAX_DIMENSIONS 16384
#include <stb/stb_image.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

static_assert(STBI_MAX_DIMENSIONS == kMaxImageDimension);

namespace {

constexpr int kJpegQuality = 95;

bool EndsWithNoCase(const char* text, const char* suffix) {
    size_t n = strlen(text), m = strlen(suffix);
    return n >= m && EqualNoCase(text + n - m, suffix);
}

// stb takes a file for a JPEG when it starts with the start-of-image marker, fill bytes allowed.
size_t JpegStart(const uint8_t* data, size_t size) {
    size_t start = 0;
    while (start < size && data[start] == 0xFF) ++start;
    return start > 0 && start < size && data[start] == 0xD8 ? start : 0;
}

// Two kinds of JPEG Huffman table stb_image (2.27) decodes with out of bounds; neither is ever
// valid, so a JPEG holding one is refused before stb sees it (the reason, or null):
// - stb builds a table from the 16 code counts of a DHT segment without checking that they add
//   up to at most 256, and writes one entry per code into arrays of 257 and 256;
// - stb decodes a scan with whatever a table it was never given holds: its tables live in memory
//   it does not clear, so a scan naming a table no DHT segment defined before it reads symbols
//   through garbage offsets (a progressive DC scan uses no AC table, an AC scan no DC table).
// Every "FF C4", "FF DA" and start-of-frame is looked at, wherever it stands, since stb finds
// markers by those bytes. Entropy-coded data escapes every FF, so only the bytes of an APP or
// comment segment could look like a marker by chance; refusing that rare file is the price of
// not following stb's walk through the segments.
const char* JpegHuffmanTablesUnsound(const uint8_t* data, size_t size) {
    const size_t start = JpegStart(data, size);
    if (start == 0) return nullptr;
    auto byte = [&](size_t at) -> uint32_t { return at < size ? data[at] : 0; };  // stb reads 0 past the end
    bool defined[2][4] = {};  // [DC, AC][table]
    bool progressive = false;
    for (size_t at = start; at + 1 < size; ++at) {
        if (data[at] != 0xFF) continue;
        const uint8_t marker = data[at + 1];
        if (marker == 0xC0 || marker == 0xC1) progressive = false;
        if (marker == 0xC2) progressive = true;
        if (marker == 0xDA) {
            const uint32_t components = byte(at + 4);
            const size_t tail = at + 5 + 2 * size_t(components);
            // A baseline scan decodes with both tables; a progressive one with the DC table in a
            // first DC scan and with the AC table in an AC scan.
            const uint32_t first = byte(tail), refining = byte(tail + 2) >> 4;
            const bool usesDc = !progressive || (first == 0 && refining == 0);
            const bool usesAc = !progressive || first > 0;
            for (uint32_t c = 0; c < components && c < 4; ++c) {
                const uint32_t tables = byte(at + 6 + 2 * c);
                if ((tables >> 4) > 3 || (tables & 15) > 3) continue;  // stb refuses the scan itself
                if ((usesDc && !defined[0][tables >> 4]) || (usesAc && !defined[1][tables & 15]))
                    return "a scan uses a code table the file never defines";
            }
        }
        if (marker != 0xC4) continue;
        // Tables follow one another as long as the segment's length has bytes left.
        int64_t left = static_cast<int64_t>(byte(at + 2) << 8 | byte(at + 3)) - 2;
        size_t table = at + 4;
        while (left > 0) {
            uint32_t kind = byte(table);
            if ((kind >> 4) > 1 || (kind & 15) > 3) break;  // stb stops at a bad table header
            uint32_t codes = 0;
            for (size_t i = 1; i <= 16; ++i) codes += byte(table + i);
            if (codes > 256) return "a code table holds more than 256 codes";
            defined[kind >> 4][kind & 15] = true;
            table += 17 + codes;
            left -= 17 + static_cast<int64_t>(codes);
        }
    }
    return nullptr;
}

// The fewest bytes a complete BMP or TGA of w x h pixels can take (0 for other formats). stb
// fills whatever is missing with zeros and walks every claimed pixel, so a file of a few
// hundred bytes claiming 8192 x 8192 costs seconds and decodes to a blank picture; a file
// shorter than its pixels need is cut short and is refused instead.
uint64_t LeastBytesForPixels(const uint8_t* data, size_t size, int w, int h) {
    const uint64_t pixels = uint64_t(w) * uint64_t(h);
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
        if (size < 30) return 0;
        const uint32_t header = data[14] | data[15] << 8 | data[16] << 16 | uint32_t(data[17]) << 24;
        const uint32_t bits = header == 12 ? (data[24] | data[25] << 8) : (data[28] | data[29] << 8);
        const uint32_t compression = header >= 40 && size >= 34 ? data[30] : 0;
        if (bits == 0 || compression == 1 || compression == 2) return 0;  // RLE: stb refuses it
        return (uint64_t(w) * bits + 31) / 32 * 4 * uint64_t(h);
    }
    const bool png = size >= 8 && memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0;
    const bool jpeg = JpegStart(data, size) != 0;
    if (png || jpeg || size < 18) return 0;
    // What stb takes for a TGA: type 1-3 plain, 9-11 run-length coded in packets of one byte
    // and at most 128 pixels.
    const uint32_t type = data[2], bits = data[16];
    const uint64_t pixelBytes = (bits + 7) / 8;
    if (type >= 1 && type <= 3) return pixels * pixelBytes;
    if (type >= 9 && type <= 11) return (pixels + 127) / 128 * (1 + pixelBytes);
    return 0;
}

// stb grows its buffer to a PNG data chunk's claimed length before it reads the chunk, so 119
// bytes claiming a chunk of 973 MB cost a gigabyte (and seconds) before failing. In a PNG that
// reads, no chunk's data runs past the end of the file, so such a file is refused first.
bool PngChunkPastEnd(const uint8_t* data, size_t size) {
    static const uint8_t kMagic[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    if (size < 8 || memcmp(data, kMagic, 8) != 0) return false;
    for (size_t at = 8; at + 8 <= size;) {
        const uint64_t length = uint64_t(data[at]) << 24 | uint64_t(data[at + 1]) << 16 |
                                uint64_t(data[at + 2]) << 8 | uint64_t(data[at + 3]);
        if (length > size - at - 8) return true;
        if (memcmp(data + at + 4, "IEND", 4) == 0) return false;
        at += 12 + length;
    }
    return false;
}

bool LoadWithStb(const uint8_t* data, size_t size, const char* name, TImage& out) {
    if (size > INT_MAX) {
        Log().Write("Image %s: file too large", name);
        return false;
    }
    if (const char* why = JpegHuffmanTablesUnsound(data, size)) {
        Log().Write("Image %s: not a readable image (JPEG: %s)", name, why);
        return false;
    }
    if (PngChunkPastEnd(data, size)) {
        Log().Write("Image %s: not a readable image (a PNG chunk runs past the end of the file)", name);
        return false;
    }
    int w = 0, h = 0, channels = 0;
    // The header alone first, so no picture beyond the limits is ever allocated.
    if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &channels)) {
        Log().Write("Image %s: not a readable image (%s)", name, stbi_failure_reason());
        return false;
    }
    if (LeastBytesForPixels(data, size, w, h) > size) {
        Log().Write("Image %s: not a readable image (%d x %d pixels do not fit in %zu bytes)", name, w, h, size);
        return false;
    }
    // The limits are checked before decoding; the picture itself is made only once stb has
    // decoded it, so a file that fails half-way never costs a zeroed picture of its claimed size.
    if (w <= 0 || h <= 0 || uint32_t(w) > kMaxImageDimension || uint32_t(h) > kMaxImageDimension ||
        uint64_t(w) * uint64_t(h) * 4 > kMaxImageBytes) {
        Log().Write("Image %s: %d x %d is beyond the texture limits", name, w, h);
        return false;
    }
    int lw = 0, lh = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &lw, &lh, &channels, 4);
    if (!pixels || lw != w || lh != h ||
        !out.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1, 1)) {
        Log().Write("Image %s: not a readable image (%s)", name,
                    !pixels ? stbi_failure_reason() : (lw != w || lh != h) ? "size changed" : "out of memory");
        stbi_image_free(pixels);
        out.Clear();
        return false;
    }
    memcpy(out.Data.data(), pixels, out.Data.size());
    stbi_image_free(pixels);
    return true;
}

void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

ImageFileType ImageFileTypeFromName(const char* name) {
    if (!name) return ImageFileType::Unknown;
    if (EndsWithNoCase(name, ".dds")) return ImageFileType::Dds;
    if (EndsWithNoCase(name, ".png")) return ImageFileType::Png;
    if (EndsWithNoCase(name, ".jpg") || EndsWithNoCase(name, ".jpeg")) return ImageFileType::Jpg;
    if (EndsWithNoCase(name, ".bmp")) return ImageFileType::Bmp;
    if (EndsWithNoCase(name, ".tga")) return ImageFileType::Tga;
    return ImageFileType::Unknown;
}

bool LoadImageFromMemory(const void* data, size_t size, const char* name, TImage& out, bool keepCompressed) {
    out.Clear();
    if (!name) name = "";
    if (!data || size == 0) {
        Log().Write("Image %s: empty file", name);
        return false;
    }
    if (IsDdsData(data, size)) return ReadDds(data, size, name, out, keepCompressed);
    return LoadWithStb(static_cast<const uint8_t*>(data), size, name, out);
}

bool LoadImageFile(const char* path, TImage& out, bool keepCompressed) {
    out.Clear();
    if (!path) path = "";
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes, kMaxImageFileBytes)) {
        Log().Write("Image %s: cannot be read", path);
        return false;
    }
    return LoadImageFromMemory(bytes.data(), bytes.size(), path, out, keepCompressed);
}

bool EncodeImage(const TImage& image, ImageFileType type, std::vector<uint8_t>& out) {
    out.clear();
    if (!image.IsValid()) return false;
    if (type == ImageFileType::Dds) return WriteDds(image, out);
    if (type == ImageFileType::Unknown) return false;

    // The flat formats take one picture: the top level of the first face or slice.
    TImage top;
    if (!top.Allocate(ImageKind::Texture2D, image.Format, image.Width, image.Height, 1, 1)) return false;
    memcpy(top.Data.data(), image.LevelData(0, 0), top.Data.size());
    if (!DecompressImage(top)) return false;

    const int w = static_cast<int>(top.Width), h = static_cast<int>(top.Height);
    const uint8_t* px = top.Data.data();
    int ok = 0;
    switch (type) {
    case ImageFileType::Png: ok = stbi_write_png_to_func(AppendBytes, &out, w, h, 4, px, w * 4); break;
    case ImageFileType::Jpg: ok = stbi_write_jpg_to_func(AppendBytes, &out, w, h, 4, px, kJpegQuality); break;
    case ImageFileType::Bmp: ok = stbi_write_bmp_to_func(AppendBytes, &out, w, h, 4, px); break;
    case ImageFileType::Tga: ok = stbi_write_tga_to_func(AppendBytes, &out, w, h, 4, px); break;
    case ImageFileType::Dds:
    case ImageFileType::Unknown: break;
    }
    if (!ok) out.clear();
    return ok != 0;
}

bool SaveImageFile(const char* path, const TImage& image) {
    if (!path) path = "";
    const ImageFileType type = ImageFileTypeFromName(path);
    if (type == ImageFileType::Unknown) {
        Log().Write("Image %s: unknown file type for saving", path);
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!EncodeImage(image, type, bytes)) {
        Log().Write("Image %s: nothing valid to save", path);
        return false;
    }
    if (!WriteFileAtomic(NormalizeDataPath(path).c_str(), bytes.data(), bytes.size())) {
        Log().Write("Image %s: cannot be written", path);
        return false;
    }
    return true;
}
