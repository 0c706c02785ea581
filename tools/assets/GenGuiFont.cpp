// The font family: Data/GUI/Font.tga (512 x 256, 16 x 8 cells of 32 x 32, white glyphs shaped by
// alpha) and Data/GUI/FontWidth.ini (one "code=width" line per glyph, width = advance - 2, since
// the engine adds 2) from DejaVu Sans, rasterised with stb_truetype. Glyph n is character n + 32;
// codes 128..159 take their Windows-1252 letters where that page has one.
//
// The engine draws a glyph 0.8 times as wide as its cell pixels against the cell's full height,
// so glyphs are rasterised 1.25 times wider than tall and come out in their true proportions.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AssetFamilies.h"
#include "image/Image.h"
#include "image/ImageFile.h"
#include "platform/Paths.h"

namespace {

constexpr const char* kFontFiles[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                      "/usr/share/fonts/dejavu/DejaVuSans.ttf"};
constexpr int kCell = 32, kColumns = 16, kRows = 8, kGlyphs = 128;
constexpr float kEmPixels = 22.0f;   // em height in cell pixels
constexpr float kWiden = 1.25f;      // undoes the engine's 0.8 width factor
constexpr float kBaseline = 25.0f;   // from the cell's top

// Windows-1252 for 0x80..0x9F; 0 where the page has no character.
constexpr int kCp1252[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                             0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                             0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

int CodePoint(int glyph) {
    int code = glyph + 32;
    return code < 128 ? code : kCp1252[code - 128];
}

bool WriteText(const std::string& path, const std::string& text) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary);
        f << text;
        if (!f) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

}  // namespace

bool GenerateGuiFont(const std::string& dataRoot) {
    std::vector<uint8_t> ttf;
    for (const char* path : kFontFiles)
        if (ReadFileBytes(path, ttf, size_t(64) << 20)) break;
    stbtt_fontinfo font;
    if (ttf.empty() || !stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        fprintf(stderr, "tavik-gen-assets: DejaVu Sans not found (Debian package fonts-dejavu-core)\n");
        return false;
    }
    const float sy = stbtt_ScaleForMappingEmToPixels(&font, kEmPixels), sx = sy * kWiden;
    TImage image;
    image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, kCell * kColumns, kCell * kRows, 1, 1);
    uint8_t* px = image.LevelData(0, 0);
    const int stride = kCell * kColumns;
    for (int i = 0; i < stride * kCell * kRows; ++i) {
        px[i * 4 + 0] = px[i * 4 + 1] = px[i * 4 + 2] = 255;
        px[i * 4 + 3] = 0;
    }
    std::string widths;
    std::vector<uint8_t> bitmap(size_t(kCell) * kCell * 4);
    for (int g = 0; g < kGlyphs; ++g) {
        const int cp = CodePoint(g);
        const int index = cp ? stbtt_FindGlyphIndex(&font, cp) : 0;
        int advance = 0, bearing = 0;
        if (index) stbtt_GetGlyphHMetrics(&font, index, &advance, &bearing);
        // The width the engine draws (advance rounded, within the cell); file value = width - 2.
        int width = index ? std::clamp(int(std::lround(advance * sx)), 2, kCell) : 2;
        widths += std::to_string(g + 32) + "=" + std::to_string(width - 2) + "\n";
        if (!index || cp == ' ') continue;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBox(&font, index, sx, sy, &x0, &y0, &x1, &y1);
        // The advance box is centred in the cell, as the engine cuts it.
        const float originX = kCell * 0.5f - advance * sx * 0.5f;
        const int left = int(std::floor(originX)) + x0, top = int(kBaseline) + y0;
        const float shift = originX - std::floor(originX);
        const int bw = std::min(x1 - x0 + 2, kCell), bh = std::min(y1 - y0 + 1, kCell);
        std::fill(bitmap.begin(), bitmap.end(), 0);
        stbtt_MakeGlyphBitmapSubpixel(&font, bitmap.data(), bw, bh, kCell * 2, sx, sy, shift, 0, index);
        const int cellX = (g % kColumns) * kCell, cellY = (g / kColumns) * kCell;
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x) {
                const int cx = left + x, cy = top + y;
                if (cx < 0 || cy < 0 || cx >= kCell || cy >= kCell) continue;
                px[((cellY + cy) * stride + cellX + cx) * 4 + 3] = bitmap[size_t(y) * kCell * 2 + x];
            }
    }
    const std::string dir = dataRoot + "/GUI";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!SaveImageFile((dir + "/Font.tga").c_str(), image)) {
        fprintf(stderr, "tavik-gen-assets: cannot write %s/Font.tga: %s\n", dir.c_str(), strerror(errno));
        return false;
    }
    return WriteText(dir + "/FontWidth.ini", widths);
}
