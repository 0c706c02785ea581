// The editor's panels without a display: the description files against the names the code
// polls, the property rollouts, and the application's panels driven through GUI events on the
// recording back end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/Engine.h"
#include "editor/C_App.h"
#include "editor/CPropertyRollouts.h"
#include "EditorAppRig.h"
#include "gui/GUI_TabControl.h"
#include "gui/GuiDescription.h"
#include "nodes/logic/TNode_Track.h"
#include "nodes/terrain/TNode_Terra.h"
#include "nodes/terrain/TerraEditing.h"
#include "platform/window/Events.h"
#include "render/Math.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/window/KeyCodes.h"
#include "scene/SceneCamera.h"
#include "scene/TNode.h"
#include "scene/TNode_Desc.h"
#include "scene/TTypeRegistry.h"

namespace fs = std::filesystem;

namespace {

// Checks that the panel descriptions, the type registry and the sources agree on widget names,
// then works the editor through those names. The plain tests load the descriptions into a bare
// GuiManager and inspect the widget tree or the generated property fields. The EditorApp tests run
// the whole application: a posted widget event or fed input takes effect once the panels or keys
// are processed, and the result is read from the scene, the selection or the widgets. Paths are
// relative, so the working directory must hold both Data and src.
void CountNames(Base_Widget& w, std::map<std::string, int>& names) {
    // Unnamed widgets are left out. A name used twice reaches 2, which a lookup returning a single
    // widget could not show.
    if (w.GetName()[0]) names[w.GetName()]++;
    for (int i = 0; i < w.GetChildCount(); i++) CountNames(*w.ChildAt(i), names);
}

// The layout and every type's panel file, loaded as the editor loads them.
void LoadEditorGui(GuiManager& gui) {
    CGuiDescription reader(gui);
    ASSERT_TRUE(reader.LoadWindowFile(C_App::kLayoutFile));
    if (fs::exists(C_App::kTransformFile)) reader.LoadWindowFile(C_App::kTransformFile);
    // Panels are attached under IDD_NODEED, so the window files are read before them.
    for (const auto& entry : fs::directory_iterator("Data/Editor/Node GUI"))
        ASSERT_TRUE(reader.LoadPanelFile(entry.path().string().c_str(), "IDD_NODEED")) << entry.path();
}

TEST(EditorGui, EveryNameTheEditorPollsIsInTheLayoutExactlyOnce) {
    GuiManager gui;
    gui.InitGui(nullptr, nullptr, nullptr);
    LoadEditorGui(gui);
    std::map<std::string, int> names;
    CountNames(gui.Root(), names);
    // The editor's own sources and every node, model and sound source that fills a panel.
    std::vector<std::string> sources;
    for (const auto& e : fs::directory_iterator("src/editor"))
        if (e.path().extension() == ".cpp") sources.push_back(e.path().string());
    // The scan of src/editor above does not descend into subfolders, so this file is added by
    // hand.
    sources.push_back("src/editor/select/CEditorSelection.cpp");
    // The transform dialogs' names can be found only when their description was loaded, so their
    // source is scanned under the same condition as in LoadEditorGui.
    if (fs::exists(C_App::kTransformFile)) sources.push_back("src/editor/select/CTransformDialogs.cpp");
    for (const char* room : {"src/nodes", "src/mesh", "src/sound"})
        for (const auto& e : fs::recursive_directory_iterator(room))
            if (e.path().extension() == ".cpp" || e.path().extension() == ".h") sources.push_back(e.path().string());
    // Any identifier-like literal starting with "ID": panel names do not all carry an underscore
    // ("IDGFTRName", "IDdTRG_Del"); a prefix to build names from ("IDD_") ends in "_".
    const std::regex literal("\"(ID[A-Za-z0-9_]*[A-Za-z0-9])\"");
    int checked = 0;
    for (const std::string& path : sources) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (std::sregex_iterator it(s.begin(), s.end(), literal), end; it != end; ++it) {
            const std::string name = (*it)[1];
            // Indexing the map creates a missing name with count 0, so an absent widget fails as 0
            // and a duplicate as 2 or more.
            EXPECT_EQ(names[name], 1) << name << " (polled in " << path << ")";
            checked++;
        }
    }
    // Without a lower bound the loop would pass with nothing tested if the pattern or the folders
    // stopped matching.
    EXPECT_GT(checked, 30);
    // Every type, node or modifier, has its panel under the name the editor shows.
    const TTypeRegistry& types = Engine().Types;
    for (int i = 0; i < types.NodeTypeCount(); i++) {
        TNode_Desc* d = types.NodeTypeAt(i);
        std::string panel = d->GetPropertyPanel()[0] ? d->GetPropertyPanel() : "";
        if (!panel.empty()) {
            EXPECT_EQ(names[panel], 1) << d->GetTypeName();
        }
    }
}

