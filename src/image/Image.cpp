/*
 * Defines how a picture is laid out in one byte buffer and changes its format or size. ShapeBytes
 * is the single test of a shape: Allocate runs it before sizing Data, and IsValid runs it again
 * because the fields are public. The converting and shrinking functions call IsValid first, since
 * the level offsets they index with are derived from those fields. Compression and decompression
 * build a second image and move it over the input only at the end, so a false result leaves the
 * input unchanged.
 */
#include "image/Image.h"

#include <algorithm>
#include <bit>

#include "image/Dxt.h"

bool IsCompressedFormat(PixelFormat format) { return format != PixelFormat::RGBA8; }

uint32_t DxtBlockBytes(PixelFormat format) {
    switch (format) {
    case PixelFormat::DXT1: return 8;
    case PixelFormat::DXT3:
    case PixelFormat::DXT5: return 16;
    case PixelFormat::RGBA8: break;
    }
    return 0;
}

// Shifting a 32-bit value by 32 or more is undefined, hence the early answer. The lower bound
// keeps the short side alive: 8x2 at level 2 is 2x1.
uint32_t MipExtent(uint32_t size, uint32_t level) { return level >= 32 ? 1 : std::max<uint32_t>(1, size >> level); }

uint32_t MaxMipLevels(uint32_t width, uint32_t height, uint32_t depth) {
    // The longest side sets the chain length: 256 gives 9 levels, and 5 gives 3 (5, 2, 1). The 1u
    // keeps the result at 1 when all sides are 0.
    uint32_t largest = std::max({width, height, depth, 1u});
    return static_cast<uint32_t>(std::bit_width(largest));
}

uint64_t ImageLevelBytes(PixelFormat format, uint32_t width, uint32_t height, uint32_t depth) {
    if (format == PixelFormat::RGBA8) return uint64_t(width) * height * depth * 4;
    // Partial blocks are stored whole, so 5x5 in DXT1 takes 2 x 2 blocks, 32 bytes, and a 1x1
    // level still takes a full block.
    return uint64_t((width + 3) / 4) * ((height + 3) / 4) * DxtBlockBytes(format) * depth;
}

namespace {

// Bytes of the whole image in its own format and as RGBA8; false for a shape Allocate refuses.
bool ShapeBytes(ImageKind kind, PixelFormat format, uint32_t width, uint32_t height, uint32_t depth,
                uint32_t levels, uint64_t& bytes) {
    if (width == 0 || height == 0 || depth == 0 || levels == 0) return false;
    if (width > kMaxImageDimension || height > kMaxImageDimension || depth > kMaxImageDimension) return false;
    if (kind != ImageKind::Volume && depth != 1) return false;
    if (kind == ImageKind::Cube && width != height) return false;
    if (kind == ImageKind::Volume && IsCompressedFormat(format)) return false;
    if (levels > MaxMipLevels(width, height, depth)) return false;
    const uint64_t faces = kind == ImageKind::Cube ? 6 : 1;
    // Both sizes are summed because the limit applies to the RGBA8 size even for DXT, so any DXT
    // shape accepted here can also be allocated decoded. One 8192x8192 level is exactly 256 MiB
    // and passes; adding a second level fails, whatever the format.
    uint64_t own = 0, rgba = 0;
    for (uint32_t level = 0; level < levels; ++level) {
        uint32_t w = MipExtent(width, level), h = MipExtent(height, level), d = MipExtent(depth, level);
        own += ImageLevelBytes(format, w, h, d);
        rgba += ImageLevelBytes(PixelFormat::RGBA8, w, h, d);
    }
    // Sides are capped, so these products cannot overflow 64 bits.
    if (rgba * faces > kMaxImageBytes) return false;
    bytes = own * faces;
    return true;
}

}  // namespace

bool TImage::Allocate(ImageKind kind, PixelFormat format, uint32_t width, uint32_t height, uint32_t depth,
                      uint32_t levels) {
    uint64_t bytes = 0;
    if (!ShapeBytes(kind, format, width, height, depth, levels, bytes)) {
        Clear();
        return false;
    }
    Kind = kind;
    Format = format;
    Width = width;
    Height = height;
    Depth = depth;
    Faces = kind == ImageKind::Cube ? 6 : 1;
    Levels = levels;
    // assign also overwrites what an earlier use of the image left behind, so the pixels are zero
    // even when the buffer is reused.
    Data.assign(static_cast<size_t>(bytes), 0);
    return true;
}

void TImage::Clear() {
    *this = TImage();
}

bool TImage::IsValid() const {
    uint64_t bytes = 0;
    if (!ShapeBytes(Kind, Format, Width, Height, Depth, Levels, bytes)) return false;
    // Faces is not an input of ShapeBytes, so it is compared separately; a wrong count would send
    // LevelOffset past the end of Data.
    return Faces == (Kind == ImageKind::Cube ? 6u : 1u) && bytes == Data.size();
}

size_t TImage::LevelSize(uint32_t level) const {
    return static_cast<size_t>(ImageLevelBytes(Format, LevelWidth(level), LevelHeight(level), LevelDepth(level)));
}

size_t TImage::LevelOffset(uint32_t face, uint32_t level) const {
    // The loop runs over every level, even past the wanted one, because the full chain length is
    // the stride between faces. For a 4x4 RGBA8 cube with 3 levels a chain is 64 + 16 + 4 = 84
    // bytes, so face 2, level 1 starts at 168 + 64 = 232. level must be below Levels; otherwise
    // the start of the face comes back.
    size_t chain = 0, before = 0;
    for (uint32_t l = 0; l < Levels; ++l) {
        if (l == level) before = chain;
        chain += LevelSize(l);
    }
    return chain * face + before;
}

