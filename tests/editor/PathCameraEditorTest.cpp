// The path camera in the editor: its look-at targets picked and dragged in the view like its
// points, looking through it ending with its selection, and saves made during a test run (the
// path camera's or the path modifier's) writing the scene as authored.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

#include "EditorAppRig.h"
#include "editor/select/ManipulatorMath.h"
#include "nodes/logic/PathEditing.h"
#include "nodes/logic/TNode_CameraTrack.h"
#include "nodes/logic/TNode_StaticCamera.h"
#include "nodes/logic/TNode_GFX_Track.h"
#include "nodes/logic/TNode_Track.h"
#include "platform/Text.h"
#include "platform/window/Events.h"
#include "platform/window/KeyCodes.h"
#include "render/Math.h"
#include "render/TransformState.h"

namespace fs = std::filesystem;

namespace {

constexpr float kWidth = 320, kHeight = 240;

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

bool SameCamera(const TSceneCamera& a, const TSceneCamera& b) {
    return a.X == b.X && a.Y == b.Y && a.Z == b.Z && a.Yaw == b.Yaw && a.Pitch == b.Pitch;
}

std::string FileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class PathCameraEditor : public EditorApp {
protected:
    void SetUp() override {
        EditorApp::SetUp();
        Root = fs::temp_directory_path() / ("tavik_pathcam_" + std::to_string(::getpid()));
        fs::create_directories(Root / "Data" / "Scenes");
        App.Commands.Root = Root.string();
        App.Input.Init(nullptr, false);  // the frame loop's start does this
        // The view from above and behind the path, and nothing of the GUI in the way.
        View = MatrixLookAtLH({5, 6, -10}, {5, 0, 10}, {0, 1, 0});
        Projection = MatrixPerspectiveFovLH(1.0f, kWidth / kHeight, 0.1f, 300);
        App.Device.Transforms().SetView(View);
        App.Device.Transforms().SetProjection(Projection);
        for (const char* w : {"IDD_NODEED", "IDD_ControlPanel"}) App.Gui.Show(w, false);
    }
    void TearDown() override {
        EditorApp::TearDown();
        std::error_code ec;
        fs::remove_all(Root, ec);
    }

    // A path camera of one segment from the origin to (10, 0, 0), created as the type button
    // does and selected; anchor 0 looks at (5, 0, 10).
    TNode_CameraTrack* CreateCamera() {
        App.Scene.SceneCamera = {};
        auto* c = dynamic_cast<TNode_CameraTrack*>(App.Commands.CreateNode("CameraTrack", {}));
        EXPECT_NE(c, nullptr);
        if (!c) return nullptr;
        EXPECT_TRUE(c->AddAnchor({10, 0, 0}));
        c->SelectPoint(0);
        EXPECT_TRUE(c->ToggleUseTarget());
        EXPECT_TRUE(c->SetSelectedTarget({5, 0, 10}));
        App.Commands.Checkpoint();
        return c;
    }

    // One editor frame with the mouse at a world point's pixel, the left button down or up.
    void FrameAt(const Vec3& world, bool down, float dxPixels = 0) {
        float sx = 0, sy = 0, depth = 0;
        ASSERT_TRUE(ProjectToScreen(world, View * Projection, kWidth, kHeight, sx, sy, depth));
        sx += dxPixels;
        if (down != Down) {
            TWindowEvent e;
            e.Type = down ? WindowEventType::MouseDown : WindowEventType::MouseUp;
            e.Button = 0;
            App.Input.HandleEvent(e);
            Down = down;
        }
        App.Input.ReadMouse();
        TEditorMouse m;
        m.X = sx / kWidth;
        m.Y = sy / kHeight;
        m.PixelX = int(sx);
        m.PixelY = int(sy);
        App.Gui.Update(m.X, m.Y, true);
        ASSERT_FALSE(App.Gui.IsOverGui(m.X, m.Y));
        m.LeftHeld = down;
        const int32_t state = App.Gui.GetMouseState();
        // A press soon after a click is a double click, and a press all the same.
        m.LeftPressed = state == GuiManager::kLeftPressed || state == GuiManager::kDoubleClicked ||
                        state == GuiManager::kTripleClicked;
        m.View = View;
        m.Projection = Projection;
        App.Selection.OnMouse(m);
        App.ProcessPanels();
    }
    void ClickAt(const Vec3& world) {
        FrameAt(world, true);
        FrameAt(world, false);
    }
    void PressKey(int code) {
        for (bool down : {true, false}) {
            TWindowEvent e;
            e.Type = down ? WindowEventType::KeyDown : WindowEventType::KeyUp;
            e.Key = code;
            App.Input.HandleEvent(e);
        }
        App.Input.ReadKeyboard();
        App.ProcessKeys();
        App.ProcessPanels();
    }
    bool Save(const char* name) {
        std::string error;
        const bool ok = App.Commands.SaveSceneAs(std::string("Data/Scenes/") + name, error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }

    fs::path Root;
    Matrix View, Projection;
    bool Down = false;
};

// ---- the look-at target in the view ------------------------------------------------------------

TEST(PathCameraPicking, TargetsInUseArePickedWithThePointsNearestTheEyeFirst) {
    TScene scene{Engine().Types};
    auto* c = dynamic_cast<TNode_CameraTrack*>(scene.CreateNode("CameraTrack"));
    ASSERT_NE(c, nullptr);
    // Looking down +z from the origin; 200 x 200 pixels, 90 degrees: x = 1 at depth 10 lies 10
    // pixels right of the centre.
    const Matrix view = MatrixLookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    const Matrix proj = MatrixPerspectiveFovLH(DegToRad(90), 1, 0.1f, 100);
    c->Path.PointCount = 7;
    const Vec3 at[7] = {{0, 0, 10}, {-5, 5, 10}, {-5, -5, 10}, {4, 0, 10}, {5, 5, 10}, {5, -5, 10}, {8, 0, 10}};
    for (int i = 0; i < 7; ++i) c->Path.Points[i].Pos = at[i];
    c->Path.Points[0].Target = {0, 0, 5};   // in front of anchor 0
    c->Path.Points[3].Target = {4, 0, 20};  // behind anchor 3
    const struct {
        bool use0, use3, looped;
        float x, y;
        int point, target;
    } cases[] = {
        {true, false, false, 100, 100, -1, 0},   // the target hides its anchor
        {false, false, false, 100, 100, 0, -1},  // a target not in use is not there
        {false, true, false, 140, 100, 3, -1},   // the anchor hides its target
        {false, true, false, 120, 100, -1, 3},   // the far target alone (4 at depth 20)
        {false, false, false, 180, 100, 6, -1},
        {false, false, true, 180, 100, -1, -1},  // a loop's closing point is not drawn
        {true, true, false, 170, 100, -1, -1},   // empty view
    };
    for (const auto& k : cases) {
        c->Path.Points[0].UseTPoint = k.use0;
        c->Path.Points[3].UseTPoint = k.use3;
        c->Path.Looped = k.looped;
        const TCameraPathHit hit = c->Pick(view, proj, 200, 200, k.x, k.y);
        EXPECT_EQ(hit.Point, k.point) << k.x << "," << k.y;
        EXPECT_EQ(hit.Target, k.target) << k.x << "," << k.y;
    }
    scene.Clear();
}

TEST_F(PathCameraEditor, ATargetIsPickedDraggedAsOneUndoStepAndSaved) {
    TNode_CameraTrack* c = CreateCamera();
    ASSERT_NE(c, nullptr);
    const std::string name = c->Name;
    const Vec3 target{5, 0, 10};
    const Vec3 anchor = c->Path.Points[0].Pos, end = c->Path.Points[3].Pos;

    ClickAt(target);
    ASSERT_TRUE(c->TargetSelected());
    EXPECT_EQ(c->SelectedTarget, 0);
    EXPECT_EQ(c->SelectedPoint, 0);  // the panel shows the anchor the target belongs to
    ExpectNear(App.Scene.Manipulator.Position, target);

    // Grab the x handle halfway along and drag it right over three frames.
    const size_t steps = App.Commands.Undos().UndoSteps();
    const float size = ManipulatorSize(target, View, Projection);
    const Vec3 handle = target + Vec3{size * 0.5f, 0, 0};
    FrameAt(handle, true);
    ASSERT_EQ(App.Scene.Manipulator.GrabbedAxis(), 0);
    for (float dx : {10.0f, 20.0f, 30.0f}) FrameAt(handle, true, dx);
    FrameAt(handle, false, 30);
    const Vec3 moved = c->Path.Points[0].Target;
    EXPECT_GT(moved.x, target.x + 0.5f);
    EXPECT_NEAR(moved.y, target.y, 1e-3);
    EXPECT_NEAR(moved.z, target.z, 1e-3);
    ExpectNear(c->Path.Points[0].Pos, anchor);  // the path stays where it was
    ExpectNear(c->Path.Points[3].Pos, end);
    EXPECT_EQ(App.Commands.Undos().UndoSteps(), steps + 1);

    ASSERT_TRUE(Save("Target.xml"));
    TScene reread{Engine().Types};
    ASSERT_EQ(reread.LoadScene((Root / "Data/Scenes/Target.xml").string().c_str()), 0);
    auto* back = dynamic_cast<TNode_CameraTrack*>(reread.FindNode(name.c_str()));
    ASSERT_NE(back, nullptr);
    ExpectNear(back->Path.Points[0].Target, moved);
    reread.Clear();

    ASSERT_TRUE(App.Commands.Undo());
    auto* undone = dynamic_cast<TNode_CameraTrack*>(App.Scene.FindNode(name.c_str()));
    ASSERT_NE(undone, nullptr);
    ExpectNear(undone->Path.Points[0].Target, target);
}

TEST_F(PathCameraEditor, TheTargetSelectionGoesWithItsTargetAndStaysOffThePath) {
    TNode_CameraTrack* c = CreateCamera();
    ASSERT_NE(c, nullptr);
    c->SelectTarget(0);
    ASSERT_TRUE(c->TargetSelected());
    // A rotation has nothing to turn on a point, and leaves the anchor's handles alone.
    const Vec3 handle = c->Path.Points[1].Pos;
    App.Scene.Manipulator.Rotation = MatrixRotationY(DegToRad(90));
    c->PullFromManipulator();
    ExpectNear(c->Path.Points[1].Pos, handle);
    ExpectNear(c->Path.Points[0].Target, {5, 0, 10});
    // Switching the target off drops its selection: the manipulator is back on the anchor.
    PressKey(DIK_R);
    EXPECT_FALSE(c->Path.Points[0].UseTPoint);
    EXPECT_FALSE(c->TargetSelected());
    ExpectNear(App.Scene.Manipulator.Position, c->Path.Points[0].Pos);
    // A target of an anchor that does not use one cannot be selected.
    c->SelectTarget(0);
    EXPECT_FALSE(c->TargetSelected());
    EXPECT_FALSE(c->MoveSelectedTarget({1, 1, 1}));
}

// ---- looking through the camera ----------------------------------------------------------------

TEST_F(PathCameraEditor, LookingThroughEndsWithTheSelectionAndGivesTheEditorCameraBack) {
    const TSceneCamera editor{1, 2, 3, 40, -10};
    // A scene on file with a camera of its own, for the load case.
    App.Scene.SceneCamera = {7, 8, 9, 10, 11};
    ASSERT_TRUE(Save("Other.xml"));
    const struct {
        const char* how;
        std::function<void(C_App&)> end;
        TSceneCamera expected;
    } cases[] = {
        {"deselect", [](C_App& app) { app.Selection.Select(nullptr); }, editor},
        {"select another",
         [](C_App& app) { app.Commands.CreateNode("Model", {}); }, editor},
        {"delete", [](C_App& app) { app.Commands.DeleteSelected(); }, editor},
        {"undo", [](C_App& app) { app.Commands.Undo(); }, editor},
        {"new scene", [](C_App& app) { app.Commands.NewScene(); }, editor},
        {"load",
         [](C_App& app) {
             std::string error;
             EXPECT_TRUE(app.Commands.LoadScene("Data/Scenes/Other.xml", error)) << error;
         },
         TSceneCamera{7, 8, 9, 10, 11}},
    };
    // The path camera and the fixed camera both look through on F12.
    for (const bool fixed : {false, true})
        for (const auto& k : cases) {
            const std::string how = std::string(fixed ? "fixed camera, " : "path camera, ") + k.how;
            App.Commands.NewScene();
            bool* viewing = nullptr;
            if (fixed) {
                auto* s = dynamic_cast<TNode_StaticCamera*>(App.Commands.CreateNode("StaticCamera", {}));
                ASSERT_NE(s, nullptr);
                s->Position = {-4, 6, 2};
                App.Commands.Checkpoint();
                viewing = &s->Viewing;
            } else {
                TNode_CameraTrack* c = CreateCamera();
                ASSERT_NE(c, nullptr);
                viewing = &c->Viewing;
            }
            App.Scene.SceneCamera = editor;
            PressKey(DIK_F12);
            ASSERT_TRUE(*viewing) << how;
            App.Scene.Update(0.25f);
            ASSERT_FALSE(SameCamera(App.Scene.SceneCamera, editor)) << how;
            k.end(App);
            EXPECT_TRUE(SameCamera(App.Scene.SceneCamera, k.expected)) << how;
            // No camera node is left looking through.
            for (const auto& n : App.Scene.Objects) {
                auto* path = dynamic_cast<TNode_CameraTrack*>(n.get());
                auto* still = dynamic_cast<TNode_StaticCamera*>(n.get());
                EXPECT_FALSE((path && path->Viewing) || (still && still->Viewing)) << how;
            }
            App.Scene.Update(0.25f);
            EXPECT_TRUE(SameCamera(App.Scene.SceneCamera, k.expected)) << how;
        }
}

// ---- saving during a test run ------------------------------------------------------------------

TEST_F(PathCameraEditor, SavingWhileLookingThroughWritesTheEditorCameraAndTheViewGoesOn) {
    TNode_CameraTrack* c = CreateCamera();
    ASSERT_NE(c, nullptr);
    App.Scene.SceneCamera = {1, 2, 3, 40, -10};
    ASSERT_TRUE(Save("Before.xml"));
    PressKey(DIK_F12);
    ASSERT_TRUE(c->Viewing);
    App.Scene.Update(0.25f);
    const TSceneCamera flying = App.Scene.SceneCamera;
    // Looking through is no edit: nothing to record, nothing unsaved.
    EXPECT_FALSE(App.Commands.Checkpoint());
    EXPECT_FALSE(App.Commands.IsDirty());
    ASSERT_TRUE(Save("During.xml"));
    EXPECT_EQ(FileText(Root / "Data/Scenes/During.xml"), FileText(Root / "Data/Scenes/Before.xml"));
    EXPECT_TRUE(c->Viewing);
    EXPECT_TRUE(SameCamera(App.Scene.SceneCamera, flying));
    App.Scene.Update(0.25f);
    EXPECT_FALSE(SameCamera(App.Scene.SceneCamera, flying));
}

TEST_F(PathCameraEditor, SavingWhileLookingThroughAFixedCameraWritesTheEditorCamera) {
    auto* s = dynamic_cast<TNode_StaticCamera*>(App.Commands.CreateNode("StaticCamera", {}));
    ASSERT_NE(s, nullptr);
    s->Position = {-4, 6, 2};
    App.Scene.SceneCamera = {1, 2, 3, 40, -10};
    App.Commands.Checkpoint();
    ASSERT_TRUE(Save("Before.xml"));
    PressKey(DIK_F12);
    ASSERT_TRUE(s->Viewing);
    const TSceneCamera through = App.Scene.SceneCamera;
    ASSERT_FALSE(SameCamera(through, {1, 2, 3, 40, -10}));
    ASSERT_TRUE(Save("During.xml"));
    EXPECT_EQ(FileText(Root / "Data/Scenes/During.xml"), FileText(Root / "Data/Scenes/Before.xml"));
    EXPECT_TRUE(s->Viewing);
    EXPECT_TRUE(SameCamera(App.Scene.SceneCamera, through));
}

TEST_F(PathCameraEditor, SavingDuringAPathModifierTestRunWritesTheOwnerWhereItStood) {
    App.Gui.Show("IDD_NODEED", true);  // the modifier's panel and its test button
    App.Scene.SceneCamera = {};
    auto* road = dynamic_cast<TNode_Track*>(App.Commands.CreateNode("Track", {}));
    ASSERT_NE(road, nullptr);
    ASSERT_TRUE(road->AddAnchor({10, 0, 0}));
    ASSERT_TRUE(road->AddAnchor({20, 0, 0}));
    App.Gui.SetText("IDNE_NAME", "Road");  // taken when the selection moves on
    TNode* car = App.Commands.CreateNode("Model", {50, 50, 50});
    ASSERT_NE(car, nullptr);
    car->Rotation = MatrixRotationY(DegToRad(30));
    auto* m = dynamic_cast<TNode_GFX_Track*>(App.Commands.AddModifier("Track"));
    ASSERT_NE(m, nullptr);
    ASSERT_STREQ(road->Name, "Road");
    CopyText(m->TrackName, "Road");
    ASSERT_TRUE(Save("Before.xml"));

    Click("IDGFTR_Tst");
    ASSERT_TRUE(m->Following);
    App.Scene.Update(0.3f);
    const Vec3 running = car->Position;
    const Matrix turned = car->Rotation;
    ASSERT_LT(running.x, 45);
    EXPECT_FALSE(App.Commands.Checkpoint());  // the run is no edit
    ASSERT_TRUE(Save("During.xml"));
    EXPECT_EQ(FileText(Root / "Data/Scenes/During.xml"), FileText(Root / "Data/Scenes/Before.xml"));

    // The run carries on from where it was.
    ASSERT_TRUE(m->Following);
    ExpectNear(car->Position, running);
    EXPECT_EQ(std::memcmp(car->Rotation.Data(), turned.Data(), sizeof(float) * 16), 0);
    const float travelled = m->Distance;
    App.Scene.Update(0.1f);
    EXPECT_GT(m->Distance, travelled);
    Click("IDGFTR_Tst");
    EXPECT_FALSE(m->Following);
    ExpectNear(car->Position, {50, 50, 50});
}

}  // namespace
