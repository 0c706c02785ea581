/*
 * Feeds hand-built DXT blocks to the decoders and compares the pixels with values worked out by
 * hand. The block builders pack endpoints and a repeating pattern of codes, a decoder expands 16
 * pixels into 64 RGBA bytes, and Pixel picks one out for comparison. The later tests go beyond
 * single blocks: one decodes a surface whose size is no multiple of four, another sends a picture
 * through compression and back and bounds the loss.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "image/Dxt.h"
#include "image/Image.h"

namespace {

using Rgba = std::array<int, 4>;

// Channels are widened to int so that a failed comparison prints numbers instead of characters.
Rgba Pixel(const uint8_t* rgba, int i) { return {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]}; }

// A colour block with the two 5:6:5 endpoints and every pixel i using code i % 4.
void ColorBlock(uint8_t* block, uint16_t c0, uint16_t c1) {
    // Endpoints are stored low byte first: 0xF800 becomes 00 F8.
    block[0] = c0 & 0xFF;
    block[1] = c0 >> 8;
    block[2] = c1 & 0xFF;
    block[3] = c1 >> 8;
    // 0xE4 is 11 10 01 00 in binary, and the lowest two bits belong to the leftmost pixel of the
    // row.
    for (int i = 4; i < 8; ++i) block[i] = 0xE4;  // codes 0, 1, 2, 3 in each row
}

constexpr uint16_t kRed = 0xF800, kBlue = 0x001F;

// Red is 0xF800 and blue 0x001F, so the first endpoint is the greater and four-colour mode
// applies. Code 2 is two thirds of the first endpoint plus one third of the second: red 2 * 255 /
// 3 = 170, blue 255 / 3 = 85. Code 3 swaps the weights.
TEST(Dxt, Dxt1FourColourModeInterpolatesThirds) {
    uint8_t block[8], rgba[64];
    ColorBlock(block, kRed, kBlue);
    DecodeDxt1Block(block, rgba);
    const Rgba expected[4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Pixel(rgba, i), expected[i % 4]) << "pixel " << i;
}

TEST(Dxt, Dxt1ThreeColourModeHasMidpointAndTransparentBlack) {
    uint8_t block[8], rgba[64];
    ColorBlock(block, kBlue, kRed);  // first endpoint not greater: three colours
    DecodeDxt1Block(block, rgba);
    // Code 2 is the plain average, 127.5 rounded up to 128. Code 3 has alpha 0 as well as black.
    const Rgba expected[4] = {{0, 0, 255, 255}, {255, 0, 0, 255}, {128, 0, 128, 255}, {0, 0, 0, 0}};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Pixel(rgba, i), expected[i % 4]) << "pixel " << i;

    ColorBlock(block, 0x07E0, 0x07E0);  // equal endpoints are three-colour mode too
    DecodeDxt1Block(block, rgba);
    EXPECT_EQ(Pixel(rgba, 2), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(Pixel(rgba, 3), (Rgba{0, 0, 0, 0}));
}

TEST(Dxt, Dxt3ExplicitAlphaAndAlwaysFourColours) {
    uint8_t block[16], rgba[64];
    // Each byte holds two 4-bit alphas, the low half for the earlier pixel: i = 1 gives 0x32,
    // alpha 2 for pixel 2 and 3 for pixel 3.
    for (int i = 0; i < 8; ++i) block[i] = static_cast<uint8_t>((2 * i) | ((2 * i + 1) << 4));  // alpha i for pixel i
    ColorBlock(block + 8, kBlue, kRed);  // would be three-colour in DXT1, never here
    DecodeDxt3Block(block, rgba);
    // A factor of 17 spreads 0..15 over the whole range 0..255.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(rgba[4 * i + 3], i * 17) << "pixel " << i;
    EXPECT_EQ(Pixel(rgba, 2), (Rgba{85, 0, 170, 34}));
    EXPECT_EQ(Pixel(rgba, 3), (Rgba{170, 0, 85, 51}));
}

// DXT5 with pixel i using alpha code i % 8.
void Dxt5Block(uint8_t* block, uint8_t a0, uint8_t a1) {
    block[0] = a0;
    block[1] = a1;
    // Sixteen 3-bit codes fill 48 bits, written low byte first into six bytes. The last code is
    // shifted by 45, which needs the 64-bit type.
    uint64_t codes = 0;
    for (int i = 0; i < 16; ++i) codes |= uint64_t(i % 8) << (3 * i);
    for (int i = 0; i < 6; ++i) block[2 + i] = static_cast<uint8_t>(codes >> (8 * i));
    ColorBlock(block + 8, kBlue, kRed);
}

TEST(Dxt, Dxt5AlphaWithEightAndSixValues) {
    struct Case {
        uint8_t A0, A1;
        std::array<int, 8> Alphas;
    };
    // The codes first name the two endpoints, then the blends. For 210 and 0, code 2 is (6 * 210 +
    // 0) / 7 = 180. For 0 and 200, code 2 is (4 * 0 + 200) / 5 = 40.
    const Case cases[] = {
        {210, 0, {210, 0, 180, 150, 120, 90, 60, 30}},  // a0 > a1: six interpolated values
        {0, 200, {0, 200, 40, 80, 120, 160, 0, 255}},   // a0 <= a1: four interpolated, then 0 and 255
        {70, 70, {70, 70, 70, 70, 70, 70, 0, 255}},
    };
    for (const Case& c : cases) {
        uint8_t block[16], rgba[64];
        Dxt5Block(block, c.A0, c.A1);
        DecodeDxt5Block(block, rgba);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(rgba[4 * i + 3], c.Alphas[i % 8]) << int(c.A0) << "/" << int(c.A1) << " pixel " << i;
        EXPECT_EQ(Pixel(rgba, 3), (Rgba{170, 0, 85, c.Alphas[3]}));  // colour stays four-colour
    }
}

TEST(Dxt, SurfaceEdgesAreClippedToTheImage) {
    // 5 x 3 pixels: two blocks across, one down. Block 0 solid red, block 1 solid blue.
    uint8_t blocks[16];
    ColorBlock(blocks, kRed, kRed);
    ColorBlock(blocks + 8, kBlue, kBlue);
    // Equal endpoints select three-colour mode, where code 3 would be transparent. Zero codes make
    // all the pixels take the first endpoint.
    for (int i = 4; i < 8; ++i) blocks[i] = blocks[8 + i] = 0;
    // The picture takes 60 bytes; the 16 extra ones keep 0xAB unless the decoder writes the
    // clipped columns or the fourth row.
    std::vector<uint8_t> rgba(5 * 3 * 4 + 16, 0xAB);
    DecodeDxtSurface(PixelFormat::DXT1, blocks, 5, 3, rgba.data());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(Pixel(rgba.data(), y * 5 + x), x < 4 ? (Rgba{255, 0, 0, 255}) : (Rgba{0, 0, 255, 255}))
                << x << "," << y;
    for (size_t i = 5 * 3 * 4; i < rgba.size(); ++i) ASSERT_EQ(rgba[i], 0xAB) << "written past the surface";
}

TEST(Dxt, CompressionKeepsSmoothPicturesClose) {
    TImage image;
    ASSERT_TRUE(image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, 13, 7, 1, 1));
    for (uint32_t y = 0; y < 7; ++y)
        for (uint32_t x = 0; x < 13; ++x) {
            uint8_t* p = image.Data.data() + (y * 13 + x) * 4;
            // The largest x is 12, so the channels reach at most 228 and 120 without wrapping.
            // Alpha falls to 255 - 6 * 36 = 39.
            p[0] = static_cast<uint8_t>(x * 19);  // colours along one line, as DXT represents them
            p[1] = static_cast<uint8_t>(x * 10);
            p[2] = 128;
            p[3] = static_cast<uint8_t>(255 - y * 36);
        }
    for (PixelFormat format : {PixelFormat::DXT1, PixelFormat::DXT3, PixelFormat::DXT5}) {
        // Both conversions work in place, so each format starts from its own copy.
        TImage round = image;
        ASSERT_TRUE(CompressImage(round, format));
        EXPECT_EQ(round.Format, format);
        // 13 x 7 pixels round up to 4 x 2 blocks.
        EXPECT_EQ(round.Data.size(), 4u * 2 * DxtBlockBytes(format));
        ASSERT_TRUE(DecompressImage(round));
        ASSERT_EQ(round.Data.size(), image.Data.size());
        int worstColour = 0, worstAlpha = 0;
        for (size_t i = 0; i < image.Data.size(); ++i) {
            int diff = std::abs(int(round.Data[i]) - int(image.Data[i]));
            // DXT1 is measured against 255 and not against the source alpha, so any transparent
            // pixel breaks the limit of 0.
            if (i % 4 == 3) worstAlpha = std::max(worstAlpha, format == PixelFormat::DXT1 ? 255 - round.Data[i] : diff);
            else worstColour = std::max(worstColour, diff);
        }
        EXPECT_LE(worstColour, 24) << int(format);
        EXPECT_LE(worstAlpha, format == PixelFormat::DXT1 ? 0 : 9) << int(format);  // DXT1 encodes opaque
    }
}

}  // namespace
