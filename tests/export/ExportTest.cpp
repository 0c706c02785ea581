// Export of a scene as a saver and of its data, on a small Data tree in a scratch folder: what
// the archive holds, what is left out, how the output folder is treated, and that every failure
// is named with nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "editor/export/ExportPaths.h"
#include "editor/export/SaverExport.h"
#include "packed/PackedArchive.h"
#include "packed/PackedData.h"

namespace fs = std::filesystem;

namespace {

// Opened in binary so that bytes compare exactly. A file that cannot be opened reads as an empty
// string, not as an error.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fifteen names, which the member count further down relies on.
const char* kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "M", "P", "dot", "ddot"};

// SetUp lays out everything a default export needs, so each test can spoil one thing and know that
// the failure comes from it.
class Export : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.Write("Data/cfg/settings.txt", "[Saver]\nGamma=1\n");
        Dir.Write("Data/cfg/text.txt", "texts");  // the settings' default spells it "Text.txt"
        // Small files hold their own name as content, which tells them apart when read back.
        for (const char* b : {"screen_settings", "Logo", "Preview"}) Dir.Write(std::string("Data/Bitmap/") + b + ".bmp", b);
        // Written with an upper-case extension while the archive is expected to say .jpg, so the
        // export must find files regardless of case.
        for (const char* d : kDigits) Dir.Write(std::string("Data/Digits/digit_") + d + ".JPG", d);
        // The corners exist under their archive names only, not as the defaults name them.
        Dir.Write("Data/Notification/Loader.jpg", "loader");
        for (const char* c : {"ld", "lu", "rd", "ru"}) Dir.Write(std::string("Data/Notification/loader_") + c + ".tga", c);
        // One repeated byte packs very well, so the archive is certain to come out smaller than
        // its contents.
        Dir.Write("Data/Meshes/m.EMD", std::string(5000, 'm'));
        Dir.Write("Data/Textures/t.jpg", "texture");
        // The settings dialog's skin and font travel with every saver.
        for (const char* g : {"Skin.txt", "gui_skin.tga", "Font.tga", "FontWidth.ini"}) Dir.Write(std::string("Data/GUI/") + g, g);
        Dir.Write("Data/Editor/Meshes/Lamp.EMD", "lamp");
        Program = Dir.Write("saver-program", std::string(3000, 'p'));
        Source.SceneName = "Small.xml";
        Source.SceneText = "<Scene></Scene>\n";
        // Five entries for two files to pack: the mesh appears twice in different spellings, and
        // the GUI font and the editor's lamp are to be left out.
        Source.Media = {"Data\\Meshes\\m.EMD", "Data//Textures//t.jpg", "Data/GUI/Font.tga", "data\\editor\\Meshes\\Lamp.EMD",
                        "Data/Textures/../Meshes/m.EMD"};
        Options.WorkDir = Dir.Path();
        Options.SaverProgram = Program;
    }

    // Members of the written saver's archive, in order, with their bytes.
    std::vector<std::pair<std::string, std::string>> Members(const std::string& saver) {
        std::vector<uint8_t> image;
        EXPECT_TRUE(ReadPackedImageFile(saver.c_str(), kPackedDataId, image, false));
        PackedArchive archive = MakePackedArchive(image.data(), image.size());
        std::vector<std::pair<std::string, std::string>> out;
        VisitPackedMembers(archive, [&](size_t, const PackedFileEntry& e, const std::vector<uint8_t>& data, bool ok) {
            EXPECT_TRUE(ok) << e.name;
            // Built from pointer and length, so a stray zero byte in a name would show up in the
            // comparison.
            out.emplace_back(std::string(e.name.data(), e.name.size()), std::string(data.begin(), data.end()));
        });
        return out;
    }

    TempDir Dir;
    std::string Program;
    TExportSource Source;
    TExportOptions Options;
    // The same report goes into each export of a test, so an export must replace what the one
    // before left in it.
    TExportReport Report;
};

