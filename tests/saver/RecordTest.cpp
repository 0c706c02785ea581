// The packed saver recording frames off-screen: a small logic scene with two fixed cameras under
// the director, the clock drawn from the packed digit textures over the clear colour, and the
// same run without a scene, with broken settings or with no data at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "SaverProcess.h"
#include "TestFiles.h"
#include "image/ImageFile.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;

const char* kScene = R"(<?xml version="1.0" encoding="UTF-8"?>
<Scene>
  <SceneObjects>
    <Node><Name val="Near"/><TreePath val=""/><Type val="StaticCamera"/>
      <Properties><x val="0"/><y val="5"/><z val="-10"/><time val="0.4"/><FOV val="60"/></Properties>
    </Node>
    <Node><Name val="Far"/><TreePath val=""/><Type val="StaticCamera"/>
      <Properties><x val="10"/><y val="5"/><z val="0"/><time val="0.4"/></Properties>
    </Node>
  </SceneObjects>
  <SceneControllers>
    <Node><Name val="Director"/><TreePath val=""/><Type val="SaverController"/><Properties/></Node>
  </SceneControllers>
</Scene>
)";

struct Rgb {
    int R, G, B;
};

class SaverRecording : public ::testing::Test {
protected:
    // Runs the packed saver; the frames land in Dir/rec.
    bool Record(const std::vector<uint8_t>& archive, std::vector<std::string> extra = {}, bool pack = true,
                std::vector<std::string> env = {}) {
        std::string program = Dir.Path("tavik-saver");
        if (pack) {
            if (!PackSaver(archive, program)) return false;
        } else {
            std::filesystem::copy_file(TAVIK_SAVER_PROGRAM, program, std::filesystem::copy_options::overwrite_existing);
        }
        std::vector<std::string> args = {"--record", Dir.Path("rec"), "--frames", "25", "--size",
                                         std::to_string(kWidth) + "x" + std::to_string(kHeight), "--step", "40",
                                         "--clock", "12:34:56"};
        args.insert(args.end(), extra.begin(), extra.end());
        SaverProcess saver;
        env.insert(env.end(), {"XDG_CONFIG_HOME=" + Dir.Path("config"), "DISPLAY=", "WAYLAND_DISPLAY="});
        EXPECT_TRUE(saver.Start(program, args, env, Dir.Path("output.txt")));
        EXPECT_TRUE(saver.Wait(60000)) << "the recording did not end";
        Output = ReadText(Dir.Path("output.txt"));
        return saver.ExitedWith(0);
    }

    TImage Frame(int n) {
        char name[32];
        snprintf(name, sizeof name, "rec/frame_%04d.png", n);
        TImage image;
        EXPECT_TRUE(LoadImageFile(Dir.Path(name).c_str(), image)) << name;
        return image;
    }

    static Rgb At(const TImage& image, float fx, float fy) {
        uint32_t x = uint32_t(fx * float(image.Width)), y = uint32_t(fy * float(image.Height));
        const uint8_t* p = image.LevelData(0, 0) + (size_t(y) * image.Width + x) * 4;
        return {p[0], p[1], p[2]};
    }

    // Counts pixels of a screen rectangle (fractions) that are bright and that are dark.
    static void Count(const TImage& image, float x0, float y0, float x1, float y1, int& bright, int& dark) {
        bright = dark = 0;
        for (uint32_t y = uint32_t(y0 * float(image.Height)); y < uint32_t(y1 * float(image.Height)); ++y)
            for (uint32_t x = uint32_t(x0 * float(image.Width)); x < uint32_t(x1 * float(image.Width)); ++x) {
                const uint8_t* p = image.LevelData(0, 0) + (size_t(y) * image.Width + x) * 4;
                if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++bright;
                if (p[0] < 40 && p[1] < 40 && p[2] < 40) ++dark;
            }
    }

    static bool SameRegion(const TImage& a, const TImage& b, float x0, float x1, float y0, float y1) {
        for (uint32_t y = uint32_t(y0 * float(a.Height)); y < uint32_t(y1 * float(a.Height)); ++y)
            for (uint32_t x = uint32_t(x0 * float(a.Width)); x < uint32_t(x1 * float(a.Width)); ++x)
                for (int c = 0; c < 3; ++c)
                    if (a.LevelData(0, 0)[(size_t(y) * a.Width + x) * 4 + c] != b.LevelData(0, 0)[(size_t(y) * b.Width + x) * 4 + c])
                        return false;
        return true;
    }

    TempDir Dir;
    std::string Output;
};

