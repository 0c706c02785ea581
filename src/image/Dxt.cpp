/*
 * Converts between RGBA8 pixels and DXT blocks, one 4x4 block at a time. The three block decoders
 * share one colour routine that writes all 64 output bytes, alpha included, so the DXT3 and DXT5
 * decoders must run it first and then overwrite the alpha. The surface functions walk the blocks
 * left to right and top to bottom through a 64-byte scratch block; at the right and bottom edges
 * decoding clips the block and encoding pads it. Encoding goes through stb_dxt, except for DXT3
 * alpha, which is packed here.
 */
#include "image/Dxt.h"

#include <algorithm>
#include <cstring>

#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

namespace {

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Copying the top bits into the freed low bits makes the range reach both ends: 31 becomes 248 | 7
// = 255, 16 becomes 128 | 4 = 132, and 0 stays 0.
void Expand565(uint16_t c, uint8_t out[4]) {
    uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    out[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
    out[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
    out[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
    out[3] = 255;
}

// The colour half shared by all three formats; only DXT1 knows the three-colour mode.
void DecodeColorBlock(const uint8_t* block, uint8_t* rgba, bool dxt1) {
    uint16_t c0 = Read16(block), c1 = Read16(block + 2);
    uint8_t palette[4][4];
    Expand565(c0, palette[0]);
    Expand565(c1, palette[1]);
    // The mode is chosen by comparing the packed 16-bit values, before expansion. Equal endpoints
    // in DXT1 therefore select three colours.
    if (c0 > c1 || !dxt1) {
        for (int i = 0; i < 3; ++i) {
            // The + 1 rounds to nearest: endpoints 255 and 0 give 170 here and 85 below.
            palette[2][i] = static_cast<uint8_t>((2 * palette[0][i] + palette[1][i] + 1) / 3);
            palette[3][i] = static_cast<uint8_t>((palette[0][i] + 2 * palette[1][i] + 1) / 3);
        }
        palette[2][3] = palette[3][3] = 255;
    } else {
        for (int i = 0; i < 3; ++i) palette[2][i] = static_cast<uint8_t>((palette[0][i] + palette[1][i] + 1) / 2);
        palette[2][3] = 255;
        memset(palette[3], 0, 4);
    }
    // Two bits per pixel, the first pixel in the lowest bits: a first byte of 0xE4 gives the top
    // row codes 0, 1, 2, 3.
    uint32_t codes = uint32_t(block[4]) | (uint32_t(block[5]) << 8) | (uint32_t(block[6]) << 16) |
                     (uint32_t(block[7]) << 24);
    for (int i = 0; i < 16; ++i) memcpy(rgba + 4 * i, palette[(codes >> (2 * i)) & 3], 4);
}

}  // namespace

void DecodeDxt1Block(const uint8_t block[8], uint8_t rgba[64]) { DecodeColorBlock(block, rgba, true); }

void DecodeDxt3Block(const uint8_t block[16], uint8_t rgba[64]) {
    DecodeColorBlock(block + 8, rgba, false);
    for (int i = 0; i < 16; ++i) {
        // Even pixels take the low half of a byte, odd pixels the high half. Multiplying by 17
        // then maps 15 to exactly 255.
        uint8_t nibble = (block[i / 2] >> (4 * (i & 1))) & 15;
        rgba[4 * i + 3] = static_cast<uint8_t>(nibble * 17);
    }
}

void DecodeDxt5Block(const uint8_t block[16], uint8_t rgba[64]) {
    DecodeColorBlock(block + 8, rgba, false);
    uint32_t a0 = block[0], a1 = block[1];
    uint8_t alphas[8] = {static_cast<uint8_t>(a0), static_cast<uint8_t>(a1)};
    // The endpoint order picks the mode: six steps in between, or four steps plus fixed 0 and 255.
    // With 255 and 0, code 2 is (6 * 255 + 3) / 7 = 219.
    if (a0 > a1) {
        for (uint32_t i = 1; i < 7; ++i) alphas[i + 1] = static_cast<uint8_t>(((7 - i) * a0 + i * a1 + 3) / 7);
    } else {
        for (uint32_t i = 1; i < 5; ++i) alphas[i + 1] = static_cast<uint8_t>(((5 - i) * a0 + i * a1 + 2) / 5);
        alphas[6] = 0;
        alphas[7] = 255;
    }
    // The 3-bit codes cross byte borders (pixel 2 uses bits 6 to 8), so all 48 bits are gathered
    // before any is read.
    uint64_t codes = 0;
    for (int i = 0; i < 6; ++i) codes |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) rgba[4 * i + 3] = alphas[(codes >> (3 * i)) & 7];
}

void DecodeDxtSurface(PixelFormat format, const uint8_t* blocks, uint32_t width, uint32_t height, uint8_t* rgba) {
    const uint32_t blockBytes = DxtBlockBytes(format);
    const uint32_t blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    uint8_t pixels[64];
    for (uint32_t by = 0; by < blocksHigh; ++by) {
        for (uint32_t bx = 0; bx < blocksWide; ++bx, blocks += blockBytes) {
            switch (format) {
            case PixelFormat::DXT1: DecodeDxt1Block(blocks, pixels); break;
            case PixelFormat::DXT3: DecodeDxt3Block(blocks, pixels); break;
            case PixelFormat::DXT5: DecodeDxt5Block(blocks, pixels); break;
            case PixelFormat::RGBA8: return;
            }
            // A 5-pixel-wide surface has two block columns, and the second contributes one column;
            // copying all four would run into the next row.
            const uint32_t columns = std::min<uint32_t>(4, width - bx * 4), rows = std::min<uint32_t>(4, height - by * 4);
            for (uint32_t y = 0; y < rows; ++y)
                memcpy(rgba + ((size_t(by) * 4 + y) * width + bx * 4) * 4, pixels + y * 16, columns * 4);
        }
    }
}

void EncodeDxtSurface(PixelFormat format, const uint8_t* rgba, uint32_t width, uint32_t height, uint8_t* blocks) {
    const uint32_t blockBytes = DxtBlockBytes(format);
    if (blockBytes == 0) return;
    const uint32_t blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    alignas(16) uint8_t pixels[64];  // the encoder reads it as 32-bit words
    for (uint32_t by = 0; by < blocksHigh; ++by) {
        for (uint32_t bx = 0; bx < blocksWide; ++bx, blocks += blockBytes) {
            for (uint32_t y = 0; y < 4; ++y) {
                // Clamping repeats the last row: at height 5 the second block row reads row 4 four
                // times. A zero height gives no blocks, so height - 1 is never evaluated then.
                uint32_t sy = std::min(by * 4 + y, height - 1);
                for (uint32_t x = 0; x < 4; ++x) {
                    uint32_t sx = std::min(bx * 4 + x, width - 1);
                    memcpy(pixels + (y * 4 + x) * 4, rgba + (size_t(sy) * width + sx) * 4, 4);
                }
            }
            switch (format) {
            case PixelFormat::DXT1: stb_compress_dxt_block(blocks, pixels, 0, STB_DXT_HIGHQUAL); break;
            case PixelFormat::DXT5: stb_compress_dxt_block(blocks, pixels, 1, STB_DXT_HIGHQUAL); break;
            case PixelFormat::DXT3:
                for (int i = 0; i < 8; ++i) {
                    // Rounds 8-bit alpha to the nearest of 16 levels: 128 gives 2047 / 255 = 8,
                    // which decodes as 136.
                    uint32_t lo = (pixels[8 * i + 3] * 15u + 127) / 255, hi = (pixels[8 * i + 7] * 15u + 127) / 255;
                    blocks[i] = static_cast<uint8_t>(lo | (hi << 4));
                }
                stb_compress_dxt_block(blocks + 8, pixels, 0, STB_DXT_HIGHQUAL);
                break;
            case PixelFormat::RGBA8: return;
            }
        }
    }
}
