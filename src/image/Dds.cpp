/*
 * Reads DDS data into a TImage and writes a TImage out as DDS. ReadDds parses the header, reduces
 * the format description to a SourceFormat (DXT blocks or bit masks), and checks dimensions and
 * the amount of pixel data before it allocates. It then walks the faces and the mip levels within
 * each, copying blocks, decoding them or expanding masked pixels to RGBA. WriteDds produces the
 * legacy header followed by DXT blocks or 32-bit BGRA pixels.
 */
#include "image/Dds.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "image/Dxt.h"
#include "platform/BinaryReader.h"
#include "platform/Log.h"

namespace {

// The first character lands in the lowest byte, which matches a little-endian read of the file:
// 'DXT1' is 0x31545844. The uint8_t casts stop a negative char from filling the upper bits.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
           (uint32_t(uint8_t(d)) << 24);
}

constexpr uint32_t kMagic = FourCC('D', 'D', 'S', ' ');
// Does not count the four magic bytes, so pixels start at byte 128, or at 148 after the extended
// header.
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kPixelFormatSize = 32;

// Header flags.
constexpr uint32_t DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8,
                   DDSD_PIXELFORMAT = 0x1000, DDSD_MIPMAPCOUNT = 0x20000, DDSD_LINEARSIZE = 0x80000,
                   DDSD_DEPTH = 0x800000;
// Pixel format flags.
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_ALPHA = 0x2, DDPF_FOURCC = 0x4, DDPF_PALETTEINDEXED8 = 0x20,
                   DDPF_RGB = 0x40, DDPF_YUV = 0x200, DDPF_LUMINANCE = 0x20000, DDPF_BUMPDUDV = 0x80000;
// Capabilities.
constexpr uint32_t DDSCAPS_COMPLEX = 0x8, DDSCAPS_TEXTURE = 0x1000, DDSCAPS_MIPMAP = 0x400000;
constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200, DDSCAPS2_CUBEMAP_ALLFACES = 0xFC00, DDSCAPS2_VOLUME = 0x200000;
// Extended header.
constexpr uint32_t kDimensionTexture2D = 3, kDimensionTexture3D = 4, kMiscTextureCube = 0x4;

// How the file stores its pixels: DXT blocks, or pixels of 1 to 4 bytes described by masks.
struct SourceFormat {
    PixelFormat Blocks = PixelFormat::RGBA8;  // RGBA8 here means "bit masks"
    uint32_t BytesPerPixel = 0;
    uint32_t Masks[4] = {};  // R (or luminance), G, B, A; a zero mask reads as 0 (colour) or 255 (alpha)
    bool Luminance = false;
};

// Masks apply to the pixel read as a little-endian number, so a red mask of 0xFF0000 means the
// third byte in the file. bits has to be a multiple of 8.
SourceFormat Masked(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a, bool luminance = false) {
    SourceFormat f;
    f.BytesPerPixel = bits / 8;
    f.Masks[0] = r;
    f.Masks[1] = g;
    f.Masks[2] = b;
    f.Masks[3] = a;
    f.Luminance = luminance;
    return f;
}

SourceFormat Blocks(PixelFormat format) {
    SourceFormat f;
    f.Blocks = format;
    return f;
}

// Direct3D format numbers some writers put in the four-character code.
bool FromD3DFormat(uint32_t code, SourceFormat& f) {
    switch (code) {
    case 20: f = Masked(24, 0xFF0000, 0xFF00, 0xFF, 0); return true;                   // R8G8B8
    case 21: f = Masked(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000); return true;          // A8R8G8B8
    case 22: f = Masked(32, 0xFF0000, 0xFF00, 0xFF, 0); return true;                   // X8R8G8B8
    case 23: f = Masked(16, 0xF800, 0x7E0, 0x1F, 0); return true;                      // R5G6B5
    case 24: f = Masked(16, 0x7C00, 0x3E0, 0x1F, 0); return true;                      // X1R5G5B5
    case 25: f = Masked(16, 0x7C00, 0x3E0, 0x1F, 0x8000); return true;                 // A1R5G5B5
    case 26: f = Masked(16, 0xF00, 0xF0, 0xF, 0xF000); return true;                    // A4R4G4B4
    case 28: f = Masked(8, 0, 0, 0, 0xFF); return true;                                // A8
    case 30: f = Masked(16, 0xF00, 0xF0, 0xF, 0); return true;                         // X4R4G4B4
    case 31: f = Masked(32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000); return true;      // A2B10G10R10
    case 32: f = Masked(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000); return true;          // A8B8G8R8
    case 33: f = Masked(32, 0xFF, 0xFF00, 0xFF0000, 0); return true;                   // X8B8G8R8
    case 35: f = Masked(32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000); return true;      // A2R10G10B10
    case 50: f = Masked(8, 0xFF, 0, 0, 0, true); return true;                          // L8
    case 51: f = Masked(16, 0xFF, 0, 0, 0xFF00, true); return true;                    // A8L8
    case 52: f = Masked(8, 0xF, 0, 0, 0xF0, true); return true;                        // A4L4
    default: return false;
    }
}

