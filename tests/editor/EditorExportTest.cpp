// The editor's export buttons on the recording back end, in a work folder of their own: the
// settings window, the scene saved before it is exported, and the outcome on the status line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "TestFiles.h"
#include "app/Engine.h"
#include "editor/C_App.h"
#include "platform/gfx/RecordingDevice.h"
#include "scene/TScene.h"

namespace fs = std::filesystem;

namespace {

// Drives a C_App on a recording back end by posting widget events, then judges it by the status
// text, the widgets and the files on disk. The fixture builds a temporary work folder and makes it
// the current directory before the editor starts, so the relative paths in the tests resolve
// there. An export takes two passes: Click posts the event and lets the panels react, and the next
// Frame does the work. Tests must therefore run a Frame before they look for output or for its
// absence.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class EditorExport : public ::testing::Test {
protected:
    void SetUp() override {
        // The source Data folder seen through links, but with scenes of our own, so that saving
        // and exporting write only here.
        const fs::path source = fs::absolute("Data");
        fs::create_directory(Dir.Path("Data"));
        // The link targets are absolute because source is. A relative target would be resolved
        // from the link's own folder and would not lead back to the source Data.
        for (const auto& e : fs::directory_iterator(source))
            if (e.path().filename() != "Scenes") fs::create_directory_symlink(e.path(), Dir.Path("Data") / e.path().filename());
        fs::create_directory(Dir.Path("Data/Scenes"));
        fs::copy_file(source / "Scenes/Demo.xml", Dir.Path("Data/Scenes/Demo.xml"));
        // The export with up.ini must fail because its output folder is the parent directory. The
        // folder named in b.ini lies inside the work folder, so the cancel test can look for it.
        Dir.Write("SaverData/up.ini", "[EXPORT]\nOutDirectory=..\n");
        Dir.Write("SaverData/b.ini", "[EXPORT]\nOutDirectory=Saver\n");
        Previous = fs::current_path();
        fs::current_path(Dir.Path());
        TCoreOptions o;
        o.Offscreen = true;
        o.Sound = false;
        o.SettingsFile = o.VideoFile = o.LogFile = "";
        o.Width = 320;
        o.Height = 240;
        // App is constructed before the first ASSERT. A failed ASSERT in SetUp skips the test body
        // but still runs TearDown, which dereferences App.
        App = std::make_unique<C_App>(Engine().Scene, Backend, Line);
        ASSERT_TRUE(App->Init(o));
        ASSERT_TRUE(App->CreateDevice());
        ASSERT_TRUE(App->InitApplication());
        App->StartScene();
    }
    void TearDown() override {
        // The scene was handed in from Engine() and is not the fixture's own, so it is emptied
        // here to keep nodes from reaching the next test.
        App->Scene.Clear();
        App.reset();
        // The current directory belongs to the whole process. It is put back before Dir, a member,
        // is destroyed after TearDown.
        fs::current_path(Previous);
    }
    void Click(const char* name) {
        // A failed ASSERT in this helper returns from Click only; the calling test goes on.
        Base_Widget* w = App->Gui.Find(name);
        ASSERT_NE(w, nullptr) << name;
        App->Gui.Notify(w, GUI_EV_LEFT_UP);
        App->ProcessPanels();
    }
    // A frame without a click: the GUI's update forgets the last event first.
    void Frame() {
        App->Gui.Update(0, 0, false);
        App->ProcessPanels();
    }
    std::string StatusText() { return App->Gui.GetText("IDST_Text"); }
    void LoadDemo() {
        std::string error;
        ASSERT_TRUE(App->Commands.LoadScene("Data/Scenes/Demo.xml", error)) << error;
    }

    TempDir Dir;
    fs::path Previous;
    CRecordingBackend Backend;
    TEditorCommandLine Line;
    std::unique_ptr<C_App> App;
};

TEST_F(EditorExport, AnUnsavedNewSceneIsNotExportedAndTheStatusSaysWhy) {
    Click("IDCP_Export");
    EXPECT_FALSE(App->Gui.IsVisible("IDD_Export"));
    EXPECT_NE(StatusText().find("Save the scene"), std::string::npos) << StatusText();
    Click("IDCP_ExportData");
    // A queued export would run on the frame after the click, so this extra frame is what shows
    // that none was queued.
    Frame();
    EXPECT_NE(StatusText().find("Save the scene"), std::string::npos) << StatusText();
    EXPECT_FALSE(fs::exists("Out"));
}

TEST_F(EditorExport, DataExportSavesTheEditedSceneFirstAndReportsOnTheStatusLine) {
    LoadDemo();
    Click("NDP_Button1");  // Model
    ASSERT_TRUE(App->Commands.IsDirty());
    Click("IDCP_ExportData");
    // The export runs a frame later, after the status line has said it started.
    EXPECT_NE(StatusText().find("Exporting"), std::string::npos) << StatusText();
    EXPECT_FALSE(fs::exists("Out"));
    Frame();
    EXPECT_NE(StatusText().find("Exported"), std::string::npos) << StatusText();
    EXPECT_FALSE(App->Commands.IsDirty());
    const std::string exported = ReadAll("Out/Data/Scenes/Demo.xml");
    // ReadAll gives an empty string for a file it cannot open, so this check also keeps the
    // comparison below from passing on two missing files.
    EXPECT_NE(exported.find("Model_"), std::string::npos);
    EXPECT_EQ(exported, ReadAll("Data/Scenes/Demo.xml"));
    EXPECT_TRUE(fs::exists("Out/Data/Meshes/Walker.EMD"));
}

TEST_F(EditorExport, TheSettingsWindowListsSaverDataAndCancelExportsNothing) {
    LoadDemo();
    Click("IDCP_Export");
    ASSERT_TRUE(App->Gui.IsVisible("IDD_Export"));
    ASSERT_EQ(App->Gui.GetItemCount("IDEX_List"), 2);
    // up.ini was written first, so finding b.ini at index 0 shows that the list follows names, not
    // creation order.
    EXPECT_STREQ(App->Gui.GetItemText("IDEX_List", 0), "b.ini");
    EXPECT_STREQ(App->Gui.GetItemText("IDEX_List", 1), "up.ini");
    App->Gui.SetText("IDEX_Name", "b.ini");
    Click("IDEX_Cancel");
    EXPECT_FALSE(App->Gui.IsVisible("IDD_Export"));
    Frame();
    EXPECT_FALSE(fs::exists("Saver"));
}

TEST_F(EditorExport, AFailedExportNamesItsCauseOnTheStatusLineAndWritesNothing) {
    LoadDemo();
    struct Case {
        const char* Ini;
        const char* Named;
    };
    // up.ini exists but its output folder is refused, so the message quotes that value; none.ini
    // was not written by the fixture, so the message names the file itself.
    const Case cases[] = {{"up.ini", "\"..\""}, {"none.ini", "none.ini"}};
    for (const Case& c : cases) {
        Click("IDCP_Export");
        App->Gui.SetText("IDEX_Name", c.Ini);
        Click("IDEX_Ok");
        EXPECT_FALSE(App->Gui.IsVisible("IDD_Export"));
        Frame();
        EXPECT_EQ(StatusText().find("Exported"), std::string::npos) << StatusText();
        EXPECT_NE(StatusText().find(c.Named), std::string::npos) << StatusText();
    }
    // Listing the whole work folder catches output under any name, not just the expected one.
    for (const auto& e : fs::directory_iterator(Dir.Path()))
        EXPECT_TRUE(e.path().filename() == "Data" || e.path().filename() == "SaverData") << e.path();
}

}  // namespace
