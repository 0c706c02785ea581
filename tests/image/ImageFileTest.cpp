#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ImageTestUtil.h"
#include "image/ImageFile.h"

namespace {

std::string ReadFixture(const char* relative) {
    std::ifstream in(std::string(TAVIK_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using Rgba = std::array<int, 4>;

Rgba PixelAt(const TImage& image, size_t index) {
    const uint8_t* p = image.Data.data() + index * 4;
    return {p[0], p[1], p[2], p[3]};
}

bool Near(const Rgba& a, const Rgba& b, int tolerance) {
    for (int i = 0; i < 4; ++i)
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
}

// 8 x 8: the top half red, the bottom half blue, alpha 200 (opaque where a format has none).
TImage TopRedBottomBlue() {
    TImage image;
    image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, 8, 8, 1, 1);
    for (size_t i = 0; i < 64; ++i) {
        uint8_t* p = image.Data.data() + i * 4;
        const bool top = i < 32;
        p[0] = top ? 255 : 0;
        p[2] = top ? 0 : 255;
        p[3] = 200;
    }
    return image;
}

TEST(ImageFile, SavedFilesLoadBackWithRowZeroAtTheTop) {
    struct Case {
        const char* Name;
        int Tolerance;
        bool KeepsAlpha;
    };
    const Case cases[] = {{"pic.png", 0, true}, {"pic.TGA", 0, true}, {"pic.bmp", 0, true}, {"pic.jpg", 12, false},
                          {"pic.dds", 0, true}};
    TempDir dir;
    const TImage image = TopRedBottomBlue();
    for (const Case& c : cases) {
        const std::string path = dir.Path(c.Name);
        ASSERT_TRUE(SaveImageFile(path.c_str(), image)) << c.Name;
        TImage back;
        ASSERT_TRUE(LoadImageFile(path.c_str(), back)) << c.Name;
        ASSERT_EQ(back.Width, 8u) << c.Name;
        ASSERT_EQ(back.Height, 8u) << c.Name;
        const int alpha = c.KeepsAlpha ? 200 : 255;
        EXPECT_TRUE(Near(PixelAt(back, 9), {255, 0, 0, alpha}, c.Tolerance)) << c.Name;
        EXPECT_TRUE(Near(PixelAt(back, 54), {0, 0, 255, alpha}, c.Tolerance)) << c.Name;
        if (c.Tolerance == 0) {
            EXPECT_EQ(back.Data, image.Data) << c.Name;
        }
    }
}

// Files written by other programs store rows bottom up: the loader must still put the top first.
TEST(ImageFile, BottomUpFilesAreTurnedTopFirst) {
    // TGA, uncompressed true colour, 1 x 2, origin at the bottom left: the first row stored is the bottom.
    std::string tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 24, 0};
    tga += std::string{'\xFF', 0, 0};  // bottom: blue (B, G, R)
    tga += std::string{0, 0, '\xFF'};  // top: red
    // BMP, 1 x 2, 24 bits, positive height (bottom up), rows padded to 4 bytes.
    std::string bmp = "BM";
    Put32(bmp, 14 + 40 + 8);
    Put32(bmp, 0);
    Put32(bmp, 14 + 40);
    Put32(bmp, 40);
    Put32(bmp, 1);
    Put32(bmp, 2);
    bmp += std::string{1, 0, 24, 0};
    for (int i = 0; i < 6; ++i) Put32(bmp, 0);
    bmp += std::string{'\xFF', 0, 0, 0};  // bottom: blue
    bmp += std::string{0, 0, '\xFF', 0};  // top: red
    for (const std::string* file : {&tga, &bmp}) {
        TImage image;
        ASSERT_TRUE(LoadImageFromMemory(file->data(), file->size(), "bottom-up", image));
        ASSERT_EQ(image.Height, 2u);
        EXPECT_EQ(PixelAt(image, 0), (Rgba{255, 0, 0, 255}));
        EXPECT_EQ(PixelAt(image, 1), (Rgba{0, 0, 255, 255}));
    }
}

TEST(ImageFile, ACubeSavedAsDdsLoadsBackAsACube) {
    TImage cube;
    ASSERT_TRUE(cube.Allocate(ImageKind::Cube, PixelFormat::RGBA8, 16, 16, 1, 5));
    for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t level = 0; level < 5; ++level)
            for (size_t i = 0; i < cube.LevelSize(level); ++i)
                cube.LevelData(face, level)[i] = static_cast<uint8_t>(face * 40 + level * 7 + i);
    TempDir dir;
    const std::string path = dir.Path("Data/Textures/cubemap.dds");
    std::filesystem::create_directories(dir.Path("Data/Textures"));
    ASSERT_TRUE(SaveImageFile(path.c_str(), cube));
    TImage back;
    ASSERT_TRUE(LoadImageFile(path.c_str(), back, true));
    EXPECT_EQ(back.Kind, ImageKind::Cube);
    EXPECT_EQ(back.Levels, 5u);
    EXPECT_EQ(back.Data, cube.Data);
}

// A PNG header alone: signature and IHDR of the given size (checksums are not verified).
std::string PngHeader(uint32_t width, uint32_t height) {
    std::string png = "\x89PNG\r\n\x1A\n";
    auto be32 = [&png](uint32_t v) {
        for (int i = 3; i >= 0; --i) png.push_back(static_cast<char>(v >> (8 * i)));
    };
    be32(13);
    png += "IHDR";
    be32(width);
    be32(height);
    png += std::string{8, 6, 0, 0, 0};
    be32(0);
    return png;
}

TEST(ImageFile, BadFilesFailWithALogLineNamingThem) {
    struct Case {
        const char* What;
        std::string Bytes;
    };
    const std::string png = [] {
        std::vector<uint8_t> bytes;
        EncodeImage(TopRedBottomBlue(), ImageFileType::Png, bytes);
        return std::string(bytes.begin(), bytes.end());
    }();
    // A JPEG of ours whose first code table claims 16 x 32 codes: the decoder must not build it
    // (it has room for 256).
    const std::string jpegTooManyCodes = [] {
        std::vector<uint8_t> bytes;
        EncodeImage(TopRedBottomBlue(), ImageFileType::Jpg, bytes);
        std::string jpg(bytes.begin(), bytes.end());
        size_t dht = jpg.find("\xFF\xC4");
        if (dht != std::string::npos && dht + 21 <= jpg.size())
            for (size_t i = 0; i < 16; ++i) jpg[dht + 5 + i] = 32;
        return jpg;
    }();
    const std::string fuzzerJpeg = ReadFixture("tests/image/data/jpeg-huffman-overflow.jpg");
    // A JPEG of ours whose scan decodes its first component with code tables 3, which no DHT
    // segment defines: the decoder would read symbols through uncleared memory.
    const std::string jpegUndefinedTable = [] {
        std::vector<uint8_t> bytes;
        EncodeImage(TopRedBottomBlue(), ImageFileType::Jpg, bytes);
        std::string jpg(bytes.begin(), bytes.end());
        size_t sos = jpg.find("\xFF\xDA");
        if (sos != std::string::npos && sos + 7 <= jpg.size()) jpg[sos + 6] = 0x33;
        return jpg;
    }();
    const std::string fuzzerJpegScan = ReadFixture("tests/image/data/jpeg-scan-names-undefined-table.jpg");
    // Files of ours whose headers then claim 4096 x 4096 pixels that their bytes cannot hold.
    auto claimingMore = [](ImageFileType type, size_t widthAt, size_t heightAt, size_t fieldBytes) {
        std::vector<uint8_t> bytes;
        EncodeImage(TopRedBottomBlue(), type, bytes);
        for (size_t at : {widthAt, heightAt})
            for (size_t i = 0; i < fieldBytes; ++i) bytes[at + i] = i == 1 ? 0x10 : 0;  // 4096
        return std::string(bytes.begin(), bytes.end());
    };
    const std::string fuzzerTga = ReadFixture("tests/image/data/tga-8192x2048-in-289-bytes.tga");
    // Refused before the decoder sizes a buffer by the chunk's claim (it took seconds and a
    // gigabyte under the sanitizers), which the log's reason tells apart from a later failure.
    const std::string fuzzerPng = ReadFixture("tests/image/data/png-idat-claims-973mb.png");
    {
        LogCapture log;
        TImage image;
        EXPECT_FALSE(LoadImageFromMemory(fuzzerPng.data(), fuzzerPng.size(), "claim.png", image));
        EXPECT_NE(log.Text().find("PNG chunk runs past the end"), std::string::npos) << log.Text();
    }
    // Refused before decoding: what the decoder makes of such a scan depends on what its memory
    // held, so a later failure would be luck.
    for (const std::string* jpg : {&jpegUndefinedTable, &fuzzerJpegScan}) {
        LogCapture log;
        TImage image;
        EXPECT_FALSE(LoadImageFromMemory(jpg->data(), jpg->size(), "scan.jpg", image));
        EXPECT_NE(log.Text().find("code table the file never defines"), std::string::npos) << log.Text();
    }
    const Case cases[] = {
        {"text", "hello, this is not a picture at all\n"},
        {"empty", ""},
        {"one byte", "B"},
        {"PNG header above the side limit", PngHeader(100000, 100000)},
        {"PNG header above the byte limit", PngHeader(16384, 16384)},
        {"PNG header only", PngHeader(8, 8)},
        {"PNG cut in half", png.substr(0, png.size() / 2)},
        {"DDS magic only", "DDS "},
        {"JPEG code table of 512 codes", jpegTooManyCodes},
        {"JPEG code table the fuzzer found", fuzzerJpeg},
        {"JPEG scan naming code tables never defined", jpegUndefinedTable},
        {"JPEG scan the fuzzer found", fuzzerJpegScan},
        {"TGA claiming more pixels than it holds", claimingMore(ImageFileType::Tga, 12, 14, 2)},
        {"BMP claiming more pixels than it holds", claimingMore(ImageFileType::Bmp, 18, 22, 4)},
        {"TGA the fuzzer found", fuzzerTga},
        {"PNG data chunk claiming 973 MB in 119 bytes", fuzzerPng},
    };
    ASSERT_NE(jpegTooManyCodes.find("\xFF\xC4"), std::string::npos);
    ASSERT_FALSE(fuzzerJpeg.empty());
    ASSERT_FALSE(fuzzerJpegScan.empty());
    ASSERT_NE(jpegUndefinedTable.find("\xFF\xDA"), std::string::npos);
    ASSERT_FALSE(fuzzerTga.empty());
    ASSERT_FALSE(fuzzerPng.empty());
    for (const Case& c : cases) {
        LogCapture log;
        TImage image;
        EXPECT_FALSE(LoadImageFromMemory(c.Bytes.data(), c.Bytes.size(), "Data/Textures/bad.png", image)) << c.What;
        EXPECT_TRUE(image.Data.empty()) << c.What;
        const std::string text = log.Text();
        EXPECT_NE(text.find("Data/Textures/bad.png"), std::string::npos) << c.What << ": " << text;
    }

    LogCapture log;
    TImage image;
    EXPECT_FALSE(LoadImageFile("/nonexistent/missing.jpg", image));
    EXPECT_FALSE(SaveImageFile("/nonexistent/folder/out.png", TopRedBottomBlue()));
    EXPECT_FALSE(SaveImageFile("out.gif", TopRedBottomBlue()));
    EXPECT_FALSE(SaveImageFile("out.png", TImage()));
    const std::string text = log.Text();
    for (const char* name : {"missing.jpg", "out.png", "out.gif"}) EXPECT_NE(text.find(name), std::string::npos) << name;
}

}  // namespace

// The checks made before the decoder sees a file must never refuse a picture we ship.
TEST(ImageFile, EveryShippedPictureLoads) {
    namespace fs = std::filesystem;
    int seen = 0;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(TAVIK_SOURCE_DIR) / "Data")) {
        const std::string path = e.path().string();
        const ImageFileType type = ImageFileTypeFromName(path.c_str());
        if (!e.is_regular_file() || type == ImageFileType::Unknown) continue;
        TImage image;
        EXPECT_TRUE(LoadImageFile(path.c_str(), image)) << path;
        ++seen;
    }
    EXPECT_GT(seen, 10);
}
