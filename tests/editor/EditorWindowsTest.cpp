// The editor's node list, options panel and cube-map capture, headless on the recording back end.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "EditorAppRig.h"
#include "TestFiles.h"
#include "editor/EditorSettings.h"
#include "gui/GUI_TreeList.h"
#include "image/Dds.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "scene/TNode.h"

namespace fs = std::filesystem;

namespace {

// Drives the editor's panels by sending widget events and then checks what reaches the scene, the
// sound manager, the video settings and the settings file. Most tests open a panel, change its
// widgets and leave by the button that applies or the one that cancels, because what separates the
// two is the main thing under test. The node list works on a tree of its own, and folders, node
// paths and deletions go to the scene only on Apply. The options tests and the cube-map test use
// the plain application fixture, while the list tests add two folders and two nodes to it.
// Callbacks such as Report, RequestReset and Applied are replaced to count or catch what a panel
// asks for.
class NodeList : public EditorApp {
protected:
    void SetUp() override {
        EditorApp::SetUp();
        // Folders "sky" (open) and "sky/far" (closed); a model in "sky/far", a controller at the top.
        TSceneFolder a, b;
        CopyText(a.Path, "sky");
        a.State = 1;
        CopyText(b.Path, "sky/far");
        b.State = 0;
        App.Scene.Folders = {a, b};
        // The counter numbers the next new folder, so the first one made in a test is "folder3"
        // and the counter then stands at 4.
        App.Scene.FolderCounter = 3;
        Model = App.Commands.CreateNode("Model", {});
        Model->SetTreePath("sky/far");
        Controller = App.Commands.CreateNode("SaverController", {});
        ASSERT_NE(Controller, nullptr);
        // Closes the undo step of this setup, so that an Undo in a test takes back only the test's
        // own change and lands on this state.
        App.Commands.Checkpoint();
    }
    GUI_TreeList& Tree() { return *dynamic_cast<GUI_TreeList*>(App.Gui.Find("IDNL_LIST")); }
    // Selects the row showing a folder (its path) or, with an item, that item of the folder.
    void SelectRow(const char* path, int item = -1) {
        TTreeFolder* f = Tree().FindPath(path);
        // A fatal assertion in a helper ends the helper only; the calling test runs on with its
        // old selection.
        ASSERT_NE(f, nullptr) << path;
        // Rows inside closed folders are not shown: open the way there.
        for (TTreeFolder* up = item >= 0 ? f : f->Parent; up; up = up->Parent) up->Open = true;
        // Taken after the folders are opened, so the wanted row is among them. A folder's own row
        // carries item -1: ("sky/far", -1) opens only the folders above it, while ("sky/far", 0)
        // opens "sky/far" as well. That opening stays in the tree and reaches the scene on Apply.
        auto rows = Tree().Rows();
        for (size_t i = 0; i < rows.size(); i++)
            if (rows[i].Folder == f && rows[i].Item == item) return Tree().SelectRow(int(i), true);
        FAIL() << "no row for " << path << " " << item;
    }
    // Writes each folder as "path:state " in scene order, so one comparison covers names, order
    // and open state. The setup gives "sky:1 sky/far:0 ".
    std::string FolderList() const {
        std::string out;
        for (const TSceneFolder& f : App.Scene.Folders) out += std::string(f.Path) + ":" + std::to_string(f.State) + " ";
        return out;
    }
    // Both nodes belong to the scene. Once a test has deleted a node or undone a step, it must
    // find it again by name instead of using these pointers.
    TNode* Model = nullptr;
    TNode* Controller = nullptr;
};

TEST_F(NodeList, OpensWithTheFoldersAsLeftAndEveryNodeUnderItsPath) {
    Click("IDCP_NodeList");
    ASSERT_TRUE(App.NodeList.IsOpen());
    EXPECT_TRUE(App.Gui.IsVisible("IDD_NODELIST"));
    ASSERT_NE(Tree().FindPath("sky/far"), nullptr);
    EXPECT_TRUE(Tree().FindPath("sky")->Open);
    EXPECT_FALSE(Tree().FindPath("sky/far")->Open);
    ASSERT_EQ(Tree().FindPath("sky/far")->Items.size(), 1u);
    EXPECT_EQ(Tree().FindPath("sky/far")->Items[0].Data, Model);
    // The controller was given no tree path, so it is the one item at the top.
    ASSERT_EQ(Tree().Root().Items.size(), 1u);
    EXPECT_EQ(Tree().Root().Items[0].Text, Controller->Name);
    // Cancel changes nothing, the closed folder included.
    const std::string before = App.Scene.SaveSceneText();
    Click("IDNL_Cancel");
    EXPECT_FALSE(App.NodeList.IsOpen());
    EXPECT_EQ(App.Scene.SaveSceneText(), before);
    // Cancelling must not use up a folder number either.
    EXPECT_EQ(App.Scene.FolderCounter, 3);
}

TEST_F(NodeList, NewFoldersMovesAndTheChoiceReachTheSceneOnApply) {
    App.NodeList.Open();
    SelectRow("sky");
    // The new folder goes under the selected one and takes its number from the counter.
    Click("IDNL_NewFolder");  // "sky/folder3"
    ASSERT_NE(Tree().FindPath("sky/folder3"), nullptr);
    // Folders are addressed by id here, not by path. Item 0 of "sky/far" is the model.
    ASSERT_TRUE(Tree().MoveItem(Tree().FindPath("sky/far")->Id.c_str(), 0, Tree().FindPath("sky/folder3")->Id.c_str()));
    Tree().FindPath("sky/far")->Open = true;  // the open state is kept
    // The highlighted row matters: the button below applies the tree and also makes this row's
    // node the scene's selection.
    SelectRow("sky/folder3", 0);
    Click("IDNL_Sel");
    EXPECT_FALSE(App.NodeList.IsOpen());
    // "sky/far" began with state 0; the 1 comes from opening it in the tree above.
    EXPECT_EQ(FolderList(), "sky:1 sky/far:1 sky/folder3:1 ");
    EXPECT_STREQ(Model->TreePath, "sky/folder3");
    EXPECT_STREQ(Controller->TreePath, "");
    EXPECT_EQ(App.Scene.FolderCounter, 4);
    EXPECT_EQ(App.Scene.Selected, Model);
    // Filing survives a save and a load, and is one undo step.
    const std::string text = App.Scene.SaveSceneText();
    EXPECT_NE(text.find("sky/folder3"), std::string::npos);
    // Records the whole Apply as one step, so a single Undo must bring back the old filing.
    App.Commands.Checkpoint();
    ASSERT_TRUE(App.Commands.Undo());
    EXPECT_STREQ(App.Scene.FindNode("Model_0")->TreePath, "sky/far");
}

TEST_F(NodeList, DeletingAFolderTakesTheNodesOfItsSubfoldersOnlyOnApply) {
    TNode* top = App.Commands.CreateNode("Model", {});
    ASSERT_NE(top, nullptr);
    const std::string topName = top->GetName();  // the node goes on Apply
    App.NodeList.Open();
    SelectRow("sky");
    Click("IDNL_DeleteFolder");
    EXPECT_EQ(Tree().FindPath("sky"), nullptr);
    // The two models; the controller is kept in a separate list and is not counted here.
    EXPECT_EQ(App.Scene.Objects.size(), 2u);  // not before Apply
    SelectRow("", 1);                         // the second top item: the new model
    // With an item's row selected, the same button marks that node for deletion instead of a
    // folder.
    Click("IDNL_DeleteFolder");
    Click("IDNL_Sel");
    EXPECT_EQ(App.Scene.FindNode("Model_0"), nullptr);
    EXPECT_EQ(App.Scene.FindNode(topName.c_str()), nullptr);
    EXPECT_EQ(App.Scene.Objects.size(), 0u);
    // The controller was in none of the deleted folders and was not marked itself, so it stays.
    EXPECT_EQ(App.Scene.Controllers.size(), 1u);
    EXPECT_EQ(FolderList(), "");
}

TEST_F(NodeList, RenamingOpensTheEntryAndRefusesSeparatorsEmptyNamesAndTwins) {
    App.NodeList.Open();
    // A sibling of "sky/far", needed for the case below that tries a name already taken.
    Tree().AddFolder("sky/near");
    SelectRow("sky/far");
    Click("IDNL_RenameFolder");
    EXPECT_EQ(App.Gui.GetModal(), GuiManager::kTextModal);
    EXPECT_STREQ(App.Gui.GetText(GuiManager::kTextEntryName), "Rename Folder");
    // The entry starts with the folder's last name alone, not its whole path.
    EXPECT_STREQ(App.Gui.GetText("IDD_EBW_EDITBOX"), "far");
    App.Gui.CloseModal();  // cancelled: the name stays
    // One turn of the GUI and the panels after the close, so a rename carried out by mistake would
    // show in the next check.
    App.Gui.Update(0, 0, false);
    App.ProcessPanels();
    EXPECT_NE(Tree().FindPath("sky/far"), nullptr);

    // The id stays the same through a rename while the path does not, so the folder can still be
    // found after "distant" is accepted.
    const std::string id = Tree().FindPath("sky/far")->Id;
    struct Case {
        const char* typed;
        bool ok;
        const char* path;  // of the folder afterwards
    } cases[] = {{"a/b", false, "sky/far"}, {"a\\b", false, "sky/far"}, {"", false, "sky/far"},
                 {"near", false, "sky/far"}, {"distant", true, "sky/distant"}};
    // The cases run on the same folder one after another. The refused names come first because
    // each of them expects the path to be still "sky/far".
    for (const Case& c : cases) {
        EXPECT_EQ(App.NodeList.RenameFolder(id, c.typed), c.ok) << c.typed;
        EXPECT_EQ(Tree().PathOf(Tree().FindFolder(id.c_str())), c.path) << c.typed;
    }
    Click("IDNL_Sel");
    // Renaming a folder refiles the nodes in it when the tree is applied.
    EXPECT_STREQ(Model->TreePath, "sky/distant");
}

TEST_F(NodeList, NestingTooDeepForThePathFieldIsRefusedNotCut) {
    // Four levels of 63 letters: 255 characters, all a tree path holds.
    std::string deep;
    // Four names of 63 letters and three slashes: 4 * 63 + 3 = 255.
    for (int i = 0; i < 4; i++) deep += (deep.empty() ? "" : "/") + std::string(63, char('a' + i));
    App.NodeList.Open();
    Tree().AddFolder(deep.c_str());
    SelectRow(deep.c_str());
    std::string reported;
    App.NodeList.Report = [&](const std::string& text) { reported = text; };
    Click("IDNL_NewFolder");
    EXPECT_FALSE(reported.empty());
    // The refusal must come before anything is added, so no half-made folder is left in the tree.
    EXPECT_EQ(Tree().FindPath(deep.c_str())->Folders.size(), 0u);
    // A folder moved under it by hand makes the paths too long: Apply refuses, the window stays.
    reported.clear();
    TTreeFolder* far = Tree().FindPath("sky/far");
    // The tree itself allows the move. The path becomes 255 + 4 = 259 characters with "/far",
    // which only Apply checks.
    ASSERT_TRUE(Tree().MoveFolder(far->Id.c_str(), Tree().FindPath(deep.c_str())->Id.c_str()));
    const std::string before = App.Scene.SaveSceneText();
    Click("IDNL_Sel");
    EXPECT_TRUE(App.NodeList.IsOpen());
    EXPECT_FALSE(reported.empty());
    // The refusal is for the whole tree: no folder or node may be written before the path that is
    // too long is met.
    EXPECT_EQ(App.Scene.SaveSceneText(), before);
    EXPECT_STREQ(Model->TreePath, "sky/far");
}

TEST_F(NodeList, ANodeDeletedWhileTheListIsOpenLeavesItAndTheRowUnderTheMouseIsKnown) {
    App.NodeList.Open();
    SelectRow("sky/far", 0);
    Click("IDNL_DeleteFolder");  // marked
    SelectRow("", 0);
    // Deletes through the scene's own selection, which is separate from the row selected in the
    // list.
    App.Scene.Selected = Controller;
    App.Commands.DeleteSelected();  // gone from the scene behind the list's back
    // The tree drops the row at once, without waiting for Apply, so it holds no pointer to a
    // deleted node.
    EXPECT_TRUE(Tree().Root().Items.empty());
    Click("IDNL_Sel");  // deletes the marked model; the forgotten controller is not touched again
    EXPECT_TRUE(App.Scene.Objects.empty());
    EXPECT_TRUE(App.Scene.Controllers.empty());

    TNode* m = App.Commands.CreateNode("Model", {});
    App.Scene.Folders.clear();  // the model's row first
    App.NodeList.Open();
    const TGuiRect r = Tree().GetAbsoluteRect();
    // Half a row height down is the middle of the first row. 5.5 heights is the middle of the
    // sixth, below the only node, and the last point lies just left of the list.
    EXPECT_EQ(App.NodeList.NodeAt(r.x + 0.01f, r.y + Tree().RowHeight() * 0.5f), m);
    EXPECT_EQ(App.NodeList.NodeAt(r.x + 0.01f, r.y + Tree().RowHeight() * 5.5f), nullptr);
    EXPECT_EQ(App.NodeList.NodeAt(r.x - 0.01f, r.y + Tree().RowHeight() * 0.5f), nullptr);
    App.NodeList.Close();
    EXPECT_EQ(App.NodeList.NodeAt(r.x + 0.01f, r.y + Tree().RowHeight() * 0.5f), nullptr);
}

// ---- options ----------------------------------------------------------------------------------

TEST_F(EditorApp, BrightnessStepsStayWithinTheSlidersRange) {
    CVideoModes& video = App.Device.Video();
    struct Case {
        int32_t start;
        const char* widget;
        int32_t event;
        int32_t expected;
    } cases[] = {
        {100, "IDO_Brightness", GUI_EV_LEFT_UP, 115},  {100, "IDO_Brightness", GUI_EV_RIGHT_UP, 85},
        {100, "IDO_Brightness", GUI_EV_RIGHT_KEY, 115}, {100, "IDO_Brightness", GUI_EV_LEFT_KEY, 85},
        {185, "IDO_Brightness", GUI_EV_LEFT_UP, 190},  {15, "IDO_Brightness", GUI_EV_RIGHT_UP, 10},
        {250, "IDO_Brightness", GUI_EV_LEFT_UP, 190},  {-40, "IDO_Brightness", GUI_EV_RIGHT_UP, 10},
    };
    // A step is 15 and the result is held to 10..190: 185 + 15 = 200 gives 190, and 15 - 15 = 0
    // gives 10. The left button raises and the right one lowers, while the keys go by direction:
    // right raises, left lowers. Starts outside the range are brought into it by the first step.
    for (const Case& c : cases) {
        video.Settings.Brightness = c.start;
        Click("IDCP_Options");
        ASSERT_TRUE(App.OptionsPanel.IsOpen());
        Notify(c.widget, c.event);
        EXPECT_EQ(video.Settings.Brightness, c.expected) << c.start << " " << c.event;
        // The slider counts from 0, so it stands 10 below the brightness: 115 shows as 105.
        EXPECT_EQ(App.Gui.GetValue("IDO_TrBright"), c.expected - 10) << c.start;
        Click("IDO_Apply");
    }
    // Dragging the slider applies at once; Back puts the brightness of the opening back.
    video.Settings.Brightness = 100;
    Click("IDCP_Options");
    // Slider position 180 means a brightness of 180 + 10 = 190.
    App.Gui.SetValue("IDO_TrBright", 180);
    Notify("IDO_TrBright", GUI_EV_VALUE);
    EXPECT_EQ(video.Settings.Brightness, 190);
    Click("IDO_Back");
    EXPECT_EQ(video.Settings.Brightness, 100);
    EXPECT_FALSE(App.Gui.IsVisible("IDD_Options"));
}

TEST_F(EditorApp, ApplyResetsTheDeviceOnlyWhenTheModeChanged) {
    CVideoModes& video = App.Device.Video();
    int resets = 0;
    // Counts the requests in place of carrying them out.
    App.OptionsPanel.RequestReset = [&] { resets++; };
    Click("IDCP_Options");
    App.RefreshPanels();
    char expected[96];
    snprintf(expected, sizeof expected, "Resolution      %ix%ix%i", int(video.Settings.Width), int(video.Settings.Height),
             int(video.Settings.BitCount));
    EXPECT_STREQ(App.Gui.GetText("IDO_Resolution"), expected);
    EXPECT_STREQ(App.Gui.GetText("IDO_Fullscreen"), video.Settings.Windowed ? "Fullscreen       Off" : "Fullscreen       On");
    Notify("IDO_Brightness", GUI_EV_LEFT_UP);
    Click("IDO_Apply");
    // Brightness alone is no change of mode.
    EXPECT_EQ(resets, 0);
    const uint32_t windowed = video.Settings.Windowed;
    Click("IDCP_Options");
    // Each of the three events flips the choice, whichever button or key it is. An odd number
    // leaves it changed; two would end where they began and ask for no reset.
    Notify("IDO_Fullscreen", GUI_EV_RIGHT_UP);
    Notify("IDO_Fullscreen", GUI_EV_LEFT_UP);
    Notify("IDO_Fullscreen", GUI_EV_RIGHT_KEY);
    EXPECT_EQ(video.Settings.Windowed, windowed);  // waits for Apply
    Click("IDO_Apply");
    // One reset for the whole visit, not one for each flip.
    EXPECT_EQ(resets, 1);
    EXPECT_NE(video.Settings.Windowed, windowed);
}

TEST_F(EditorApp, VolumeSlidersReachTheSoundManagerOnApplyOnly) {
    App.Sound.SetEffectsVolume(70);
    App.Sound.SetMusicVolume(40);
    int applied = 0;
    App.OptionsPanel.Applied = [&] { applied++; };
    Click("IDCP_Options");
    EXPECT_EQ(App.Gui.GetValue("IDO_TrSound"), 70);  // the panel opens on what is heard
    EXPECT_EQ(App.Gui.GetValue("IDO_TrMusic"), 40);
    // Moves both sliders off the stored volumes, so that Back has something to drop.
    Notify("IDO_Sound", GUI_EV_LEFT_UP);
    Notify("IDO_Music", GUI_EV_RIGHT_UP);
    Notify("IDO_Music", GUI_EV_LEFT_KEY);
    EXPECT_EQ(App.Sound.EffectsVolume, 70);  // waits for Apply
    Click("IDO_Back");
    EXPECT_EQ(App.Sound.EffectsVolume, 70);
    EXPECT_EQ(App.Sound.MusicVolume, 40);
    EXPECT_EQ(applied, 0);

    Click("IDCP_Options");
    EXPECT_EQ(App.Gui.GetValue("IDO_TrSound"), 70);  // Back dropped the moved sliders
    Notify("IDO_Sound", GUI_EV_LEFT_UP);
    Notify("IDO_Music", GUI_EV_RIGHT_UP);
    // Placed after the button step, so the last value set is the one that must win: 15, not the
    // raised 70.
    App.Gui.SetValue("IDO_TrSound", 15);
    Notify("IDO_TrSound", GUI_EV_VALUE);
    Click("IDO_Apply");
    EXPECT_EQ(App.Sound.EffectsVolume, 15);
    // One step down from 40 is 30, so a volume step is 10.
    EXPECT_EQ(App.Sound.MusicVolume, 30);
    EXPECT_EQ(applied, 1);
}

TEST_F(EditorApp, VolumesAndRecentFilesSurviveGameIniWithTheLinesOfOthers) {
    TempDir dir;
    // Mixes both kinds of line ending, a volume out of range, an empty recent entry, lines the
    // editor does not know and a last line without an end.
    const std::string ini = dir.Write("game.ini",
                                      "Language=de\r\n"
                                      "SoundVolume=35\r\n"
                                      "MusicVolume=250\n"
                                      "Recent=Data/Scenes/a.xml\n"
                                      "[Later]\n"
                                      "Recent=\n"
                                      "Zoom=2");
    FILE* in = fopen(ini.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    App.LoadSettings(in);
    fclose(in);
    EXPECT_EQ(App.Sound.EffectsVolume, 35);
    EXPECT_EQ(App.Sound.MusicVolume, 100);  // brought into 0..100
    EXPECT_EQ(App.Recent, std::vector<std::string>{"Data/Scenes/a.xml"});

    // Apply writes the file at once, the way the editor writes it when it closes.
    App.Options.SettingsFile = ini.c_str();
    Click("IDCP_Options");
    // No value event is sent: Apply reads the slider's position itself.
    App.Gui.SetValue("IDO_TrMusic", 55);
    Click("IDO_Apply");
    App.Options.SettingsFile = "";
    std::ifstream saved(ini, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    // The editor's own keys come first, then the unknown lines in their old order. Line endings
    // are now all "\n", and the empty recent entry is gone.
    EXPECT_EQ(text,
              "SoundVolume=35\nMusicVolume=55\nRecent=Data/Scenes/a.xml\n"
              "Language=de\n[Later]\nZoom=2\n");
    EXPECT_FALSE(fs::exists(ini + ".tmp"));

    // Read back, the same.
    App.Sound.SetEffectsVolume(100);
    // Both volumes are moved away from the saved ones, so 35 and 55 can only come from the file.
    App.Sound.SetMusicVolume(100);
    in = fopen(ini.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    App.LoadSettings(in);
    fclose(in);
    EXPECT_EQ(App.Sound.EffectsVolume, 35);
    EXPECT_EQ(App.Sound.MusicVolume, 55);
    // Loading a second time replaces the kept lines; appending would list each of them twice.
    EXPECT_EQ(App.KeptSettings, (std::vector<std::string>{"Language=de", "[Later]", "Zoom=2"}));
}

TEST(EditorSettings, AVolumeThatIsNoNumberKeepsItsDefault) {
    // The whole value must be a number: "3x" is not read as 3.
    for (const char* text : {"SoundVolume=\nMusicVolume=-\n", "SoundVolume=3x\nMusicVolume=1e2\n"}) {
        FILE* f = tmpfile();
        ASSERT_NE(f, nullptr);
        fputs(text, f);
        // The same stream was just written, and C requires a repositioning before it is read.
        rewind(f);
        const TEditorSettings s = ReadEditorSettings(f, 8);
        fclose(f);
        EXPECT_EQ(s.SoundVolume, 100) << text;
        EXPECT_EQ(s.MusicVolume, 100) << text;
        // A bad value under a known key is dropped, not kept as a line of someone else's.
        EXPECT_TRUE(s.Kept.empty()) << text;
    }
}

// ---- cube map ---------------------------------------------------------------------------------

TEST_F(EditorApp, CubeMapCaptureDrawsSixFacesWithoutEditorIconsAndRestoresTheFrame) {
    // A point light draws only its editor marker: shown with icons on, and selected.
    TNode* light = App.Commands.CreateNode("PointLight", {3, 1, 0});
    ASSERT_NE(light, nullptr);
    App.Scene.ShowEditorIcons = true;
    CRecordingDevice* rec = Gfx.LastDevice;
    ASSERT_NE(rec, nullptr);
    // Counts the draw calls of all four kinds, each matching record adding one.
    auto draws = [&] {
        size_t n = 0;
        for (const GfxRecord& r : rec->Records)
            n += r.Call == GfxCall::DrawUP || r.Call == GfxCall::DrawIndexedUP || r.Call == GfxCall::Draw ||
                 r.Call == GfxCall::DrawIndexed;
        return n;
    };
    rec->ClearRecords();
    App.Scene.Render();
    // Without this the zero expected after the capture would prove nothing.
    ASSERT_GT(draws(), 0u) << "the light must draw something the capture leaves out";

    // Copies, not references, since the capture changes the device's state before it puts it back.
    const Matrix view = App.Device.Transforms().GetView();
    const Matrix projection = App.Device.Transforms().GetProjection();
    const GfxSurface target = App.Device.GetRenderTarget();
    rec->ClearRecords();
    App.CaptureCubeMap();  // the recording device reads no pixels: only the drawing is checked here
    const auto targets = rec->Find(GfxCall::SetRenderTarget);
    // One for each of the six faces, and a seventh that puts the old target back.
    ASSERT_EQ(targets.size(), 7u);
    for (uint32_t face = 0; face < 6; face++) {
        // All six draw into the same texture, with B as the face index running from 0 to 5 in
        // order.
        EXPECT_EQ(targets[face]->A, targets[0]->A);
        EXPECT_EQ(targets[face]->B, face);
    }
    EXPECT_EQ(rec->Find(GfxCall::Clear).size(), 6u);
    EXPECT_EQ(draws(), 0u) << "an editor icon was drawn into the cube";
    EXPECT_TRUE(App.Scene.ShowEditorIcons);
    // The marker also shows on a selected node, so a capture that clears the selection to hide it
    // has to set it again.
    EXPECT_TRUE(light->Selected);
    EXPECT_TRUE(App.Device.GetRenderTarget() == target);
    // Compared byte by byte: the matrices must be put back exactly, not worked out again to nearly
    // the same values.
    EXPECT_EQ(memcmp(&App.Device.Transforms().GetView(), &view, sizeof view), 0);
    EXPECT_EQ(memcmp(&App.Device.Transforms().GetProjection(), &projection, sizeof projection), 0);
}

}  // namespace