bool DecompressImage(TImage& image) {
    if (!image.IsValid()) return false;
    if (!IsCompressedFormat(image.Format)) return true;
    TImage out;
    if (!out.Allocate(image.Kind, PixelFormat::RGBA8, image.Width, image.Height, image.Depth, image.Levels))
        return false;
    // Decoding one slice per level is enough, as IsValid has already refused a DXT volume.
    for (uint32_t face = 0; face < image.Faces; ++face)
        for (uint32_t level = 0; level < image.Levels; ++level)
            DecodeDxtSurface(image.Format, image.LevelData(face, level), image.LevelWidth(level),
                             image.LevelHeight(level), out.LevelData(face, level));
    image = std::move(out);
    return true;
}

bool CompressImage(TImage& image, PixelFormat format) {
    if (!image.IsValid() || image.Format != PixelFormat::RGBA8 || !IsCompressedFormat(format)) return false;
    TImage out;
    // A volume is turned away here, since Allocate refuses the compressed shape.
    if (!out.Allocate(image.Kind, format, image.Width, image.Height, image.Depth, image.Levels)) return false;
    for (uint32_t face = 0; face < image.Faces; ++face)
        for (uint32_t level = 0; level < image.Levels; ++level)
            EncodeDxtSurface(format, image.LevelData(face, level), image.LevelWidth(level), image.LevelHeight(level),
                             out.LevelData(face, level));
    image = std::move(out);
    return true;
}

namespace {

// One 2x2 (2x2x2 for volumes) box-filter step of level 0; odd sides drop their last row or column.
TImage HalveImage(const TImage& image) {
    const uint32_t w = image.Width, h = image.Height, d = image.Depth;
    // Expects RGBA8 pixels. A side of 1 stays 1 and is sampled once, while a width of 5 becomes 2
    // and reads columns 0 to 3.
    const uint32_t nw = std::max(1u, w / 2), nh = std::max(1u, h / 2), nd = std::max(1u, d / 2);
    TImage out;
    out.Allocate(image.Kind, PixelFormat::RGBA8, nw, nh, nd, 1);
    const uint32_t sx = w > 1 ? 2 : 1, sy = h > 1 ? 2 : 1, sz = d > 1 ? 2 : 1;
    for (uint32_t face = 0; face < image.Faces; ++face) {
        const uint8_t* src = image.LevelData(face, 0);
        uint8_t* dst = out.LevelData(face, 0);
        for (uint32_t z = 0; z < nd; ++z)
            for (uint32_t y = 0; y < nh; ++y)
                for (uint32_t x = 0; x < nw; ++x)
                    for (uint32_t c = 0; c < 4; ++c) {
                        uint32_t sum = 0;
                        for (uint32_t dz = 0; dz < sz; ++dz)
                            for (uint32_t dy = 0; dy < sy; ++dy)
                                for (uint32_t dx = 0; dx < sx; ++dx)
                                    sum += src[(((size_t(z) * sz + dz) * h + y * sy + dy) * w + x * sx + dx) * 4 + c];
                        // The number of samples is 1, 2, 4 or 8, depending on which sides can
                        // still shrink. Adding half of it rounds to nearest: 10, 11, 11, 11 gives
                        // 45 / 4 = 11.
                        const uint32_t n = sx * sy * sz;
                        dst[((size_t(z) * nh + y) * nw + x) * 4 + c] = static_cast<uint8_t>((sum + n / 2) / n);
                    }
    }
    return out;
}

}  // namespace

bool ShrinkImage(TImage& image, uint32_t maxSize) {
    if (!image.IsValid()) return false;
    // With a limit of 0 the halving loop below would never end, because sides stop at 1. The depth
    // of a volume is not measured against the limit.
    maxSize = std::max(1u, maxSize);
    if (std::max(image.Width, image.Height) <= maxSize) return true;

    // Stops at the first level that fits, or at the last one. 1024x512 with a full chain and a
    // limit of 300 drops two levels and starts at 256x128.
    uint32_t drop = 0;
    while (drop + 1 < image.Levels && std::max(image.LevelWidth(drop), image.LevelHeight(drop)) > maxSize) ++drop;
    if (drop > 0) {
        TImage out;
        if (!out.Allocate(image.Kind, image.Format, image.LevelWidth(drop), image.LevelHeight(drop),
                          image.LevelDepth(drop), image.Levels - drop))
            return false;
        // Level sizes match on both sides, because shifting by drop and then by level equals
        // shifting by their sum. The blocks or pixels are copied without conversion.
        for (uint32_t face = 0; face < image.Faces; ++face)
            for (uint32_t level = 0; level < out.Levels; ++level)
                std::copy_n(image.LevelData(face, level + drop), out.LevelSize(level), out.LevelData(face, level));
        image = std::move(out);
    }
    if (std::max(image.Width, image.Height) <= maxSize) return true;

    // Just one level is left at this point, so halving discards no mips. Each pass halves the
    // sides, so the result can end well below the limit: 1000x600 with a limit of 300 becomes
    // 500x300, then 250x150.
    if (!DecompressImage(image)) return false;
    while (std::max(image.Width, image.Height) > maxSize) image = HalveImage(image);
    return true;
}
