/*
 * Pins down the shapes an image accepts, the order of its bytes and how it is made smaller.
 * Allocate fixes kind, format, size and level count, and LevelSize and LevelOffset then describe
 * one buffer in which each face is followed by the next. ShrinkImage works on such an image in
 * place: it drops large levels where smaller ones exist and averages pixels where there is only
 * one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "image/Image.h"

namespace {

TEST(Image, AllocateRefusesImpossibleShapesWithoutAllocating) {
    struct Case {
        const char* What;
        ImageKind Kind;
        PixelFormat Format;
        uint32_t W, H, D, Levels;
        bool Ok;
    };
    // The longest side sets the chain: 16 x 8 allows 16, 8, 4, 2, 1, so five levels pass and six
    // fail, and a 4 x 4 x 16 volume gets five through its depth. The byte limit applies apart from
    // the side limit: 16384 x 16384 in DXT1 has legal sides but needs 128 MiB.
    const Case cases[] = {
        {"plain 2D", ImageKind::Texture2D, PixelFormat::RGBA8, 16, 8, 1, 5, true},
        {"largest side", ImageKind::Texture2D, PixelFormat::DXT1, 16384, 4, 1, 1, true},
        {"cube", ImageKind::Cube, PixelFormat::DXT5, 8, 8, 1, 4, true},
        {"volume", ImageKind::Volume, PixelFormat::RGBA8, 4, 4, 16, 5, true},
        {"zero width", ImageKind::Texture2D, PixelFormat::RGBA8, 0, 8, 1, 1, false},
        {"zero levels", ImageKind::Texture2D, PixelFormat::RGBA8, 8, 8, 1, 0, false},
        {"side above limit", ImageKind::Texture2D, PixelFormat::DXT1, 16385, 4, 1, 1, false},
        {"huge side", ImageKind::Texture2D, PixelFormat::RGBA8, 0xFFFFFFFF, 1, 1, 1, false},
        {"depth outside a volume", ImageKind::Texture2D, PixelFormat::RGBA8, 4, 4, 2, 1, false},
        {"cube not square", ImageKind::Cube, PixelFormat::RGBA8, 8, 4, 1, 1, false},
        {"DXT volume", ImageKind::Volume, PixelFormat::DXT1, 4, 4, 4, 1, false},
        {"more levels than the chain", ImageKind::Texture2D, PixelFormat::RGBA8, 16, 8, 1, 6, false},
        {"beyond the byte limit", ImageKind::Texture2D, PixelFormat::DXT1, 16384, 16384, 1, 1, false},
        {"volume beyond the byte limit", ImageKind::Volume, PixelFormat::RGBA8, 2048, 2048, 32, 1, false},
    };
    for (const Case& c : cases) {
        TImage image;
        EXPECT_EQ(image.Allocate(c.Kind, c.Format, c.W, c.H, c.D, c.Levels), c.Ok) << c.What;
        EXPECT_EQ(image.IsValid(), c.Ok) << c.What;
        // A refusal must leave nothing behind that looks like a usable image.
        if (!c.Ok) {
            EXPECT_TRUE(image.Data.empty() && image.Empty()) << c.What;
        }
    }
}

TEST(Image, FacesHoldTheirWholeMipChainInTurn) {
    TImage cube;
    ASSERT_TRUE(cube.Allocate(ImageKind::Cube, PixelFormat::RGBA8, 4, 4, 1, 3));
    EXPECT_EQ(cube.Faces, 6u);
    EXPECT_EQ(cube.LevelSize(0), 64u);
    EXPECT_EQ(cube.LevelSize(2), 4u);
    // One face takes 64 + 16 + 4 = 84 bytes. An offset is the face times 84 plus the levels before
    // it, so level 2 of face 5 starts at 5 * 84 + 80.
    EXPECT_EQ(cube.Data.size(), 6u * 84);
    EXPECT_EQ(cube.LevelOffset(2, 1), 2u * 84 + 64);
    EXPECT_EQ(cube.LevelOffset(5, 2), 5u * 84 + 80);

    TImage volume;
    ASSERT_TRUE(volume.Allocate(ImageKind::Volume, PixelFormat::RGBA8, 4, 4, 4, 3));
    EXPECT_EQ(volume.LevelSize(1), 2u * 2 * 2 * 4);  // the depth halves with each level
    EXPECT_EQ(volume.LevelOffset(0, 2), 256u + 32);

    TImage dxt;
    ASSERT_TRUE(dxt.Allocate(ImageKind::Texture2D, PixelFormat::DXT1, 6, 2, 1, 3));
    EXPECT_EQ(dxt.LevelSize(0), 2u * 8);  // partial blocks round up
    // The last level is 1 x 1 and still takes a whole 8-byte block.
    EXPECT_EQ(dxt.LevelSize(2), 8u);
}

// Since 7 is odd, the values repeat only after 256 bytes, so data copied from a slightly wrong
// offset shows up.
void Fill(TImage& image, uint8_t seed) {
    for (size_t i = 0; i < image.Data.size(); ++i) image.Data[i] = static_cast<uint8_t>(seed + i * 7);
}

TEST(Image, ShrinkDropsLevelsFirst) {
    TImage image;
    ASSERT_TRUE(image.Allocate(ImageKind::Cube, PixelFormat::DXT5, 64, 64, 1, 7));
    Fill(image, 3);
    const TImage original = image;
    // The chain is 64, 32, 16 and so on down to 1. A limit of 16 removes the first two, so new
    // level n must equal old level n + 2 byte for byte, without being decoded and compressed
    // again.
    ASSERT_TRUE(ShrinkImage(image, 16));
    EXPECT_EQ(image.Width, 16u);
    EXPECT_EQ(image.Levels, 5u);
    EXPECT_EQ(image.Format, PixelFormat::DXT5);
    for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t level = 0; level < image.Levels; ++level)
            ASSERT_EQ(0, memcmp(image.LevelData(face, level), original.LevelData(face, level + 2), image.LevelSize(level)))
                << face << "/" << level;
}

TEST(Image, ShrinkWithoutLevelsAveragesBlocks) {
    TImage image;
    ASSERT_TRUE(image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, 4, 3, 1, 1));
    // The largest value is 30 + 200 + 3 = 233, so no byte wraps and the means can be worked out by
    // hand.
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c) image.Data[(y * 4 + x) * 4 + c] = static_cast<uint8_t>(x * 10 + y * 100 + c);
    ASSERT_TRUE(ShrinkImage(image, 2));
    ASSERT_EQ(image.Width, 2u);
    ASSERT_EQ(image.Height, 1u);
    EXPECT_EQ(image.Levels, 1u);
    EXPECT_EQ(image.Data[0], 55);      // mean of 0, 10, 100, 110; the odd last row is dropped
    EXPECT_EQ(image.Data[4 + 3], 78);  // mean of 23, 33, 123, 133 in alpha

    TImage small = image;
    // Having nothing to do counts as success and leaves the pixels alone.
    ASSERT_TRUE(ShrinkImage(small, 8));
    EXPECT_EQ(small.Data, image.Data);  // already small enough
}

}  // namespace