TEST(EditorGui, RolloutsFollowThePropertyGroupsWithIdentifiersCountedAcrossTheType) {
    GuiManager gui;
    gui.InitGui(nullptr, nullptr, nullptr);
    LoadEditorGui(gui);
    TNode_Desc* d = Engine().Types.FindNodeType("ParticaleEmmiter");
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->GetPropertyTable(), nullptr);
    // Build returns the number of rollouts, one for each property group, here those starting at
    // records 0, 1 and 12.
    EXPECT_EQ(CPropertyRollouts::Build(gui, d->GetPropertyPanel(), *d->GetPropertyTable()), 3);
    const std::string panel = d->GetPropertyPanel();
    // Gravity is record 0, the spawn group starts at 1, rotation at 12.
    for (int r : {0, 1, 12}) EXPECT_NE(gui.Find(("rollout_" + panel + std::to_string(r)).c_str()), nullptr) << r;
    EXPECT_STREQ(gui.GetText(("rollout_widget_" + panel + "0").c_str()), "Gravity");
    // Rollouts are numbered by record but widgets by their own counter. Each of these first
    // records takes two identifiers, label then field: TimeToSpawn is record 1 and has label 2 and
    // field 3, and NumPerSpawn is record 2 with its field at 5.
    EXPECT_STREQ(gui.GetText(("rollout_widget_" + panel + "2").c_str()), "TimeToSpawn");
    EXPECT_STREQ(gui.Find(("rollout_widget_" + panel + "5").c_str())->GetTypeName(), "EditBox");
    EXPECT_EQ(gui.GetStyle(("rollout_widget_" + panel + "5").c_str()), 5);  // NumPerSpawn: digits
    EXPECT_EQ(CPropertyRollouts::Build(gui, "", *d->GetPropertyTable()), 0);
}

TEST(EditorGui, FieldsAreWrittenBackOnlyWhenTheyParse) {
    GuiManager gui;
    gui.InitGui(nullptr, nullptr, nullptr);
    LoadEditorGui(gui);
    TScene scene{Engine().Types};
    TNode_Desc* d = Engine().Types.FindNodeType("ParticaleEmmiter");
    TValueContainer& table = *d->GetPropertyTable();
    CPropertyRollouts::Build(gui, d->GetPropertyPanel(), table);
    TNode* node = scene.CreateNode("ParticaleEmmiter");
    // The table belongs to the type's descriptor, not to the node. SetNode chooses the node and
    // BindAll points the Value entries at its fields, so both must come before Apply.
    table.SetNode(node);
    table.BindAll();
    const std::string field = "rollout_widget_" + std::string(d->GetPropertyPanel()) + "3";  // TimeToSpawn
    // Apply reacts to the GUI's last event, so the text is set first and Enter is posted for that
    // field. The result tells whether the value was taken.
    auto enter = [&](const char* text) {
        gui.SetText(field.c_str(), text);
        gui.Notify(gui.Find(field.c_str()), GUI_EV_ENTER);
        return CPropertyRollouts::Apply(gui, table, node);
    };
    EXPECT_TRUE(enter("12.5"));
    // An accepted value is written back to the field with four decimals.
    EXPECT_STREQ(gui.GetText(field.c_str()), "12.5000");
    // The first two are what a field holds while a number is being typed. The last starts with a
    // valid number, so it shows that the whole text must parse: the node keeps 12.5 and does not
    // become 1.5.
    for (const char* half : {"-", "", "1.5x"}) {
        EXPECT_FALSE(enter(half)) << half;
        EXPECT_FLOAT_EQ(*static_cast<float*>(table.Properties[1].Value), 12.5f) << half;
    }
    // The descriptor's table outlives this scene, so it is detached before Clear destroys the node
    // its pointers refer to.
    table.SetNode(nullptr);
    scene.Clear();
}

