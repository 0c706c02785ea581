// What the 3D view's clicks and handles leave in the scene: a plain click is no edit, the handles
// are shown only where they change something, and turning billboards is one undo step that the
// file keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "EditorAppRig.h"
#include "nodes/env/TNode_BillBoards.h"
#include "platform/Clock.h"
#include "render/Math.h"
#include "scene/TScene.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

class ViewEdits : public EditorApp {
protected:
    void SetUp() override {
        EditorApp::SetUp();
        SetClockSource([this] { return Now; });
        App.Input.Init(nullptr, false);  // off-screen: input comes only as fed events
        App.Active = App.LoopStarted = true;
    }
    void TearDown() override {
        SetClockSource(nullptr);
        EditorApp::TearDown();
    }
    // One frame a tenth of a second after the last.
    void Frame() {
        Now += 100;
        App.Frame();
    }
    void Mouse(WindowEventType type, int x, int y) {
        TWindowEvent e;
        e.Type = type;
        e.Button = 0;
        e.X = x;
        e.Y = y;
        App.HandleEvent(e);
    }
    uint32_t Now = 1000;
};

// The demo has models attached to the locators of walking models: the walk moves them every
// frame without anyone editing them. A click over the view must find nothing changed, and
// saving must write the file it came from.
TEST_F(ViewEdits, APlainClickInTheViewLeavesTheDemoCleanAndItsFileTheSame) {
    const fs::path source = "Data/Scenes/Demo.xml";
    if (!fs::exists(source)) GTEST_SKIP() << "no demo scene in " << fs::current_path();
    std::string error;
    ASSERT_TRUE(App.Commands.LoadScene(source.string(), error)) << error;
    for (int i = 0; i < 5; ++i) Frame();
    // A point of the view no panel covers.
    int x = -1, y = -1;
    for (int py = 10; py < 240 && x < 0; py += 10)
        for (int px = 10; px < 320 && x < 0; px += 10)
            if (!App.Gui.IsOverGui(px / 320.0f, py / 240.0f)) x = px, y = py;
    ASSERT_GE(x, 0) << "the panels cover the whole view";
    Mouse(WindowEventType::MouseMove, x, y);
    Frame();
    Mouse(WindowEventType::MouseDown, x, y);
    Frame();
    Frame();
    Mouse(WindowEventType::MouseUp, x, y);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(App.Commands.Undos().UndoSteps(), 0u);
    EXPECT_EQ(App.Title(), "Tavik - Demo.xml");

    const fs::path root = fs::temp_directory_path() / ("tavik_view_edits_" + std::to_string(::getpid()));
    App.Commands.Root = root.string();
    ASSERT_TRUE(App.Commands.SaveScene(error)) << error;
    const std::string saved = ReadAll(root / source);
    std::error_code ec;
    fs::remove_all(root, ec);
    const std::string original = ReadAll(source);
    const auto differ = std::mismatch(saved.begin(), saved.end(), original.begin(), original.end());
    EXPECT_TRUE(saved == original) << "the saved file differs from byte " << (differ.first - saved.begin()) << ": "
                                   << saved.substr(size_t(differ.first - saved.begin()), 80);
}

// A node whose file keeps no place, turn or size shows no handles (nothing they move would be
// kept); a node that keeps its place shows them.
TEST_F(ViewEdits, HandlesAreShownOnlyForNodesThatKeepATransform) {
    const struct {
        const char* Type;
        bool Handles;
    } cases[] = {
        {"Fade", false}, {"SkyBox", false}, {"Glow", false}, {"Music", false},
        {"Model", true}, {"Sound", true},   {"BillBoards", true},
    };
    for (const auto& c : cases) {
        TNode* node = App.CreateAtCamera(c.Type);
        ASSERT_NE(node, nullptr) << c.Type;
        ASSERT_EQ(App.Scene.Selected, node) << c.Type;
        EXPECT_EQ(App.Scene.Manipulator.Enabled, c.Handles) << c.Type;
        // The transform dialogs open only where the handles do.
        App.Selection.OpenDialog(CEditorSelection::kToolMove);
        EXPECT_EQ(App.Gui.IsVisible("IDD_NODEMOVE"), c.Handles) << c.Type;
        App.Selection.Select(nullptr);
    }
}

// The billboards' file has no turn of the node: turning the node swings the boards about its
// centre instead. A drag that turns in two steps is one undo step, and the file keeps the turn.
TEST_F(ViewEdits, TurningBillboardsSwingsTheBoardsAndTheFileKeepsIt) {
    auto* bb = dynamic_cast<TNode_BillBoards*>(App.CreateAtCamera("BillBoards"));
    ASSERT_NE(bb, nullptr);
    bb->Boards = {{2, 0, 0, 1, 1}, {0, 1, -3, 0.5f, 1}};
    App.Selection.Select(nullptr);
    App.Selection.Select(bb);
    App.Commands.Checkpoint();
    const std::string before = App.Scene.SaveSceneText();
    const size_t steps = App.Commands.Undos().UndoSteps();
    const Vec3 centre = bb->Position;
    const std::vector<BillBoard> start = bb->Boards;

    TManipulator& m = App.Scene.Manipulator;
    App.Selection.SetTool(CEditorSelection::kToolRotate);
    m.Grabbed[1] = true;
    App.ProcessPanels();  // a drag under way records nothing
    const float quarter = 0.39269908f;  // 22.5 degrees
    for (int i = 0; i < 2; ++i) {
        m.Rotation = m.Rotation * MatrixRotationY(quarter);
        m.Grabbed[1] = true;
        App.ProcessPanels();
        App.Selection.OnMouse(TEditorMouse{});  // the node takes the turn; the button is up, the drag ends
    }
    App.ProcessPanels();
    EXPECT_EQ(App.Commands.Undos().UndoSteps(), steps + 1);

    const Matrix turn = MatrixRotationY(2 * quarter);
    auto expectTurned = [&](const TNode_BillBoards& node) {
        ASSERT_EQ(node.Boards.size(), start.size());
        for (size_t i = 0; i < start.size(); ++i) {
            const Vec3 want = Vec3TransformNormal({start[i].x, start[i].y, start[i].z}, turn) + centre;
            const Vec3 got = node.BoardWorldPosition(node.Boards[i]);
            EXPECT_NEAR(got.x, want.x, 1e-4) << i;
            EXPECT_NEAR(got.y, want.y, 1e-4) << i;
            EXPECT_NEAR(got.z, want.z, 1e-4) << i;
            EXPECT_EQ(node.Boards[i].size, start[i].size);
        }
    };
    expectTurned(*bb);

    // Saved and loaded again, the boards stand where the turn put them.
    const std::string text = App.Scene.SaveSceneText();
    TScene reread{Engine().Types};
    ASSERT_EQ(reread.LoadSceneText(text.data(), text.size()), 0);
    ASSERT_EQ(reread.Objects.size(), 1u);
    auto* loaded = dynamic_cast<TNode_BillBoards*>(reread.Objects[0].get());
    ASSERT_NE(loaded, nullptr);
    expectTurned(*loaded);
    reread.Clear();

    ASSERT_TRUE(App.Commands.Undo());
    EXPECT_EQ(App.Scene.SaveSceneText(), before);
}

}  // namespace