TEST_F(SaverRecording, CamerasSwitchAndTheClockIsDrawn) {
    ASSERT_TRUE(Record(SaverArchive({{"Data\\Scene.xml", kScene},
                                     {"Data\\cfg\\settings.txt", "[settings]\nDigClock_24H=true\nExitOnMouseMove=true\n"}},
                                    {"Digits"})))
        << Output;
    EXPECT_NE(Output.find("Recorded 25 frames (160x120)"), std::string::npos) << Output;

    // The director plays both cameras, 0.4 s each, one after the other.
    std::vector<std::string> cameras;
    std::istringstream lines(ReadText(Dir.Path("rec/camera.txt")));
    std::string line;
    int frames = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        ++frames;
        std::string name = line.substr(line.rfind(' ') + 1);
        if (cameras.empty() || cameras.back() != name) cameras.push_back(name);
    }
    EXPECT_EQ(frames, 25);
    ASSERT_EQ(cameras.size(), 2u) << ReadText(Dir.Path("rec/camera.txt"));
    EXPECT_TRUE((cameras[0] == "Near" && cameras[1] == "Far") || (cameras[0] == "Far" && cameras[1] == "Near"))
        << cameras[0] << " " << cameras[1];
    // The switch comes when the first camera's 0.4 s are over.
    std::string text = ReadText(Dir.Path("rec/camera.txt"));
    EXPECT_NE(text.find("\n9 0.400 "), std::string::npos);
    size_t frame9 = text.find("\n9 0.400 "), frame10 = text.find("\n10 0.440 ");
    ASSERT_NE(frame10, std::string::npos);
    EXPECT_NE(text.substr(frame9, text.find('\n', frame9 + 1) - frame9).find(cameras[0]), std::string::npos);
    EXPECT_NE(text.substr(frame10, text.find('\n', frame10 + 1) - frame10).find(cameras[1]), std::string::npos);

    TImage first = Frame(0), later = Frame(24);
    ASSERT_EQ(first.Width, uint32_t(kWidth));
    ASSERT_EQ(first.Height, uint32_t(kHeight));
    // Blue where nothing is drawn; the 24-hour clock from x 0.7 at y 0.92 shows white strokes on
    // the glyphs' black, and nothing else is drawn left of it.
    Rgb sky = At(first, 0.3f, 0.5f);
    EXPECT_TRUE(sky.R < 10 && sky.G < 10 && sky.B > 245) << sky.R << "," << sky.G << "," << sky.B;
    int bright = 0, dark = 0;
    Count(first, 0.7f, 0.925f, 0.7f + 8 * 0.037f, 0.96f, bright, dark);
    EXPECT_GT(bright, 10);
    EXPECT_GT(dark, 40);
    Count(first, 0.0f, 0.925f, 0.65f, 0.96f, bright, dark);
    EXPECT_EQ(bright + dark, 0);
    // No frame counter unless asked.
    Count(first, 0.0f, 0.0f, 0.2f, 0.06f, bright, dark);
    EXPECT_EQ(bright + dark, 0);
    // 12:34:56, and a simulated second later 12:34:57: only the last digit moves.
    float advance = 0.037f;
    EXPECT_TRUE(SameRegion(first, later, 0.7f, 0.7f + 5 * advance, 0.92f, 0.965f));
    EXPECT_FALSE(SameRegion(first, later, 0.7f + 7 * advance, 0.7f + 8 * advance, 0.92f, 0.965f));
}

TEST_F(SaverRecording, TwelveHourClockAndCounterOnRequest) {
    ASSERT_TRUE(Record(SaverArchive({{"Data\\Scene.xml", kScene}}, {"Digits"}), {"-fps"})) << Output;
    TImage frame = Frame(24);
    int bright = 0, dark = 0;
    // The counter shows the frames of the first simulated second at the top left.
    Count(frame, 0.01f, 0.01f, 0.01f + 2 * 0.037f, 0.055f, bright, dark);
    EXPECT_GT(bright, 5);
    EXPECT_GT(dark, 10);
    // Without a settings file the 12-hour clock starts two glyphs further left: 12:34:56PM.
    Count(frame, 0.7f - 2 * 0.037f, 0.925f, 0.7f, 0.96f, bright, dark);
    EXPECT_GT(bright, 0);
    EXPECT_GT(dark, 10);
}

