/*
 * Checks the DDS reader and writer from both sides: images filled with a pattern go through
 * WriteDds and back through ReadDds, and files assembled by MakeDds from a header spec and raw
 * bytes go to ReadDds alone. The second path reaches layouts and damaged headers that a round trip
 * would not produce. Expected pixels are given as R, G, B, A, while the usual 32-bit file order is
 * B, G, R, A, so many input bytes look swapped beside their results. Each test builds its own
 * images, and the final two cover refusal of short or contradictory input.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ImageTestUtil.h"
#include "image/Dds.h"
#include "image/Image.h"

namespace {

using Rgba = std::array<int, 4>;

// The index counts pixels from the start of the level at four bytes each, so the image must be
// RGBA8 and the index must lie inside the level. In a volume it runs on through the slices: with 4
// x 4 slices, index 16 is the first pixel of the second one.
Rgba PixelAt(const TImage& image, uint32_t face, uint32_t level, size_t index) {
    const uint8_t* p = image.LevelData(face, level) + index * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The cast wraps at 256, and i * 13 alone would repeat every 256 bytes. The i / 251 term breaks
// that repeat: byte 256 comes out one higher than byte 0, so data read from the wrong offset does
// not match by chance.
void Fill(TImage& image, uint8_t seed) {
    for (size_t i = 0; i < image.Data.size(); ++i) image.Data[i] = static_cast<uint8_t>(seed + i * 13 + i / 251);
}

// The size is passed on explicitly because the string holds binary data with zero bytes in it.
// With keep true, DXT blocks of 2D and cube images stay compressed; with false they are decoded to
// RGBA8.
bool Read(const std::string& file, TImage& out, bool keep = true, const char* name = "test.dds") {
    return ReadDds(file.data(), file.size(), name, out, keep);
}

TEST(Dds, SaveThenLoadKeepsEveryKindLevelAndPixel) {
    struct Case {
        const char* What;
        ImageKind Kind;
        PixelFormat Format;
        uint32_t W, H, D, Levels;
    };
    // Sizes halve, round down and stop at 1, so 5 x 3 gives 5 x 3, 2 x 1 and 1 x 1. A volume
    // counts its depth too: 4 x 2 x 8 needs four levels because of the 8. The DXT5 cube stores
    // just two of its four possible levels, so a partial chain must survive as well.
    const Case cases[] = {
        {"2D with mips", ImageKind::Texture2D, PixelFormat::RGBA8, 8, 4, 1, 4},
        {"2D odd sizes", ImageKind::Texture2D, PixelFormat::RGBA8, 5, 3, 1, 3},
        {"cube with mips", ImageKind::Cube, PixelFormat::RGBA8, 4, 4, 1, 3},
        {"volume with mips", ImageKind::Volume, PixelFormat::RGBA8, 4, 2, 8, 4},
        {"DXT1 2D", ImageKind::Texture2D, PixelFormat::DXT1, 8, 8, 1, 4},
        {"DXT5 cube", ImageKind::Cube, PixelFormat::DXT5, 8, 8, 1, 2},
        {"DXT3 single level", ImageKind::Texture2D, PixelFormat::DXT3, 12, 4, 1, 1},
    };
    for (const Case& c : cases) {
        TImage image;
        ASSERT_TRUE(image.Allocate(c.Kind, c.Format, c.W, c.H, c.D, c.Levels)) << c.What;
        Fill(image, 7);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteDds(image, bytes)) << c.What;
        TImage back;
        ASSERT_TRUE(ReadDds(bytes.data(), bytes.size(), c.What, back, true)) << c.What;
        EXPECT_EQ(back.Kind, image.Kind) << c.What;
        EXPECT_EQ(back.Format, image.Format) << c.What;
        EXPECT_EQ(back.Width, image.Width) << c.What;
        EXPECT_EQ(back.Height, image.Height) << c.What;
        EXPECT_EQ(back.Depth, image.Depth) << c.What;
        EXPECT_EQ(back.Faces, image.Faces) << c.What;
        EXPECT_EQ(back.Levels, image.Levels) << c.What;
        EXPECT_TRUE(back.Data == image.Data) << c.What;
    }
}

TEST(Dds, WrittenFilesUseTheStandardLayout) {
    TImage image;
    ASSERT_TRUE(image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, 2, 1, 1, 1));
    image.Data = {10, 20, 30, 40, 50, 60, 70, 80};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteDds(image, bytes));
    // The pixel data starts after 4 bytes of magic and a 124-byte header; two pixels of four bytes
    // follow.
    ASSERT_EQ(bytes.size(), 128u + 8);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "DDS ");
    const uint8_t pixels[] = {30, 20, 10, 40, 70, 60, 50, 80};  // B, G, R, A
    EXPECT_EQ(0, memcmp(bytes.data() + 128, pixels, 8));

    TImage invalid = image;
    // One byte short of what the size and format call for. WriteDds must refuse it and also empty
    // the output, which still holds the file written above.
    invalid.Data.pop_back();
    EXPECT_FALSE(WriteDds(invalid, bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST(Dds, RowZeroIsTheFirstRowOfTheFile) {
    DdsHeaderSpec spec;
    spec.Width = 1;
    spec.Height = 2;
    // Bytes are in B, G, R, A order, so 0, 0, 255, 255 is red. With a width of 1, pixel index 1 is
    // the second row, and a vertical flip would swap the two results.
    const std::string file = MakeDds(spec, {0, 0, 255, 255, /* red, top */ 255, 0, 0, 255 /* blue */});
    TImage image;
    ASSERT_TRUE(Read(file, image));
    EXPECT_EQ(PixelAt(image, 0, 0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(image, 0, 0, 1), (Rgba{0, 0, 255, 255}));
}