TEST(EditorGui, SwatchesPackColoursAsARGBBytes) {
    // The arguments are red, green, blue, alpha, while the result has alpha in the top byte. Green
    // 0.5 * 255 = 127.5 is cut to 7F, not rounded to 80.
    EXPECT_EQ(CPropertyRollouts::PackColor(1, 0.5f, 0, 1), 0xFFFF7F00u);
    // Red 2 is clamped to FF and green -1 to 00. Blue 0.999 * 255 = 254.7 is cut to FE, and alpha
    // 0 leaves the top byte empty.
    EXPECT_EQ(CPropertyRollouts::PackColor(2, -1, 0.999f, 0), 0x00FF00FEu);  // clamped, truncated
}

TEST_F(EditorApp, TypeButtonsSitOnSheetsByCategoryInRegistrationOrder) {
    const TTypeRegistry& types = Engine().Types;
    ASSERT_EQ(App.TypeButtons.size(), size_t(types.NodeTypeCount()));
    auto* tabs = dynamic_cast<GUI_TabControl*>(App.Gui.Find("IDCP_TypePanel"));
    ASSERT_NE(tabs, nullptr);
    std::vector<std::string> categories;
    for (int i = 0; i < types.NodeTypeCount(); i++) {
        EXPECT_EQ(App.TypeButtons[size_t(i)].Type, types.NodeTypeAt(i)->GetTypeName());
        std::string c = types.NodeTypeAt(i)->GetCategory();
        // A category is added where it first appears, so types in categories A, B, A give two
        // sheets, A then B.
        if (std::find(categories.begin(), categories.end(), c) == categories.end()) categories.push_back(c);
    }
    ASSERT_EQ(tabs->SheetCount(), int(categories.size()));
    for (int s = 0; s < tabs->SheetCount(); s++) EXPECT_EQ(tabs->ChildAt(s)->GetText(), categories[size_t(s)]);
}

// The dialog each type's descriptor names is one its panel file made, and selecting a node shows
// that dialog (a model's is "IDD_EMD", not one named after its file).
TEST_F(EditorApp, EveryTypeNamesADialogItsPanelFileMakes) {
    const TTypeRegistry& types = Engine().Types;
    for (int i = 0; i < types.NodeTypeCount(); i++) {
        TNode_Desc* d = types.NodeTypeAt(i);
        const Base_Widget* dialog = App.Gui.Find(d->GetDialog());
        // The dialog must be a direct child of IDD_NODEED; one of the same name elsewhere in the
        // tree would not do. The null test comes first so that a missing dialog fails the check
        // and does not crash it.
        EXPECT_TRUE(dialog && dialog->GetParent() == App.Gui.Find("IDD_NODEED")) << d->GetTypeName();
    }
    for (int i = 0; i < types.ModifierTypeCount(); i++) {
        TNode_GFX_Desc* d = types.ModifierTypeAt(i);
        const Base_Widget* dialog = App.Gui.Find(d->GetDialog());
        EXPECT_TRUE(dialog && dialog->GetParent() == App.Gui.Find("IDD_NODEED")) << d->GetTypeName();
    }
    TNode* model = App.Commands.CreateNode("Model", {});
    ASSERT_NE(model, nullptr);
    App.Selection.Select(model);
    EXPECT_TRUE(App.Gui.IsVisible("IDD_EMD"));
    App.Selection.Select(nullptr);
    EXPECT_FALSE(App.Gui.IsVisible("IDD_EMD"));
}

