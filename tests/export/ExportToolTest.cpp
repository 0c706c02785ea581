// tavik-export end to end: the demo scene exported from a work folder into a saver, and that
// saver, run as its own process, recording frames that show the scene drawn from its own data.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestFiles.h"
#include "image/ImageFile.h"
#include "packed/PackedTestSupport.h"
#include "saver/SaverProcess.h"

namespace fs = std::filesystem;

namespace {

// The tool works on a scratch folder whose Data is a link to the source tree, so exports read the
// real demo scene but write only into the scratch folder.
class ExportTool : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory_symlink(std::string(TAVIK_SOURCE_DIR) + "/Data", Dir.Path("Data"));
        // Our data has only the preview picture of the dialog's three.
        Dir.Write("SaverData/demo.ini",
                  "[EXPORT]\nOutDirectory=build/saver\n[DIALOG]\nscreen_settings=Data/Bitmap/Preview.bmp\n"
                  "Logo=Data/Bitmap/Preview.bmp\n");
    }
    // Adds the tool, the work folder and the saver program in front of the arguments and returns
    // the exit status. Pass out to keep the printed text for a failure message.
    int Export(std::vector<std::string> args, std::string* out = nullptr) {
        args.insert(args.begin(), {TAVIK_EXPORT_TOOL, "--work", Dir.Path(), "--saver", TAVIK_SAVER_PROGRAM});
        return packedtest::RunProgram(args, out);
    }
    TempDir Dir;
};

TEST_F(ExportTool, TheExportedSaverDrawsTheSceneFromItsOwnData) {
    std::string out;
    ASSERT_EQ(Export({"Demo.xml", "demo.ini"}, &out), 0) << out;
    EXPECT_NE(out.find("wrote"), std::string::npos) << out;
    const std::string saver = Dir.Path("build/saver/Saver.scr");
    ASSERT_TRUE(fs::exists(saver));

    SaverProcess run;
    // The child gets a settings folder inside the scratch folder, and the display and data
    // variables are set empty, so the caller's own values cannot reach it. Twenty frames are
    // numbered from 0, so the last is 0019.
    ASSERT_TRUE(run.Start(saver, {"--record", Dir.Path("rec"), "--frames", "20", "--size", "160x120", "--step", "100", "-no-clock"},
                          {"XDG_CONFIG_HOME=" + Dir.Path("config"), "DISPLAY=", "WAYLAND_DISPLAY=", "TAVIK_DATA="},
                          Dir.Path("saver.txt")));
    // The log and the frames are read only after the process has ended, or they could be
    // incomplete.
    ASSERT_TRUE(run.Wait(60000));
    const std::string log = ReadText(Dir.Path("saver.txt"));
    EXPECT_TRUE(run.ExitedWith(0)) << log;
    // A file the saver looks for in vain shows up in its log, which an exit status of 0 alone
    // would not reveal.
    EXPECT_EQ(log.find("not in the packed data"), std::string::npos) << log;

    TImage frame;
    ASSERT_TRUE(LoadImageFile(Dir.Path("rec/frame_0019.png").c_str(), frame));
    // The walkers stand out from the clear colour in the middle of the picture.
    const uint8_t* p = frame.LevelData(0, 0);
    // Counts pixels that differ from the corner in any of the first three bytes; the fourth is
    // ignored. More than 40 of 160 x 120 = 19200 must differ, so a few stray ones are not enough.
    int drawn = 0;
    for (uint32_t i = 0; i < frame.Width * frame.Height; ++i)
        if (p[i * 4] != p[0] || p[i * 4 + 1] != p[1] || p[i * 4 + 2] != p[2]) ++drawn;
    EXPECT_GT(drawn, 40) << "only " << drawn << " pixels differ from the clear colour";
}

// Status 1 means the export failed, 2 that the command line was wrong: an unknown option, or a
// scene without its INI.
TEST_F(ExportTool, FailuresExitNonZeroAndDeleteNothing) {
    Dir.Write("SaverData/up.ini", "[EXPORT]\nOutDirectory=..\n");
    EXPECT_EQ(Export({"Demo.xml", "up.ini"}), 1);
    Dir.Write("SaverData/missing.ini", "[DIALOG]\nLogo=Data/Bitmap/None.bmp\n");
    EXPECT_EQ(Export({"Demo.xml", "missing.ini"}), 1);
    // missing.ini names no output folder, so a careless export would have created the default OUT.
    EXPECT_FALSE(fs::exists(Dir.Path("OUT")));
    EXPECT_EQ(Export({"NoSuchScene.xml", "demo.ini"}), 1);
    EXPECT_EQ(Export({"--bogus", "Demo.xml", "demo.ini"}), 2);
    EXPECT_EQ(Export({"Demo.xml"}), 2);
    std::string help;
    EXPECT_EQ(packedtest::RunProgram({TAVIK_EXPORT_TOOL, "--help"}, &help), 0);
    EXPECT_NE(help.find("usage: tavik-export"), std::string::npos);
}

TEST_F(ExportTool, DataExportCopiesTheUsedFiles) {
    // With --data the scene stands alone, without an INI. The sound is checked as well as the
    // mesh, since a scene's media are more than what it draws.
    ASSERT_EQ(Export({"--data", "Demo.xml"}), 0);
    EXPECT_TRUE(fs::exists(Dir.Path("Out/Data/Scenes/Demo.xml")));
    EXPECT_TRUE(fs::exists(Dir.Path("Out/Data/Meshes/Walker.EMD")));
    EXPECT_TRUE(fs::exists(Dir.Path("Out/Data/Sound/Loop.ogg")));
    EXPECT_FALSE(fs::exists(Dir.Path("Out/Data/Editor")));
}

}  // namespace