TEST(Dds, UncompressedLayoutsDecodeToRgba) {
    struct Case {
        const char* What;
        uint32_t PfFlags, FourCC, Bits;
        std::array<uint32_t, 4> Masks;
        std::vector<uint8_t> Pixels;  // two pixels
        Rgba First, Second;
    };
    // Pixel format flags. LUM spreads the first mask's channel over red, green and blue; ALPHA
    // alone leaves the colour at 0; without an alpha mask the result is 255. With FOURCC the
    // layout comes from the code number, so those rows leave the bit count and masks at 0.
    const uint32_t RGB = 0x40, AP = 0x1, ALPHA = 0x2, LUM = 0x20000, FOURCC = 0x4;
    // Pixels are little-endian and narrow channels are widened to the full 0 to 255 range. In
    // "R5G6B5 mid" the bytes 0x10, 0x84 form 0x8410: red and blue are 16 of 31 and become 132,
    // green is 32 of 63 and becomes 130. In A2R10G10B10 an alpha of 1 out of 3 becomes 85. The X
    // formats set unused bits that must not reach alpha.
    const Case cases[] = {
        {"A8R8G8B8", RGB | AP, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 4}, {7, 6, 5, 8}},
        {"X8R8G8B8", RGB, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0}, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 255}, {7, 6, 5, 255}},
        {"A8B8G8R8", RGB | AP, 0, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4}, {5, 6, 7, 8}},
        {"R8G8B8", RGB, 0, 24, {0xFF0000, 0xFF00, 0xFF, 0}, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 255}, {6, 5, 4, 255}},
        {"R5G6B5", RGB, 0, 16, {0xF800, 0x7E0, 0x1F, 0}, {0x00, 0xF8, 0xE0, 0x07}, {255, 0, 0, 255}, {0, 255, 0, 255}},
        {"R5G6B5 mid", RGB, 0, 16, {0xF800, 0x7E0, 0x1F, 0}, {0x10, 0x84, 0x00, 0x00}, {132, 130, 132, 255}, {0, 0, 0, 255}},
        {"A1R5G5B5", RGB | AP, 0, 16, {0x7C00, 0x3E0, 0x1F, 0x8000}, {0x1F, 0x80, 0x00, 0x7C}, {0, 0, 255, 255}, {255, 0, 0, 0}},
        {"X1R5G5B5", RGB, 0, 16, {0x7C00, 0x3E0, 0x1F, 0}, {0xE0, 0x83, 0x00, 0x00}, {0, 255, 0, 255}, {0, 0, 0, 255}},
        {"A4R4G4B4", RGB | AP, 0, 16, {0xF00, 0xF0, 0xF, 0xF000}, {0x3C, 0x5F, 0x00, 0xF0}, {255, 51, 204, 85}, {0, 0, 0, 255}},
        {"A2R10G10B10", RGB | AP, 0, 32, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}, {0xFF, 0x03, 0x00, 0xC0, 0x00, 0x00, 0xF0, 0x7F}, {0, 0, 255, 255}, {255, 0, 0, 85}},
        {"A8", ALPHA, 0, 8, {0, 0, 0, 0xFF}, {0x80, 0xFF}, {0, 0, 0, 128}, {0, 0, 0, 255}},
        {"L8", LUM, 0, 8, {0xFF, 0, 0, 0}, {0x40, 0xC0}, {64, 64, 64, 255}, {192, 192, 192, 255}},
        {"A8L8", LUM | AP, 0, 16, {0xFF, 0, 0, 0xFF00}, {0x40, 0x80, 0xFF, 0x00}, {64, 64, 64, 128}, {255, 255, 255, 0}},
        {"A8R8G8B8 as number 21", FOURCC, 21, 0, {0, 0, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 4}, {7, 6, 5, 8}},
        {"L8 as number 50", FOURCC, 50, 0, {0, 0, 0, 0}, {0x40, 0xC0}, {64, 64, 64, 255}, {192, 192, 192, 255}},
        {"R5G6B5 as number 23", FOURCC, 23, 0, {0, 0, 0, 0}, {0x00, 0xF8, 0xE0, 0x07}, {255, 0, 0, 255}, {0, 255, 0, 255}},
    };
    for (const Case& c : cases) {
        DdsHeaderSpec spec;
        spec.Width = 2;
        spec.PfFlags = c.PfFlags;
        spec.FourCC = c.FourCC;
        spec.Bits = c.Bits;
        for (int i = 0; i < 4; ++i) spec.Masks[i] = c.Masks[i];
        TImage image;
        ASSERT_TRUE(Read(MakeDds(spec, c.Pixels), image)) << c.What;
        EXPECT_EQ(image.Format, PixelFormat::RGBA8) << c.What;
        EXPECT_EQ(PixelAt(image, 0, 0, 0), c.First) << c.What;
        EXPECT_EQ(PixelAt(image, 0, 0, 1), c.Second) << c.What;
    }
}