// These names list channels from the lowest bits up, the Direct3D names above from the highest
// down, so B8G8R8A8 here has the same masks as A8R8G8B8 there. Paired cases are the linear and
// sRGB variants, which are read alike.
bool FromDxgiFormat(uint32_t code, SourceFormat& f) {
    switch (code) {
    case 24: f = Masked(32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000); return true;      // R10G10B10A2
    case 28:
    case 29: f = Masked(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000); return true;          // R8G8B8A8
    case 65: f = Masked(8, 0, 0, 0, 0xFF); return true;                                // A8
    case 71:
    case 72: f = Blocks(PixelFormat::DXT1); return true;                               // BC1
    case 74:
    case 75: f = Blocks(PixelFormat::DXT3); return true;                               // BC2
    case 77:
    case 78: f = Blocks(PixelFormat::DXT5); return true;                               // BC3
    case 85: f = Masked(16, 0xF800, 0x7E0, 0x1F, 0); return true;                      // B5G6R5
    case 86: f = Masked(16, 0x7C00, 0x3E0, 0x1F, 0x8000); return true;                 // B5G5R5A1
    case 87:
    case 91: f = Masked(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000); return true;          // B8G8R8A8
    case 88:
    case 93: f = Masked(32, 0xFF0000, 0xFF00, 0xFF, 0); return true;                   // B8G8R8X8
    case 115: f = Masked(16, 0xF00, 0xF0, 0xF, 0xF000); return true;                   // B4G4R4A4
    default: return false;
    }
}

// The result is always false, so a caller can log the reason and give up in one statement.
bool Fail(const char* name, const char* reason) {
    Log().Write("Image %s: %s", name, reason);
    return false;
}

// A four-character code as text when it is printable, else as a number.
void DescribeFourCC(uint32_t code, char* text, size_t size) {
    char c[4];
    bool printable = true;
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first, the reverse of FourCC. The code 36 holds zero bytes, so it is shown
        // as a number.
        c[i] = static_cast<char>((code >> (8 * i)) & 0xFF);
        printable = printable && isprint(static_cast<unsigned char>(c[i]));
    }
    if (printable) snprintf(text, size, "'%c%c%c%c'", c[0], c[1], c[2], c[3]);
    else snprintf(text, size, "%u", code);
}

