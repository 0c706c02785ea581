// `tavik-editor --export INI SCENE` and `--export-data` as their own processes: no window, the
// saver program beside the editor, every failure named on standard error with a non-zero exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestFiles.h"
#include "ToolRun.h"
#include "packed/PackedArchive.h"
#include "packed/PackedData.h"

namespace fs = std::filesystem;

namespace {

// Each test starts the editor as a child process in front of a scratch folder and judges it by its
// exit status, its two output streams and the files it leaves.
class EditorBatchExport : public ::testing::Test {
protected:
    void SetUp() override {
        // A link, not a copy: the editor reads the source tree's own data, so nothing here may
        // write or delete below Data.
        fs::create_directory_symlink(std::string(TAVIK_SOURCE_DIR) + "/Data", Dir.Path("Data"));
        // Our data has only the preview picture of the dialog's three.
        Dir.Write("SaverData/demo.ini",
                  "[EXPORT]\nOutDirectory=build/saver\n[DIALOG]\nscreen_settings=Data/Bitmap/Preview.bmp\n"
                  "Logo=Data/Bitmap/Preview.bmp\n");
    }
    // Puts the program and its data folder in front, so that a test passes only the batch
    // arguments. Output folders are then looked for beside that Data folder.
    TToolRun Editor(std::vector<std::string> args) {
        args.insert(args.begin(), {TAVIK_EDITOR_PROGRAM, "--data", Dir.Path("Data")});
        return RunTool(args);
    }
    TempDir Dir;
};

TEST_F(EditorBatchExport, ExportsTheSceneIntoTheSaverWithoutAWindow) {
    // No display at all: the batch mode must not need one.
    const char* display = getenv("DISPLAY");
    // Copied because the pointer from getenv may not outlive the change to the environment.
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    TToolRun run = Editor({"--export", "demo.ini", "Demo.xml"});
    // Put back before the first ASSERT, which would leave the test early and keep the variable
    // unset for those that follow.
    if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("wrote"), std::string::npos) << run.Out;

    std::vector<uint8_t> image;
    ASSERT_TRUE(ReadPackedImageFile(Dir.Path("build/saver/Saver.scr").c_str(), 455, image, false));
    // The archive is built from a pointer into image, so image has to stay alive and unchanged
    // while it is used.
    PackedArchive archive = MakePackedArchive(image.data(), image.size());
    std::vector<PackedFileEntry> entries;
    ASSERT_GT(ListPackedFiles(archive, entries), 0);
    std::vector<uint8_t> scene, mesh;
    EXPECT_TRUE(ExtractPackedFile(scene, "Data/Scene.xml", archive));
    EXPECT_TRUE(ExtractPackedFile(mesh, "Data/Meshes/Walker.EMD", archive));
    EXPECT_NE(std::string(scene.begin(), scene.end()).find("<"), std::string::npos);
    // rfind from position 0 matches only at the start of the name. Listed names use backslashes,
    // although the lookups above accept forward slashes.
    for (const PackedFileEntry& e : entries) EXPECT_NE(e.name.rfind("Data\\Editor", 0), 0u) << e.name;
    EXPECT_TRUE(fs::exists(Dir.Path("build/saver/settings.txt")));
}

// This mode takes a scene and no INI, and writes below Out.
TEST_F(EditorBatchExport, DataExportCopiesTheSceneAndItsMedia) {
    TToolRun run = Editor({"--export-data", "Demo.xml"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(fs::exists(Dir.Path("Out/Data/Scenes/Demo.xml")));
    EXPECT_TRUE(fs::exists(Dir.Path("Out/Data/Meshes/Walker.EMD")));
    EXPECT_FALSE(fs::exists(Dir.Path("Out/Data/Editor")));
}

// Status 1 is an export that was tried and failed, 2 a command line that cannot be carried out.
// Named is text that standard error must contain, so a failure for another reason does not pass.
TEST_F(EditorBatchExport, EveryFailureIsNamedAndExitsNonZero) {
    Dir.Write("SaverData/missing.ini", "[EXPORT]\nOutDirectory=built\n[DIALOG]\nLogo=Data/Bitmap/None.bmp\n");
    Dir.Write("SaverData/up.ini", "[EXPORT]\nOutDirectory=..\n");
    struct Case {
        std::vector<std::string> Args;
        int Status;
        const char* Named;
    };
    const Case cases[] = {
        {{"--export", "missing.ini", "Demo.xml"}, 1, "None.bmp"},
        {{"--export", "up.ini", "Demo.xml"}, 1, "\"..\" climbs out"},
        {{"--export", "demo.ini", "NoSuchScene.xml"}, 1, "NoSuchScene.xml"},
        {{"--export", "nothing.ini", "Demo.xml"}, 1, "nothing.ini"},
        {{"--export", "demo.ini"}, 2, "needs a scene"},
        {{"--export-data"}, 2, "needs a scene"},
        {{"--export", "demo.ini", "--export-data", "Demo.xml"}, 2, "--export-data"},
    };
    for (const Case& c : cases) {
        TToolRun run = Editor(c.Args);
        EXPECT_EQ(run.Status, c.Status) << c.Named << "\n" << run.Err;
        EXPECT_NE(run.Err.find(c.Named), std::string::npos) << run.Err;
    }
    // Neither the folder missing.ini asks for nor the default OUT may appear, so the checks have
    // to come before any folder is made.
    EXPECT_FALSE(fs::exists(Dir.Path("built")));
    EXPECT_FALSE(fs::exists(Dir.Path("OUT")));
}

}  // namespace