// One 8-byte DXT1 block of a solid 5:6:5 colour.
std::vector<uint8_t> SolidDxt1(uint16_t colour) {
    // The first endpoint is the colour, low byte first, so 0xF800 is stored as 0x00, 0xF8. The
    // second endpoint and the index bits are zero, and index 0 picks the first endpoint for all 16
    // pixels.
    return {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8), 0, 0, 0, 0, 0, 0};
}

TEST(Dds, DxtKeptForTwoDAndCubeDecodedOtherwise) {
    // An 8 x 4 image is two blocks side by side: solid red on the left, fully transparent on the
    // right.
    std::vector<uint8_t> blocks = SolidDxt1(0xF800);
    const std::vector<uint8_t> transparent = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};  // three-colour mode, code 3
    blocks.insert(blocks.end(), transparent.begin(), transparent.end());
    const std::string file = MakeDds(DxtSpec("DXT1", 8, 4), blocks);

    TImage kept;
    ASSERT_TRUE(Read(file, kept, true));
    EXPECT_EQ(kept.Format, PixelFormat::DXT1);
    EXPECT_EQ(kept.Data, blocks);

    TImage decoded;
    ASSERT_TRUE(Read(file, decoded, false));
    ASSERT_EQ(decoded.Format, PixelFormat::RGBA8);
    EXPECT_EQ(PixelAt(decoded, 0, 0, 0), (Rgba{255, 0, 0, 255}));
    // Index 4 is the fifth pixel of the top row, the first one that comes from the right-hand
    // block.
    EXPECT_EQ(PixelAt(decoded, 0, 0, 4), (Rgba{0, 0, 0, 0}));  // DXT1 one-bit alpha

    // A volume is always decoded; each slice has its own blocks, slices in file order.
    DdsHeaderSpec volume = DxtSpec("DXT1", 4, 4);
    volume.Depth = 2;
    // This bit marks a volume. The read below asks to keep the blocks, yet RGBA8 is expected.
    volume.Caps2 = 0x200000;
    std::vector<uint8_t> slices = SolidDxt1(0x001F);
    std::vector<uint8_t> second = SolidDxt1(0x07E0);
    slices.insert(slices.end(), second.begin(), second.end());
    TImage image;
    ASSERT_TRUE(Read(MakeDds(volume, slices), image, true));
    EXPECT_EQ(image.Kind, ImageKind::Volume);
    EXPECT_EQ(image.Format, PixelFormat::RGBA8);
    EXPECT_EQ(image.Depth, 2u);
    // Pixels 15 and 16 sit on either side of the slice boundary, so blue must end and green begin
    // exactly there.
    EXPECT_EQ(PixelAt(image, 0, 0, 15), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(image, 0, 0, 16), (Rgba{0, 255, 0, 255}));
}