// Reads the legacy pixel format; false with the reason in `why` when it is not one we read.
bool ParsePixelFormat(uint32_t flags, uint32_t fourCC, uint32_t bits, const uint32_t masks[4], SourceFormat& f,
                      char* why, size_t whySize) {
    // A four-character code decides alone; the bit count and masks are then ignored.
    if (flags & DDPF_FOURCC) {
        switch (fourCC) {
        case FourCC('D', 'X', 'T', '1'): f = Blocks(PixelFormat::DXT1); return true;
        // DXT2 has the block layout of DXT3, and DXT4 that of DXT5; they differ in having colour
        // premultiplied by alpha, which is kept as stored.
        case FourCC('D', 'X', 'T', '2'):
        case FourCC('D', 'X', 'T', '3'): f = Blocks(PixelFormat::DXT3); return true;
        case FourCC('D', 'X', 'T', '4'):
        case FourCC('D', 'X', 'T', '5'): f = Blocks(PixelFormat::DXT5); return true;
        default:
            if (FromD3DFormat(fourCC, f)) return true;
            // Fits the quoted code as well as the ten digits of the largest 32-bit number.
            char text[16];
            DescribeFourCC(fourCC, text, sizeof text);
            snprintf(why, whySize, "unsupported format %s", text);
            return false;
        }
    }
    // Tested before the channel flags, so a file that sets one of these together with RGB or alpha
    // is refused instead of being read through its masks.
    if (flags & (DDPF_YUV | DDPF_BUMPDUDV | DDPF_PALETTEINDEXED8)) {
        snprintf(why, whySize, "unsupported pixel format (flags 0x%x)", flags);
        return false;
    }
    const bool rgb = flags & DDPF_RGB, luminance = flags & DDPF_LUMINANCE;
    const bool alpha = flags & (DDPF_ALPHAPIXELS | DDPF_ALPHA);
    if (!rgb && !luminance && !alpha) {
        snprintf(why, whySize, "unsupported pixel format (flags 0x%x)", flags);
        return false;
    }
    // DecodeMasked steps through the source in whole bytes and gathers at most four of them per
    // pixel.
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        snprintf(why, whySize, "unsupported pixel size of %u bits", bits);
        return false;
    }
    // A mask counts only when its flag is set, so a stray alpha mask without an alpha flag reads
    // as opaque. RGB wins when luminance is set as well.
    f = Masked(bits, rgb || luminance ? masks[0] : 0, rgb ? masks[1] : 0, rgb ? masks[2] : 0, alpha ? masks[3] : 0,
               luminance && !rgb);
    // Computed in 64 bits because a 32-bit pixel shifts by 32; for 16 bits the limit is 65535.
    const uint64_t limit = (uint64_t(1) << bits) - 1;
    bool any = false;
    for (uint32_t m : f.Masks) {
        if (m > limit) {
            snprintf(why, whySize, "bit masks wider than the %u-bit pixel", bits);
            return false;
        }
        any = any || m != 0;
    }
    // Without this test, a flag whose masks are all zero would give an image made only of fill
    // values.
    if (!any) {
        snprintf(why, whySize, "pixel format without any channel");
        return false;
    }
    return true;
}

// Masked rows are taken as tightly packed: a 3x3 level of 24-bit pixels is 27 bytes, with no
// padding. The first cast makes the whole product 64-bit.
uint64_t SourceLevelBytes(const SourceFormat& f, uint32_t w, uint32_t h, uint32_t d) {
    if (f.Blocks != PixelFormat::RGBA8) return ImageLevelBytes(f.Blocks, w, h, d);
    return uint64_t(w) * h * d * f.BytesPerPixel;
}

// How one output channel is taken from a pixel: mask, shift down, then scale from 0..Max to
// 0..255. The green mask 0x7E0 gives Shift 5 and Max 63. Fill is used when Mask is 0.
struct Channel {
    uint32_t Mask = 0, Shift = 0, Max = 0;
    uint8_t Fill = 0;
};