TEST_F(EditorApp, ATypeButtonCreatesInFrontOfTheCameraAndUndoTakesItBack) {
    ASSERT_EQ(App.Title(), "Tavik - Untitled");
    Click("NDP_Button1");  // Model
    ASSERT_EQ(App.Scene.Objects.size(), 1u);
    TNode* n = App.Scene.Objects[0].get();
    EXPECT_STREQ(n->Name, "Model_0");
    EXPECT_EQ(App.Scene.Selected, n);
    const Vec3 dir = SceneCameraDirection(App.Scene.SceneCamera);
    // A new node is placed 7 units along the view direction. If that direction had x = 0.5, the
    // node would stand 3.5 to the side of the camera in X.
    EXPECT_NEAR(n->Position.x, App.Scene.SceneCamera.X + 7 * dir.x, 1e-3);
    EXPECT_EQ(App.Title(), "Tavik - Untitled *");
    EXPECT_STREQ(App.Gui.GetText("IDNE_NAME"), "Model_0");
    Click("IDCP_Undo");
    EXPECT_TRUE(App.Scene.Objects.empty());
    // Undo removes the node that n points to, so the selection must let go of it as well, and n is
    // not used from here on.
    EXPECT_EQ(App.Scene.Selected, nullptr);
    // The star goes away again because undoing the only change brings the scene back to its
    // unmodified state.
    EXPECT_EQ(App.Title(), "Tavik - Untitled");
    Click("IDCP_Redo");
    EXPECT_EQ(App.Scene.Objects.size(), 1u);
}

TEST_F(EditorApp, NothingChangesTheSceneWhileAModalEntryIsOpen) {
    // One node exists before the entry opens, so that delete, copy and undo would each have
    // something to change.
    Click("NDP_Button1");
    char buffer[64] = "x";
    App.Gui.OpenTextEntry("Name", buffer, sizeof buffer, 0);
    ASSERT_NE(App.Gui.GetModal(), GuiManager::kNoModal);
    const std::string scene = App.Scene.SaveSceneText();
    for (const char* button : {"IDCP_DelNode", "IDCP_CopyNode", "IDCP_Undo", "NDP_Button1", "IDCP_New"}) Click(button);
    EXPECT_EQ(App.Scene.SaveSceneText(), scene);
    App.Gui.CloseModal();
    // The same button works once the entry is closed, which shows that the modal state was what
    // held it back.
    Click("IDCP_DelNode");
    EXPECT_TRUE(App.Scene.Objects.empty());
}

TEST_F(EditorApp, TheSelectionTakesItsOwnKeysButNotCtrlChordsOrTyping) {
    App.Input.Init(nullptr, false);  // off-screen: keys come only as fed events
    auto* track = dynamic_cast<TNode_Track*>(App.CreateAtCamera("Track"));
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(App.Scene.Selected, track);
    // All keys go down, then all come up, before a single ReadKeyboard. For Ctrl+Y the events are
    // Ctrl down, Y down, Ctrl up, Y up, so the chord must be recognised from that one read, and no
    // key stays held for the next press.
    auto press = [&](std::initializer_list<int> keys) {
        for (bool down : {true, false})
            for (int k : keys) {
                TWindowEvent e;
                e.Type = down ? WindowEventType::KeyDown : WindowEventType::KeyUp;
                e.Key = k;
                App.Input.HandleEvent(e);
            }
        App.Input.ReadKeyboard();
        App.ProcessKeys();
    };
    press({DIK_P});
    // P leaves the path with 4 points and the track's own Y cuts it to 1, so a count that stays at
    // 4 shows that Y did not reach the track.
    EXPECT_EQ(track->Path.PointCount, 4);
    press({DIK_LCONTROL, DIK_Y});  // redo, not the track's delete
    EXPECT_EQ(track->Path.PointCount, 4);
    App.Gui.SetFocus("IDNE_NAME");  // typing a name
    press({DIK_Y});
    EXPECT_EQ(track->Path.PointCount, 4);
    // Focus has to be dropped, or the next Y would still count as typing.
    App.Gui.Find("IDNE_NAME")->SetFocus(false);
    press({DIK_Y});
    EXPECT_EQ(track->Path.PointCount, 1);
}

TEST_F(EditorApp, StartAndStopKeepTheSceneAndTheCamera) {
    Click("NDP_Button1");
    // The camera is copied by value, so moving it during the run leaves this record untouched.
    const TSceneCamera before = App.Scene.SceneCamera;
    const std::string scene = App.Scene.SaveSceneText();
    Click("IDCP_Start");
    EXPECT_TRUE(App.Scene.IsSceneRunning());
    // While running the editor's commands are ignored.
    Click("IDCP_DelNode");
    Click("NDP_Button1");
    EXPECT_EQ(App.Scene.Objects.size(), 1u);
    // The camera is moved on purpose; otherwise the check after the stop would pass even if
    // nothing were restored.
    App.Scene.SceneCamera.X += 50;
    App.Scene.StopRunning();
    EXPECT_FLOAT_EQ(App.Scene.SceneCamera.X, before.X);
    EXPECT_EQ(App.Scene.SaveSceneText(), scene);
}