TEST(Dds, CubeFacesKeepDirect3DOrder) {
    DdsHeaderSpec spec;
    spec.Width = spec.Height = 2;
    spec.Flags |= 0x20000;
    spec.MipCount = 2;
    // The cube bit together with the six face bits; a cube that lacks some of the faces is
    // refused.
    spec.Caps2 = 0x200 | 0xFC00;
    // The file stores a face with its whole mip chain before the next face. Here that is 4 pixels
    // for level 0 and 1 for level 1, so pixel 4 of a face is its second level. Blue carries the
    // face number and green the pixel number, which shows where a misplaced pixel came from.
    std::vector<uint8_t> pixels;
    for (uint8_t face = 0; face < 6; ++face)
        for (int pixel = 0; pixel < 5; ++pixel) pixels.insert(pixels.end(), {face, uint8_t(pixel), 0, 255});
    TImage image;
    ASSERT_TRUE(Read(MakeDds(spec, pixels), image));
    ASSERT_EQ(image.Kind, ImageKind::Cube);
    ASSERT_EQ(image.Levels, 2u);
    for (uint32_t face = 0; face < 6; ++face) {
        EXPECT_EQ(PixelAt(image, face, 0, 3), (Rgba{0, 3, int(face), 255})) << face;
        EXPECT_EQ(PixelAt(image, face, 1, 0), (Rgba{0, 4, int(face), 255})) << face;
    }
}