// Expands pixels to four RGBA bytes each, so dst needs pixels * 4 bytes and src pixels *
// BytesPerPixel. A luminance format repeats its first channel in green and blue.
void DecodeMasked(const SourceFormat& f, const uint8_t* src, size_t pixels, uint8_t* dst) {
    Channel ch[4];
    for (int i = 0; i < 4; ++i) {
        ch[i].Fill = i == 3 ? 255 : 0;
        uint32_t m = f.Masks[i];
        // The count of trailing zeros is undefined for 0, so an absent channel must leave before
        // it.
        if (!m) continue;
        ch[i].Mask = m;
        ch[i].Shift = static_cast<uint32_t>(__builtin_ctz(m));
        ch[i].Max = m >> ch[i].Shift;
    }
    const uint32_t bpp = f.BytesPerPixel;

    // The common layouts have whole-byte channels: copy bytes instead of masking and scaling.
    int byteOf[4];
    bool wholeBytes = true;
    for (int i = 0; i < 4; ++i) {
        // -1 marks an absent channel, which takes its fill value in the byte loop.
        byteOf[i] = -1;
        if (!ch[i].Mask) continue;
        // Only the channels present have to qualify: 0xFF0000 is byte 2 of the pixel, while a
        // 10-bit or 5-bit mask sends the whole image to the slower loop.
        wholeBytes = wholeBytes && ch[i].Max == 255 && ch[i].Shift % 8 == 0;
        byteOf[i] = static_cast<int>(ch[i].Shift / 8);
    }
    if (f.Luminance) byteOf[1] = byteOf[2] = byteOf[0];
    if (wholeBytes) {
        for (size_t p = 0; p < pixels; ++p, src += bpp, dst += 4)
            for (int i = 0; i < 4; ++i) dst[i] = byteOf[i] >= 0 ? src[byteOf[i]] : ch[i].Fill;
        return;
    }

    for (size_t p = 0; p < pixels; ++p, src += bpp, dst += 4) {
        uint32_t v = 0;
        // Building the value bytewise works for three-byte pixels and depends neither on the
        // alignment of src nor on the byte order of the machine.
        for (uint32_t b = 0; b < bpp; ++b) v |= uint32_t(src[b]) << (8 * b);
        for (int i = 0; i < 4; ++i) {
            const Channel& c = ch[i];
            if (!c.Mask) {
                dst[i] = c.Fill;
                continue;
            }
            uint32_t value = (v & c.Mask) >> c.Shift;
            // Scales with rounding to nearest: 16 of 31 gives (4080 + 15) / 31 = 132, and 31 gives
            // 255. The product is 64-bit because a wide mask times 255 overflows 32 bits.
            dst[i] = c.Max == 255 ? static_cast<uint8_t>(value)
                                  : static_cast<uint8_t>((uint64_t(value) * 255 + c.Max / 2) / c.Max);
        }
        if (f.Luminance) dst[1] = dst[2] = dst[0];
    }
}

// Appends the lowest byte first, as the file stores its numbers, whatever the byte order of the
// machine.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

// Looks at the magic only; ReadDds may still refuse the data.
bool IsDdsData(const void* data, size_t size) {
    return data && size >= 4 && memcmp(data, "DDS ", 4) == 0;
}

