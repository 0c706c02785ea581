// tavik-view as its own process, drawing off-screen: an imported model framed the right way up,
// an EMD with its graph, the demo scene played from its Data folder, the test card, and the
// invocations it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "ToolRun.h"
#include "image/Image.h"
#include "image/ImageFile.h"

namespace {

// A cone in OBJ: a wide square base at y = 0 and the tip at y = 3, so up and down can be told
// apart in a picture.
const char* kCone = R"(o Cone
v -1 0 -1
v 1 0 -1
v 1 0 1
v -1 0 1
v 0 3 0
f 1 2 3
f 1 3 4
f 1 5 2
f 2 5 3
f 3 5 4
f 4 5 1
)";

// The model's pixels (not the background) per row, and its rows from first to last.
struct TCoverage {
    std::vector<int> Rows;
    int First = -1, Last = -1;
};

TCoverage Coverage(const TImage& image) {
    TCoverage c;
    c.Rows.assign(image.Height, 0);
    const uint8_t background[3] = {0x30, 0x34, 0x3C};
    for (uint32_t y = 0; y < image.Height; ++y)
        for (uint32_t x = 0; x < image.Width; ++x) {
            const uint8_t* p = image.LevelData(0, 0) + (size_t(y) * image.Width + x) * 4;
            if (std::abs(p[0] - background[0]) + std::abs(p[1] - background[1]) + std::abs(p[2] - background[2]) > 12)
                ++c.Rows[y];
        }
    for (int y = 0; y < int(image.Height); ++y)
        if (c.Rows[size_t(y)]) {
            if (c.First < 0) c.First = y;
            c.Last = y;
        }
    return c;
}

class ViewTool : public ::testing::Test {
protected:
    TToolRun View(std::vector<std::string> args) {
        args.insert(args.begin(), TAVIK_VIEW_PROGRAM);
        return RunTool(args);
    }
    TImage Picture(const std::string& path) {
        TImage image;
        EXPECT_TRUE(LoadImageFile(path.c_str(), image)) << path;
        return image;
    }
    TempDir Dir;
};

TEST_F(ViewTool, AnImportedModelStandsUpAndFillsTheFrame) {
    const std::string model = Dir.Write("cone.obj", kCone), out = Dir.Path("cone.png");
    TToolRun run = View({model, "--out", out, "--size", "120x160"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    TImage image = Picture(out);
    ASSERT_EQ(image.Width, 120u);
    ASSERT_EQ(image.Height, 160u);
    TCoverage c = Coverage(image);
    ASSERT_GE(c.First, 0) << "nothing drawn";
    // Framed to its box: most of the height, nothing cut at the edges.
    EXPECT_GT(c.Last - c.First, int(image.Height) * 6 / 10);
    EXPECT_GT(c.First, 0);
    EXPECT_LT(c.Last, int(image.Height) - 1);
    // The tip is up: the rows near the top of the model are narrower than those near its base.
    const int span = c.Last - c.First;
    EXPECT_LT(c.Rows[size_t(c.First + span / 8)] * 2, c.Rows[size_t(c.Last - span / 8)])
        << "top " << c.Rows[size_t(c.First + span / 8)] << ", bottom " << c.Rows[size_t(c.Last - span / 8)];
    // Lit: the faces show more than one shade.
    std::set<uint32_t> shades;
    for (uint32_t i = 0; i < image.Width * image.Height; ++i) {
        const uint8_t* p = image.LevelData(0, 0) + size_t(i) * 4;
        shades.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
    EXPECT_GT(shades.size(), 3u);
}

TEST_F(ViewTool, AnEmdPlaysTheGraphBesideIt) {
    const std::string out = Dir.Path("walker.png");
    TToolRun run = View({"Data/Meshes/Walker.EMD", "--out", out, "--frames", "5", "--size", "96x128"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("key 1: Walk"), std::string::npos) << run.Out;
    TCoverage c = Coverage(Picture(out));
    ASSERT_GE(c.First, 0);
    EXPECT_GT(c.Last - c.First, 128 / 2);
}

TEST_F(ViewTool, TheDemoSceneIsPlayedFromItsDataFolder) {
    const std::string out = Dir.Path("scene.png");
    TToolRun run = View({"Data/Scene.xml", "--out", out, "--frames", "10", "--size", "160x120"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out.find("not in the packed data"), std::string::npos) << run.Out;
    TImage image = Picture(out);
    ASSERT_EQ(image.Width, 160u);
    std::set<uint32_t> colours;
    for (uint32_t i = 0; i < image.Width * image.Height; ++i) {
        const uint8_t* p = image.LevelData(0, 0) + size_t(i) * 4;
        colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
    // Sky, ground and models, not a cleared screen.
    EXPECT_GT(colours.size(), 100u);
}

TEST_F(ViewTool, TheTestCardStillDraws) {
    const std::string out = Dir.Path("card.png");
    TToolRun run = View({"--out", out});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(Picture(out).Width, 256u);
}

TEST_F(ViewTool, InvocationsItRefuses) {
    Dir.Write("loose/Scene.xml", "<Scene/>");
    Dir.Write("junk.obj", "this is not a model\n");
    struct Case {
        std::vector<std::string> Args;
        int Status;
        const char* Message;
    };
    const Case cases[] = {
        {{"--bogus"}, 2, "unknown argument '--bogus'"},
        {{"--frames", "0"}, 2, "bad frame count"},
        {{"--size", "0x5"}, 2, "bad size"},
        {{"--dump"}, 2, "--dump goes with --gui"},
        {{"--gui", Dir.Path("missing.txt"), "--dump"}, 1, "cannot read"},
        {{"--gui", Dir.Path("junk.obj"), Dir.Path("junk.obj")}, 2, "not '"},
        {{Dir.Path("missing.EMD"), "--out", Dir.Path("x.png")}, 1, "cannot read the model"},
        {{Dir.Path("junk.obj"), "--out", Dir.Path("x.png")}, 1, "cannot import"},
        {{Dir.Path("loose/Scene.xml"), "--out", Dir.Path("x.png")}, 1, "not inside a Data folder"},
    };
    for (const Case& c : cases) {
        TToolRun run = View(c.Args);
        EXPECT_EQ(run.Status, c.Status) << c.Args[0] << "\n" << run.Err;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << c.Args[0] << "\n" << run.Err;
    }
    TToolRun help = View({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("SCENE.xml"), std::string::npos);
}

}  // namespace
