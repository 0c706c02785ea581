// tavik-editor as its own process: the command line and an off-screen picture of the demo scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>

#include "ToolRun.h"
#include "image/Image.h"
#include "image/ImageFile.h"

namespace fs = std::filesystem;

namespace {

// Starts the editor binary, whose path comes from a build-time macro, and judges it by exit
// status, printed text and the picture it writes. Each argument list begins with the program path,
// and RunTool hands back the status with both output streams. Nothing is shared with the child
// process but the file system, so the picture is passed through a temporary file.
const std::string kEditor = TAVIK_EDITOR_PROGRAM;

TEST(EditorProgram, CommandLineAnswersAsEveryToolDoes) {
    TToolRun help = RunTool({kEditor, "--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("Usage: tavik-editor"), std::string::npos);
    struct Case {
        std::vector<std::string> Args;
        const char* Named;
    };
    // In order: an unknown option, a count of zero, a size without a height, an option without its
    // value, and a second scene file. Each must exit with 2 and name the culprit on the error
    // stream.
    const Case bad[] = {
        {{"--bogus"}, "--bogus"},
        {{"--frames", "0"}, "--frames"},
        {{"--size", "10"}, "--size"},
        {{"--load"}, "--load"},
        {{"a.xml", "b.xml"}, "b.xml"},
    };
    for (const Case& c : bad) {
        std::vector<std::string> args = {kEditor};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        TToolRun run = RunTool(args);
        EXPECT_EQ(run.Status, 2) << c.Named;
        EXPECT_NE(run.Err.find(c.Named), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find("Usage"), std::string::npos) << c.Named;
    }
}

TEST(EditorProgram, ScreenshotDrawsTheDemoSceneWithTheEditorsPanels) {
    // The process id in the name keeps test runs at the same time from sharing a file.
    const fs::path out = fs::temp_directory_path() / ("tavik_editor_shot_" + std::to_string(::getpid()) + ".png");
    TToolRun run = RunTool({kEditor, "--data", "Data", "--screenshot", out.string(), "--frames", "2", "--size",
                            "320x240", "Data/Scenes/Demo.xml"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    TImage image;
    ASSERT_TRUE(LoadImageFile(out.string().c_str(), image));
    EXPECT_EQ(image.Width, 320u);
    EXPECT_EQ(image.Height, 240u);
    // The clear colour, the grid, the scene and the panels: many colours, not a blank frame.
    std::set<uint32_t> colours;
    const uint8_t* p = image.LevelData(0, 0);
    // Every seventh pixel is enough, about 11,000 of 76,800. As 7 does not divide the width of
    // 320, the sampled columns shift from row to row.
    for (size_t i = 0; i < size_t(320) * 240; i += 7)
        colours.insert(uint32_t(p[i * 4]) << 16 | uint32_t(p[i * 4 + 1]) << 8 | p[i * 4 + 2]);
    EXPECT_GT(colours.size(), 20u);
    // The picture must go before the second run, whose check is that this same path stays absent.
    fs::remove(out);
    TToolRun missing = RunTool({kEditor, "--data", "/nonexistent/Data", "--screenshot", out.string()});
    EXPECT_NE(missing.Status, 0);
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