TEST_F(Export, SettingsWithNoKeysWriteSaverScrIntoOUT) {
    TExportSettings settings;
    // Parsing an empty text yields the default settings, among them the output folder OUT and the
    // name Saver.scr.
    ParseExportSettings("", settings);
    ASSERT_TRUE(ExportScreensaver(settings, Source, Options, Report)) << ::testing::PrintToString(Report.Failures);
    const std::string saver = Dir.Path("OUT/Saver.scr");
    EXPECT_EQ(Report.Output, saver);
    EXPECT_TRUE(fs::exists(Dir.Path("OUT/") + kExportMarkerName));
    EXPECT_EQ(ReadText(Dir.Path("OUT/settings.txt")), "[Saver]\nGamma=1\n");

    auto members = Members(saver);
    // Scene, settings and texts, 3 bitmaps, 4 GUI files, 15 digits, 5 notification pictures and
    // the 2 media files: 32 members.
    ASSERT_EQ(members.size(), 1u + 1 + 1 + 3 + 4 + 15 + 5 + 2);
    EXPECT_EQ(members[0], std::make_pair(std::string("Data\\Scene.xml"), Source.SceneText));
    EXPECT_EQ(members[1].first, "Data\\cfg\\settings.txt");
    // The member takes the spelling from the settings, while its bytes come from the file written
    // as text.txt.
    EXPECT_EQ(members[2], std::make_pair(std::string("Data\\cfg\\Text.txt"), std::string("texts")));
    std::vector<std::string> names;
    for (const auto& m : members) names.push_back(m.first);
    for (const char* expected : {"Data\\Digits\\digit_ddot.jpg", "Data\\Notification\\loader_ru.tga",
                                 "Data\\Bitmap\\Logo.bmp", "Data\\GUI\\Skin.txt", "Data\\GUI\\Font.tga",
                                 "Data\\Meshes\\m.EMD", "Data\\Textures\\t.jpg"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    // Editor and GUI media the scene names never reach the saver (the skin and font above come as
    // the dialog's fixed files, once); the mesh named three ways is packed once.
    EXPECT_EQ(Report.Excluded, (std::vector<std::string>{"Data/GUI/Font.tga", "data/editor/Meshes/Lamp.EMD"}));
    EXPECT_EQ(std::count(names.begin(), names.end(), "Data\\Meshes\\m.EMD"), 1);
    // The program comes first, untouched, and the archive was packed.
    EXPECT_EQ(ReadText(saver).substr(0, 3000), std::string(3000, 'p'));
    EXPECT_LT(Report.ArchiveBytes, Report.UnpackedBytes);
}

TEST_F(Export, ASecondExportStartsFromAnEmptyFolder) {
    TExportSettings settings;
    ASSERT_TRUE(ExportScreensaver(settings, Source, Options, Report));
    // Planted after the first export has marked the folder as its own; that mark is what allows
    // the second one to empty it.
    Dir.Write("OUT/stale/old.txt", "old");
    ASSERT_TRUE(ExportScreensaver(settings, Source, Options, Report)) << ::testing::PrintToString(Report.Failures);
    EXPECT_FALSE(fs::exists(Dir.Path("OUT/stale")));
    EXPECT_TRUE(fs::exists(Dir.Path("OUT/Saver.scr")));
}

TEST_F(Export, AFolderNoExportMarkedIsNeverDeleted) {
    TExportSettings settings;
    ParseExportSettings("[EXPORT]\nOutDirectory=mine\n", settings);
    // The folder is a valid choice but holds no marker, so it has to be taken for the user's own.
    Dir.Write("mine/thesis.txt", "years of work");
    EXPECT_FALSE(ExportScreensaver(settings, Source, Options, Report));
    ASSERT_EQ(Report.Failures.size(), 1u);
    EXPECT_NE(Report.Failures[0].find("not deleted"), std::string::npos) << Report.Failures[0];
    EXPECT_EQ(ReadText(Dir.Path("mine/thesis.txt")), "years of work");
    EXPECT_FALSE(fs::exists(Dir.Path("mine/Saver.scr")));
}

TEST_F(Export, HostileSettingsAreRefusedBeforeAnythingIsTouched) {
    // The first three name a bad folder, the last two a bad file name. Those two fall back to OUT
    // as their folder, which is why its absence is checked at the end.
    for (const char* ini : {"[EXPORT]\nOutDirectory=..\n", "[EXPORT]\nOutDirectory=Data\n", "[EXPORT]\nOutDirectory=.\n",
                            "[EXPORT]\nSaverFileName=../../evil\n", "[EXPORT]\nSaverFileName=a/b\n"}) {
        TExportSettings settings;
        ParseExportSettings(ini, settings);
        EXPECT_FALSE(ExportScreensaver(settings, Source, Options, Report)) << ini;
        EXPECT_FALSE(Report.Failures.empty()) << ini;
    }
    EXPECT_TRUE(fs::exists(Dir.Path("Data/Meshes/m.EMD")));
    EXPECT_FALSE(fs::exists(Dir.Path("OUT")));
}

TEST_F(Export, EveryFailureIsNamedAndNothingIsWritten) {
    TExportSettings settings;
    // A file the settings name must exist: no fallback for it.
    ParseExportSettings("[DIALOG]\nLogo=Data/Bitmap/Missing.bmp\n[DIGITS]\ndigit_5=../../../etc/passwd\n", settings);
    // With the two bad settings above this makes four faults. One run must report them all and not
    // stop at the first.
    Source.Media.push_back("Data/Textures/gone.jpg");
    Source.Media.push_back("Data/../../secret.txt");
    EXPECT_FALSE(ExportScreensaver(settings, Source, Options, Report));
    const std::string all = ::testing::PrintToString(Report.Failures);
    EXPECT_EQ(Report.Failures.size(), 4u) << all;
    for (const char* named : {"Missing.bmp", "etc/passwd", "gone.jpg", "secret.txt"})
        EXPECT_NE(all.find(named), std::string::npos) << named << " in " << all;
    EXPECT_FALSE(fs::exists(Dir.Path("OUT")));

    // A source with no scene at all must be refused by both exports. OUT is the saver's default
    // folder, Out the one for data.
    Source = TExportSource();
    EXPECT_FALSE(ExportScreensaver(TExportSettings(), Source, Options, Report));
    EXPECT_FALSE(ExportData(Source, Options, Report));
    EXPECT_FALSE(fs::exists(Dir.Path("OUT")));
    EXPECT_FALSE(fs::exists(Dir.Path("Out")));
}

TEST_F(Export, DataExportCopiesTheSceneAndItsMedia) {
    // Out holds no marker, yet the data export goes ahead: it copies over single files and does
    // not empty the folder.
    Dir.Write("Out/Data/Textures/t.jpg", "older");
    ASSERT_TRUE(ExportData(Source, Options, Report)) << ::testing::PrintToString(Report.Failures);
    EXPECT_EQ(ReadText(Dir.Path("Out/Data/Scenes/Small.xml")), Source.SceneText);
    EXPECT_EQ(ReadText(Dir.Path("Out/Data/Meshes/m.EMD")), std::string(5000, 'm'));
    EXPECT_EQ(ReadText(Dir.Path("Out/Data/Textures/t.jpg")), "texture");
    EXPECT_FALSE(fs::exists(Dir.Path("Out/Data/GUI")));
    EXPECT_FALSE(fs::exists(Dir.Path("Out/Data/Editor")));
    // The scene, the mesh and the texture; the mesh's second spelling adds nothing.
    EXPECT_EQ(Report.Files, 3u);

    Source.Media.push_back("Data/Textures/gone.jpg");
    EXPECT_FALSE(ExportData(Source, Options, Report));
    // Exactly one, although the same report has just been through a successful export.
    EXPECT_EQ(Report.Failures.size(), 1u);
}

}  // namespace