TEST(Dds, ExtendedHeaderFormats) {
    DdsHeaderSpec bc3 = DxtSpec("DX10", 4, 4);
    bc3.Extended = true;
    bc3.Dxgi = 77;
    // A 16-byte block has its alpha half first: endpoints 255 and 0 with zero indices give full
    // alpha. The colour half follows and has the form of a DXT1 block.
    std::vector<uint8_t> block = {255, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> colour = SolidDxt1(0x07E0);
    block.insert(block.end(), colour.begin(), colour.end());
    TImage image;
    ASSERT_TRUE(Read(MakeDds(bc3, block), image, true));
    EXPECT_EQ(image.Format, PixelFormat::DXT5);

    DdsHeaderSpec cube = DxtSpec("DX10", 1, 1);
    cube.Extended = true;
    cube.Dxgi = 28;  // R8G8B8A8
    // In the extended header this bit marks the cube, and the older cube bits stay unset. The
    // bytes are already in R, G, B, A order, so they must come through unswapped.
    cube.Misc = 0x4;
    std::vector<uint8_t> faces;
    for (uint8_t f = 0; f < 6; ++f) faces.insert(faces.end(), {f, 2, 3, 4});
    ASSERT_TRUE(Read(MakeDds(cube, faces), image));
    EXPECT_EQ(image.Kind, ImageKind::Cube);
    EXPECT_EQ(PixelAt(image, 5, 0, 0), (Rgba{5, 2, 3, 4}));

    cube.ArraySize = 2;
    EXPECT_FALSE(Read(MakeDds(cube, faces), image));
    // Put back to 1 so that the refusal below does not come from the array size.
    cube.ArraySize = 1;
    cube.Dxgi = 2;  // 32-bit float RGBA: not read
    EXPECT_FALSE(Read(MakeDds(cube, faces), image));
}

// A DXT5 cube with mips and an A8R8G8B8 2D file with mips: every shorter length must fail
// cleanly, the full length must load.
TEST(Dds, EveryTruncationFails) {
    std::vector<std::string> files;
    {
        TImage cube;
        // Levels smaller than 4 x 4 still take one whole 16-byte block. A face therefore has 4 + 1
        // + 1 + 1 blocks, or 112 bytes, and the file is 128 + 6 * 112 = 800 bytes long.
        ASSERT_TRUE(cube.Allocate(ImageKind::Cube, PixelFormat::DXT5, 8, 8, 1, 4));
        Fill(cube, 1);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteDds(cube, bytes));
        // Copied out here because the second WriteDds call reuses the same buffer.
        files.emplace_back(bytes.begin(), bytes.end());
        TImage flat;
        ASSERT_TRUE(flat.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, 4, 2, 1, 3));
        Fill(flat, 2);
        ASSERT_TRUE(WriteDds(flat, bytes));
        files.emplace_back(bytes.begin(), bytes.end());
    }
    for (const std::string& file : files) {
        // Starts at 0, so an empty file is tried too, and stops one byte short of the full length.
        // Cuts fall inside the header as well as inside the faces and levels.
        for (size_t length = 0; length < file.size(); ++length) {
            // A copy of exactly this length, so the sanitizers see any read past it.
            std::vector<uint8_t> cut(file.begin(), file.begin() + length);
            TImage image;
            // Even lengths keep the blocks and odd lengths decode them, so both paths meet short
            // data.
            ASSERT_FALSE(ReadDds(cut.data(), cut.size(), "cut.dds", image, length % 2 == 0)) << length;
            // A failed read must leave nothing half filled in the output.
            ASSERT_TRUE(image.Empty() && image.Data.empty()) << length;
        }
        TImage image;
        EXPECT_TRUE(Read(file, image));
    }
}