bool ReadDds(const void* data, size_t size, const char* name, TImage& out, bool keepCompressed) {
    // Cleared before anything can fail, so a refused file does not leave the previous picture in
    // out.
    out.Clear();
    if (!name) name = "";
    TBinaryReader r(data, size);
    if (r.U32() != kMagic) return Fail(name, "not a DDS file");
    // Each declarator reads the next field, so the order of these reads is the layout of the file
    // and must not change. Running out of data is checked once, after the last field.
    const uint32_t headerSize = r.U32(), flags = r.U32(), height = r.U32(), width = r.U32();
    r.U32();  // pitch or linear size: sizes are computed, writers disagree on this field
    uint32_t depth = r.U32();
    const uint32_t mipCount = r.U32();
    r.Skip(11 * 4);
    r.U32();  // pixel format size: some writers leave it 0
    const uint32_t pfFlags = r.U32(), fourCC = r.U32(), bits = r.U32();
    uint32_t masks[4];
    for (uint32_t& m : masks) m = r.U32();
    r.U32();  // caps: nothing in it that the other fields do not say
    const uint32_t caps2 = r.U32();
    r.Skip(3 * 4);
    if (!r.Ok()) return Fail(name, "truncated DDS header");
    if (headerSize != kHeaderSize) return Fail(name, "bad DDS header size");

    char why[96];
    SourceFormat source;
    // Taken from the legacy capabilities for now; an extended header replaces both.
    bool cube = caps2 & DDSCAPS2_CUBEMAP, volume = caps2 & DDSCAPS2_VOLUME;
    const bool extended = (pfFlags & DDPF_FOURCC) && fourCC == FourCC('D', 'X', '1', '0');
    if (extended) {
        const uint32_t dxgi = r.U32(), dimension = r.U32(), misc = r.U32(), arraySize = r.U32();
        // The last field of the extended header, which carries the alpha mode, is read only to
        // reach the pixels.
        r.U32();
        if (!r.Ok()) return Fail(name, "truncated DDS header");
        if (!FromDxgiFormat(dxgi, source)) {
            snprintf(why, sizeof why, "unsupported DXGI format %u", dxgi);
            return Fail(name, why);
        }
        if (dimension != kDimensionTexture2D && dimension != kDimensionTexture3D)
            return Fail(name, "unsupported resource dimension");
        // A count of 0 passes and is treated like 1.
        if (arraySize > 1) return Fail(name, "texture arrays are not supported");
        volume = dimension == kDimensionTexture3D;
        cube = (misc & kMiscTextureCube) != 0;  // always all six faces
    } else if (!ParsePixelFormat(pfFlags, fourCC, bits, masks, source, why, sizeof why)) {
        return Fail(name, why);
    }

    if (width == 0 || height == 0) return Fail(name, "zero width or height");
    if (width > kMaxImageDimension || height > kMaxImageDimension) return Fail(name, "width or height beyond limits");
    if (cube && volume) return Fail(name, "both a cube map and a volume");
    // A legacy cube map may store just some of its faces, but the copy loop below expects six in a
    // row.
    if (cube && !extended && (caps2 & DDSCAPS2_CUBEMAP_ALLFACES) != DDSCAPS2_CUBEMAP_ALLFACES)
        return Fail(name, "cube map without all six faces");
    if (cube && width != height) return Fail(name, "cube map faces are not square");
    if (volume) {
        if (depth == 0) return Fail(name, "volume of depth 0");
        if (depth > kMaxImageDimension) return Fail(name, "depth beyond limits");
    } else {
        // The depth field may hold anything when the file is not a volume, and the level count and
        // byte sizes below depend on it.
        depth = 1;
    }
    // The count is believed only with its flag set, and 0 means the base level alone.
    uint32_t levels = (flags & DDSD_MIPMAPCOUNT) && mipCount > 0 ? mipCount : 1;
    // Also keeps an absurd count from the header out of the loops below.
    if (levels > MaxMipLevels(width, height, depth)) return Fail(name, "more mip levels than the size allows");

    const ImageKind kind = cube ? ImageKind::Cube : volume ? ImageKind::Volume : ImageKind::Texture2D;
    const uint32_t faces = cube ? 6 : 1;
    // Summed in 64 bits and compared before Allocate, so a short file that claims a huge picture
    // costs no memory. A 4x4 32-bit cube with three levels needs (64 + 16 + 4) * 6 = 504 bytes.
    uint64_t needed = 0;
    for (uint32_t level = 0; level < levels; ++level)
        needed += SourceLevelBytes(source, MipExtent(width, level), MipExtent(height, level), MipExtent(depth, level));
    needed *= faces;
    // Surplus bytes after the pixels are accepted and ignored.
    if (needed > r.Remaining()) {
        snprintf(why, sizeof why, "truncated (%llu bytes of pixels needed, %zu present)",
                 static_cast<unsigned long long>(needed), r.Remaining());
        return Fail(name, why);
    }

    // Blocks stay compressed only when the caller asks and the image is not a volume; masked
    // pixels always become RGBA8.
    const bool keep = keepCompressed && source.Blocks != PixelFormat::RGBA8 && !volume;
    if (!out.Allocate(kind, keep ? source.Blocks : PixelFormat::RGBA8, width, height, depth, levels))
        return Fail(name, "image larger than the texture limits");

    // Starts behind whichever headers were read. The size check above is what keeps src inside the
    // data, since the loops do not test it again.
    const uint8_t* src = r.Data() + r.Tell();
    // The file holds all levels of one face before the next face begins, so swapping these loops
    // would mix up the pictures.
    for (uint32_t face = 0; face < faces; ++face) {
        for (uint32_t level = 0; level < levels; ++level) {
            const uint32_t w = out.LevelWidth(level), h = out.LevelHeight(level), d = out.LevelDepth(level);
            uint8_t* dst = out.LevelData(face, level);
            const size_t bytes = static_cast<size_t>(SourceLevelBytes(source, w, h, d));
            if (keep) {
                memcpy(dst, src, bytes);
            } else if (source.Blocks != PixelFormat::RGBA8) {
                // Each depth slice is a complete block surface of its own, so slices are decoded
                // one by one, each to w * h * 4 bytes of output.
                const size_t slice = static_cast<size_t>(ImageLevelBytes(source.Blocks, w, h, 1));
                for (uint32_t z = 0; z < d; ++z)
                    DecodeDxtSurface(source.Blocks, src + slice * z, w, h, dst + size_t(w) * h * 4 * z);
            } else {
                DecodeMasked(source, src, size_t(w) * h * d, dst);
            }
            src += bytes;
        }
    }
    return true;
}