TEST_F(SaverRecording, NoSceneBrokenSettingsOrNoDataStillGiveFrames) {
    std::string broken("[settings]\nDigClock_24H=true\n\0\0\0garbage", 36);
    ASSERT_TRUE(Record(SaverArchive({{"Data\\cfg\\settings.txt", broken}}, {"Digits"}))) << Output;
    EXPECT_NE(Output.find("Data\\Scene.xml is not in the packed data"), std::string::npos) << Output;
    TImage frame = Frame(10);
    Rgb sky = At(frame, 0.5f, 0.5f);
    EXPECT_TRUE(sky.R < 10 && sky.B > 245);
    // The broken file was not used: the built-in 12-hour clock is there.
    int bright = 0, dark = 0;
    Count(frame, 0.7f - 2 * 0.037f, 0.925f, 0.7f, 0.96f, bright, dark);
    EXPECT_GT(bright + dark, 10);

    // A program without any data: untextured glyphs on the clear colour.
    std::filesystem::remove_all(Dir.Path("rec"));
    ASSERT_TRUE(Record({}, {}, false)) << Output;
    frame = Frame(0);
    Rgb glyph = At(frame, 0.7f + 0.5f * 0.037f, 0.94f);
    EXPECT_TRUE(glyph.R > 245 && glyph.G > 245 && glyph.B > 245) << glyph.R << "," << glyph.G << "," << glyph.B;
}

TEST_F(SaverRecording, APlainDataFolderPlaysWithoutPacking) {
    Dir.Write("plain/Data/Scene.xml", kScene);
    ASSERT_TRUE(Record({}, {"--data", Dir.Path("plain/Data")}, false)) << Output;
    EXPECT_EQ(Output.find("is not in the packed data"), std::string::npos) << Output;
    EXPECT_TRUE(std::filesystem::exists(Dir.Path("rec/frame_0024.png")));
}

TEST_F(SaverRecording, AFolderThatCannotBeMadeFails) {
    Dir.Write("rec", "a file where the folder should be");
    EXPECT_FALSE(Record(SaverArchive({}, {})));
    EXPECT_NE(Output.find("Cannot make the folder"), std::string::npos) << Output;
}

// A target named .mp4 or .webm is one video: raw frames piped into ffmpeg (here a stand-in that
// keeps what it was given), a clear message when there is no ffmpeg, a failure when it fails.
TEST_F(SaverRecording, AVideoGoesThroughFfmpegOrSaysWhyNot) {
    const std::vector<uint8_t> archive = SaverArchive({{"Data\\Scene.xml", kScene}}, {"Digits"});
    const std::string args = Dir.Path("ffmpeg-args.txt"), frames = Dir.Path("ffmpeg-frames.raw");
    Dir.Write("bin/ffmpeg", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args + "'\ncat > '" + frames + "'\n");
    Dir.Write("broken/ffmpeg", "#!/bin/sh\nexit 1\n");
    Dir.Write("none/.keep", "");
    for (const char* ffmpeg : {"bin/ffmpeg", "broken/ffmpeg"})
        std::filesystem::permissions(Dir.Path(ffmpeg), std::filesystem::perms::owner_all);
    auto path = [&](const char* folder) { return "PATH=" + Dir.Path(folder) + ":/usr/bin:/bin"; };

    struct Case {
        const char* Target;
        const char* Codec;
    };
    for (const Case& c : {Case{"movie.mp4", "libx264"}, Case{"movie.WEBM", "libvpx-vp9"}}) {
        ASSERT_TRUE(Record(archive, {"--record", Dir.Path(c.Target)}, true, {path("bin")})) << Output;
        const std::string given = ReadText(args);
        for (std::string expected : {std::string("rawvideo"), std::string("rgba"), std::string("160x120"),
                                     std::string("\n25\n"), std::string(c.Codec), Dir.Path(c.Target) + "\n"})
            EXPECT_NE(given.find(expected), std::string::npos) << expected << " not in\n" << given;
        EXPECT_EQ(std::filesystem::file_size(frames), size_t(25) * kWidth * kHeight * 4) << c.Target;
        EXPECT_FALSE(std::filesystem::exists(Dir.Path("rec"))) << "frames were written as pictures as well";
    }

    EXPECT_FALSE(Record(archive, {"--record", Dir.Path("movie.mp4")}, true, {path("none")}));
    EXPECT_NE(Output.find("needs ffmpeg on the PATH"), std::string::npos) << Output;
    EXPECT_FALSE(Record(archive, {"--record", Dir.Path("movie.mp4")}, true, {path("broken")}));
    EXPECT_NE(Output.find("ffmpeg"), std::string::npos) << Output;
}

}  // namespace