TEST(Dds, LyingHeadersFailWithALogLineNamingTheFile) {
    // Starts from a valid default header, so a case changes just the fields that make it wrong.
    auto plain = [](uint32_t w, uint32_t h) {
        DdsHeaderSpec s;
        s.Width = w;
        s.Height = h;
        return s;
    };
    struct Case {
        const char* What;
        DdsHeaderSpec Spec;
        // How much pixel data follows the header. Where it is ample, the refusal must come from
        // the header and not from missing data.
        size_t PixelBytes;
    };
    std::vector<Case> cases;
    cases.push_back({"zero width", plain(0, 4), 64});
    cases.push_back({"zero height", plain(4, 0), 64});
    // The data is complete at four bytes per pixel, which leaves the width as the reason to
    // refuse.
    cases.push_back({"width above the limit", plain(16385, 1), 16385 * 4});
    cases.push_back({"huge sizes", plain(0xFFFFFFFF, 0xFFFFFFFF), 64});
    // The sides are within the limit, but 4096 x 4096 blocks of 8 bytes need 134217728 bytes and
    // just 4096 are present.
    cases.push_back({"largest side, data missing", DxtSpec("DXT1", 16384, 16384), 4096});
    {
        DdsHeaderSpec s = plain(4, 4);
        s.Flags |= 0x20000;
        s.MipCount = 4;  // a 4 x 4 chain has 3 levels
        cases.push_back({"too many mips", s, 4096});
        s.MipCount = 0xFFFFFFFF;
        cases.push_back({"absurd mip count", s, 4096});
    }
    {
        DdsHeaderSpec s = plain(4, 4);
        s.Caps2 = 0x200000;
        s.Depth = 0;
        cases.push_back({"volume of depth 0", s, 4096});
        s.Depth = 0x7FFFFFFF;
        cases.push_back({"volume of absurd depth", s, 4096});
        // A usable depth again, so that the clash between the cube and volume bits is what gets
        // refused.
        s.Depth = 2;
        s.Caps2 |= 0x200 | 0xFC00;
        cases.push_back({"cube and volume", s, 4096});
    }
    {
        DdsHeaderSpec s = plain(4, 4);
        // The cube bit with two of the six face bits.
        s.Caps2 = 0x200 | 0x400 | 0x800;
        cases.push_back({"cube missing faces", s, 4096});
        s = plain(4, 2);
        s.Caps2 = 0x200 | 0xFC00;
        cases.push_back({"cube not square", s, 4096});
    }
    {
        DdsHeaderSpec s = plain(2, 2);
        s.HeaderSize = 100;
        cases.push_back({"bad header size", s, 64});
        s = plain(2, 2);
        s.PfFlags = 0x4;
        s.FourCC = Code4("ATI2");
        cases.push_back({"unknown four-character code", s, 64});
        s.FourCC = 113;  // 16-bit float RGBA
        cases.push_back({"float format", s, 64});
        s = plain(2, 2);
        s.Bits = 12;
        cases.push_back({"odd bit count", s, 64});
        s = plain(2, 2);
        // The masks still describe 32-bit pixels, so some of their bits lie outside a 16-bit one.
        s.Bits = 16;
        cases.push_back({"masks wider than the pixel", s, 64});
        s = plain(2, 2);
        s.PfFlags = 0;
        cases.push_back({"no channels", s, 64});
        // The colour flag is back, but with every mask at zero there is still no channel to read.
        s.PfFlags = 0x40;
        for (uint32_t& m : s.Masks) m = 0;
        cases.push_back({"all masks zero", s, 64});
        s = plain(2, 2);
        // The colour flag and masks would be readable by themselves; the added bit is what must
        // cause the refusal.
        s.PfFlags = 0x80000 | 0x40;
        cases.push_back({"bump map", s, 64});
    }
    {
        // Real data, but the decoded picture would be above the byte limit.
        DdsHeaderSpec s = plain(16384, 4097);
        s.PfFlags = 0x20000;
        s.Bits = 8;
        s.Masks[0] = 0xFF;
        s.Masks[1] = s.Masks[2] = s.Masks[3] = 0;
        // At one byte per pixel the file carries all of its 67125248 bytes, so nothing is missing.
        // Decoding takes four bytes per pixel, 268500992 in total, and that is what must be
        // refused.
        cases.push_back({"above the byte limit", s, size_t(16384) * 4097});
    }

    for (const Case& c : cases) {
        // A new capture for each case, so a line logged for an earlier one cannot satisfy the
        // check on the file name.
        LogCapture log;
        const std::string file = MakeDds(c.Spec, std::vector<uint8_t>(c.PixelBytes, 0x11));
        TImage image;
        EXPECT_FALSE(Read(file, image, true, "Data/Textures/liar.dds")) << c.What;
        EXPECT_TRUE(image.Data.empty()) << c.What;
        const std::string text = log.Text();
        EXPECT_NE(text.find("Data/Textures/liar.dds"), std::string::npos) << c.What << ": " << text;
    }

    TImage image;
    // Shorter than a DDS header and without the "DDS " magic at its start.
    const std::string notAnImage = "This is a text file, not a texture.\n";
    EXPECT_FALSE(Read(notAnImage, image));
    // No data, no size and no name: the read must still return false, although there is no file
    // name to log.
    EXPECT_FALSE(ReadDds(nullptr, 0, nullptr, image, false));
}

}  // namespace