// Needs a valid image; for any other it returns false and leaves out empty.
bool WriteDds(const TImage& image, std::vector<uint8_t>& out) {
    out.clear();
    if (!image.IsValid()) return false;
    const bool compressed = IsCompressedFormat(image.Format);
    const bool mips = image.Levels > 1;
    out.reserve(4 + kHeaderSize + image.Data.size());

    Put32(out, kMagic);
    Put32(out, kHeaderSize);
    uint32_t flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    flags |= compressed ? DDSD_LINEARSIZE : DDSD_PITCH;
    if (mips) flags |= DDSD_MIPMAPCOUNT;
    if (image.Kind == ImageKind::Volume) flags |= DDSD_DEPTH;
    Put32(out, flags);
    Put32(out, image.Height);
    Put32(out, image.Width);
    // The same field means the byte size of the largest level for blocks but the bytes of one row
    // for plain pixels: 1024 for a width of 256.
    Put32(out, compressed ? static_cast<uint32_t>(ImageLevelBytes(image.Format, image.Width, image.Height, 1))
                          : image.Width * 4);
    Put32(out, image.Kind == ImageKind::Volume ? image.Depth : 0);
    // 0 goes with the missing mip flag, and ReadDds takes that as one level.
    Put32(out, mips ? image.Levels : 0);
    for (int i = 0; i < 11; ++i) Put32(out, 0);

    Put32(out, kPixelFormatSize);
    if (compressed) {
        Put32(out, DDPF_FOURCC);
        Put32(out, image.Format == PixelFormat::DXT1   ? FourCC('D', 'X', 'T', '1')
                   : image.Format == PixelFormat::DXT3 ? FourCC('D', 'X', 'T', '3')
                                                       : FourCC('D', 'X', 'T', '5'));
        for (int i = 0; i < 5; ++i) Put32(out, 0);
    } else {
        Put32(out, DDPF_RGB | DDPF_ALPHAPIXELS);
        Put32(out, 0);
        Put32(out, 32);
        // The masks follow in the order R, G, B, A. With blue in the lowest byte, the bytes of a
        // pixel are B, G, R, A, as the loop at the end writes them.
        Put32(out, 0x00FF0000);
        Put32(out, 0x0000FF00);
        Put32(out, 0x000000FF);
        Put32(out, 0xFF000000);
    }

    uint32_t caps = DDSCAPS_TEXTURE;
    if (mips) caps |= DDSCAPS_COMPLEX | DDSCAPS_MIPMAP;
    if (image.Kind != ImageKind::Texture2D) caps |= DDSCAPS_COMPLEX;
    uint32_t caps2 = 0;
    // All six face bits are set because ReadDds refuses a legacy cube map that lacks one.
    if (image.Kind == ImageKind::Cube) caps2 = DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_ALLFACES;
    if (image.Kind == ImageKind::Volume) caps2 = DDSCAPS2_VOLUME;
    Put32(out, caps);
    Put32(out, caps2);
    for (int i = 0; i < 3; ++i) Put32(out, 0);

    if (compressed) {
        // Data goes out in one piece, so its order of faces and levels in memory becomes the order
        // in the file.
        out.insert(out.end(), image.Data.begin(), image.Data.end());
    } else {
        // RGBA in memory, B, G, R, A in the file.
        const size_t start = out.size();
        // Sized first so the loop can write by index; dst is taken after the resize, which may
        // move the buffer.
        out.resize(start + image.Data.size());
        uint8_t* dst = out.data() + start;
        const uint8_t* src = image.Data.data();
        for (size_t i = 0; i < image.Data.size(); i += 4) {
            dst[i] = src[i + 2];
            dst[i + 1] = src[i + 1];
            dst[i + 2] = src[i];
            dst[i + 3] = src[i + 3];
        }
    }
    return true;
}