// A brush stroke is recorded when the button goes up: one undo step takes the whole stroke
// back, and nothing in the middle of it was recorded on its own.
TEST_F(EditorApp, ATerrainStrokeIsOneUndoStep) {
    std::string button;
    // The button is looked up by type because its number depends on registration order.
    for (const auto& b : App.TypeButtons)
        if (b.Type == "Terrain") button = b.Button;
    ASSERT_FALSE(button.empty());
    Click(button.c_str());
    auto* t = dynamic_cast<TNode_Terra*>(App.Scene.Selected);
    ASSERT_NE(t, nullptr);
    // The name is copied now because undo may replace the node, after which t must not be used.
    const std::string name = t->Name;
    Click("IDTR_Up");
    ASSERT_EQ(t->Mode, TNode_Terra::EditRaise);
    TTerraPointer p;
    p.X = p.Y = 0.5f;
    const Vec3 at = t->Position;
    // The eye is 50 units straight above the terrain and looks down. The up vector is therefore Z:
    // with Y it would be parallel to the view and the matrix would be degenerate.
    p.View = MatrixLookAtLH({at.x, at.y + 50, at.z}, at, {0, 0, 1});
    p.Projection = MatrixPerspectiveFovLH(0.5f, 1.0f, 1.0f, 500.0f);
    // One frame runs in a fixed order: the event is fed, the mouse read, the GUI updated, the
    // terrain edited, the scene updated and the panels processed. LeftPressed comes from the GUI's
    // state, so it needs that update first, while LeftHeld follows the argument. ProcessPanels
    // comes last so that it sees the edit already made in this frame.
    const auto frame = [&](bool down) {
        TWindowEvent e;
        e.Type = down ? WindowEventType::MouseDown : WindowEventType::MouseUp;
        e.Button = 0;
        App.Input.HandleEvent(e);
        App.Input.ReadMouse();
        App.Gui.Update(0.4f, 0.5f, true);
        p.LeftPressed = App.Gui.GetMouseState() == GuiManager::kLeftPressed;
        p.LeftHeld = down;
        t->EditAt(p);
        App.Scene.Update(0.1f);
        App.ProcessPanels();
    };
    const auto highest = [&](const TNode_Terra& terrain) {
        // Starting from 0 means that a flat or lowered terrain reports 0.
        float h = 0;
        for (const TerraVertex& v : terrain.Grid.Vertices) h = std::max(h, v.y);
        return h;
    };
    App.Input.Init(nullptr, false);  // the frame loop's start does this
    // Three frames with the button down and one with it up make a whole stroke; without the
    // release it would not be recorded.
    for (bool down : {true, true, true, false}) frame(down);
    EXPECT_GT(highest(*t), 0.2f);
    // An edit after the stroke is a step of its own: undoing it keeps the stroke.
    App.Gui.SetValue("IDTR_FGR", 10);
    App.Gui.Notify(App.Gui.Find("IDTR_FGR"), GUI_EV_VALUE);
    App.ProcessPanels();
    // The control works in hundredths, so 10 becomes 0.1.
    ASSERT_FLOAT_EQ(t->FogR, 0.1f);
    Click("IDCP_Undo");
    // The node is found again by name, since the object behind t may be gone after the undo.
    auto* back = dynamic_cast<TNode_Terra*>(App.Scene.FindNode(name.c_str()));
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->FogR, 0.5f);
    EXPECT_GT(highest(*back), 0.2f);
    Click("IDCP_Undo");
    back = dynamic_cast<TNode_Terra*>(App.Scene.FindNode(name.c_str()));
    ASSERT_NE(back, nullptr) << "the terrain's creation is a step of its own";
    // An exact comparison is right here: the second undo must bring back the untouched flat grid,
    // not one that is nearly flat.
    EXPECT_EQ(highest(*back), 0.0f);
}

}  // namespace
