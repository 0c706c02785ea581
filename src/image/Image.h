#pragma once
// A decoded picture as the texture layer hands it to the device: a 2D image, a cube of six faces
// or a volume, with its mip chain, either as RGBA8 pixels or as DXT blocks kept for a device that
// can take them compressed. Row 0 is the top of the picture, as Direct3D texture coordinates
// expect; every reader and writer of the room keeps that order.
#include <cstddef>
#include <cstdint>
#include <vector>

enum class ImageKind : uint8_t { Texture2D, Cube, Volume };

// RGBA8: four bytes per pixel in the order R, G, B, A. DXT1/3/5: 4x4 blocks of 8, 16 and 16 bytes.
enum class PixelFormat : uint8_t { RGBA8, DXT1, DXT3, DXT5 };

// Limits for anything read from outside: each side, and the RGBA8 bytes of all faces and levels
// together (what the device fallback would need if a compressed picture had to be decoded).
constexpr uint32_t kMaxImageDimension = 16384;
constexpr uint64_t kMaxImageBytes = uint64_t(256) << 20;

bool IsCompressedFormat(PixelFormat format);
// Bytes of one 4x4 block (8 or 16), 0 for RGBA8.
uint32_t DxtBlockBytes(PixelFormat format);
// Size of a level: max(1, size >> level).
uint32_t MipExtent(uint32_t size, uint32_t level);
// Length of a full mip chain down to 1x1x1.
uint32_t MaxMipLevels(uint32_t width, uint32_t height, uint32_t depth);
// Bytes of one level of one face, all slices of a volume included.
uint64_t ImageLevelBytes(PixelFormat format, uint32_t width, uint32_t height, uint32_t depth);

class TImage {
public:
    ImageKind Kind = ImageKind::Texture2D;
    PixelFormat Format = PixelFormat::RGBA8;
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t Depth = 1;   // slices of a volume, 1 otherwise
    uint32_t Faces = 1;   // 6 for a cube, 1 otherwise
    uint32_t Levels = 0;  // mip levels, level 0 the largest; 0 for an empty image
    // Faces in Direct3D order (+X, -X, +Y, -Y, +Z, -Z), each followed by its whole mip chain;
    // within a level the slices of a volume follow each other, rows run top to bottom.
    std::vector<uint8_t> Data;

    // Gives the image this shape and zeroed pixels. False (and the image left empty) when the
    // shape is impossible or above the limits: a side of 0 or above kMaxImageDimension, a depth
    // other than 1 outside a volume, a cube that is not square, a DXT volume, more levels than
    // the full chain, or more than kMaxImageBytes.
    bool Allocate(ImageKind kind, PixelFormat format, uint32_t width, uint32_t height, uint32_t depth,
                  uint32_t levels);
    void Clear();

    bool Empty() const { return Levels == 0; }
    // The shape is one Allocate accepts and Data holds exactly its bytes.
    bool IsValid() const;

    uint32_t LevelWidth(uint32_t level) const { return MipExtent(Width, level); }
    uint32_t LevelHeight(uint32_t level) const { return MipExtent(Height, level); }
    uint32_t LevelDepth(uint32_t level) const { return MipExtent(Depth, level); }
    size_t LevelSize(uint32_t level) const;
    size_t LevelOffset(uint32_t face, uint32_t level) const;
    uint8_t* LevelData(uint32_t face, uint32_t level) { return Data.data() + LevelOffset(face, level); }
    const uint8_t* LevelData(uint32_t face, uint32_t level) const { return Data.data() + LevelOffset(face, level); }
};

// Turns DXT blocks into RGBA8 pixels, every face and level; an RGBA8 image is left as it is.
bool DecompressImage(TImage& image);

// Turns an RGBA8 2D or cube image into DXT1 (colour only), DXT3 or DXT5, every face and level.
// Volumes stay RGBA8 (false), as the device keeps them uncompressed.
bool CompressImage(TImage& image, PixelFormat format);

// Makes the largest side at most maxSize (at least 1): first by dropping the largest mip levels,
// then, when no smaller level is left, by halving with a 2x2 box filter (a DXT image is decoded
// first); a resampled image keeps one level. An image already small enough is left as it is.
bool ShrinkImage(TImage& image, uint32_t maxSize);
