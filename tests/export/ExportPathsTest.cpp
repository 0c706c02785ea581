// The folder guard: the output folder an INI names is emptied by every export, so hostile values
// must be refused before anything is deleted; media paths from scenes must stay in Data.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestFiles.h"
#include "editor/export/ExportPaths.h"

namespace {

// A refusal returns false and gives a reason. The work folder is a scratch one, but the check is
// only asked for its verdict and no export runs.
TEST(ExportGuard, HostileOutputFoldersAreRefused) {
    TempDir dir;
    dir.Write("Data/Scenes/a.xml", "x");
    dir.Write("file.txt", "x");
    // These four names look like plain folders. Only following the links shows that they lead to
    // the root, the work folder itself, Data or a folder inside it.
    std::filesystem::create_directory_symlink("/", dir.Path("root"));
    std::filesystem::create_directory_symlink(dir.Path(), dir.Path("self"));
    std::filesystem::create_directory_symlink(dir.Path("Data"), dir.Path("data_link"));
    std::filesystem::create_directory_symlink(dir.Path("Data/Scenes"), dir.Path("scenes_link"));
    // Covers values that stay at or climb above the work folder, absolute and drive forms, Data in
    // any case or spelling, the links, a plain file and a control character. In the last one the
    // escape ends before the x, which is no hex digit.
    const char* refused[] = {"", ".", "./", "..", "../out", "a/../..", "a/../../b", "/tmp/out", "\\out", "C:\\out",
                             "C:out", "Data", "data", "DATA/", "Data\\Scenes", "./Data/x", "root", "root/tmp", "self",
                             "data_link", "scenes_link", "file.txt", "out\x01x"};
    for (const char* value : refused) {
        std::string folder, why;
        EXPECT_FALSE(CheckOutputFolder(value, dir.Path(), folder, why)) << "\"" << value << "\" taken as " << folder;
        EXPECT_FALSE(why.empty()) << value;
    }
}

TEST(ExportGuard, PlainFoldersAreNormalised) {
    TempDir dir;
    // Empty and single-dot parts drop out, so ./out//a/ becomes out/a. Data is refused only as a
    // whole first part: Database and x/Data are ordinary folders.
    const std::pair<const char*, const char*> taken[] = {
        {"OUT", "OUT"}, {"out\\saver", "out/saver"}, {"./out//a/", "out/a"}, {"Database", "Database"}, {"x/Data", "x/Data"}};
    for (const auto& [value, expected] : taken) {
        std::string folder, why;
        EXPECT_TRUE(CheckOutputFolder(value, dir.Path(), folder, why)) << value << ": " << why;
        EXPECT_EQ(folder, expected);
    }
}

TEST(ExportGuard, MediaPathsStayInsideData) {
    using namespace std::string_literals;
    // Dots are resolved before the first part is compared with Data, so leaving Data and coming
    // back is accepted. The letter case is kept. The paths are std::string because one holds zero
    // bytes, where a C string would end early.
    const std::pair<std::string, const char*> cases[] = {
        {"Data\\Meshes\\Walker.EMD", "Data/Meshes/Walker.EMD"},
        {"Data//Textures//a.jpg", "Data/Textures/a.jpg"},
        {"Data/Meshes/../Textures/./b.tga", "Data/Textures/b.tga"},
        {"data/x.wav", "data/x.wav"},
        {"Data/../Data/x", "Data/x"},
        {"Data/../x", nullptr},
        {"Data/../../etc/passwd", nullptr},
        {"../Data/x", nullptr},
        {"/Data/x", nullptr},
        {"C:\\Data\\x", nullptr},
        {"Textures/a.jpg", nullptr},
        {"Data", nullptr},
        {"", nullptr},
        // A control character in a part: the first part below reads as "Data" to anything
        // taking the C string, so the path would be neither refused nor what it claims.
        {"Data\0\0\xf3map/screen.bmp"s, nullptr},
        {"Data/Bit\tmap/x.bmp", nullptr},
        {"Data/x\x7f.bmp", nullptr},
    };
    for (const auto& [path, expected] : cases) {
        std::string out;
        EXPECT_EQ(NormaliseMediaPath(path, out), expected != nullptr) << path;
        // A refused path must leave the result empty, so a caller cannot go on with half of one.
        EXPECT_EQ(out, expected ? expected : "") << path;
    }
}

TEST(ExportGuard, EditorMediaIsACaseInsensitivePrefixOfTheNormalisedPath) {
    // Whole parts are compared, and only the one right after Data: GUIs and EditorStuff merely
    // begin alike, and a GUI or Editor further down does not count.
    const std::pair<const char*, bool> cases[] = {
        {"Data\\GUI\\Font.tga", true},         {"Data//gui//skin.tga", true}, {"DATA/Editor/Meshes/Lamp.EMD", true},
        {"Data/Textures/../GUI/x.tga", true},  {"Data/GUIs/x.tga", false},    {"Data/Textures/GUI/x.tga", false},
        {"Data/EditorStuff.tga", false},       {"Data/Meshes/Editor.EMD", false},
    };
    for (const auto& [path, excluded] : cases) {
        std::string normalised;
        // The check expects a normalised path. Data/Textures/../GUI/x.tga shows its GUI prefix
        // only once the dots are resolved.
        ASSERT_TRUE(NormaliseMediaPath(path, normalised)) << path;
        EXPECT_EQ(IsEditorOnlyMedia(normalised), excluded) << path;
    }
}

}  // namespace
