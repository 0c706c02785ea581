/*
 * Steps a logic scene through time and checks where its cameras put the view. A director builds a
 * shuffled playlist of fixed and path cameras when the scene starts running, shows one entry after
 * another and fades between them. The result lands in the scene's camera, which most tests read
 * after a few updates, and in the projection when a transform service is present. Path cameras can
 * also be driven directly, but changed points must be followed by Rebuild before the camera flies.
 */
#include <tinyxml2.h>

#include <cmath>
#include <set>

#include "LogicFixture.h"
#include "nodes/logic/TNode_CameraTrack.h"
#include "nodes/logic/TNode_SaverController.h"
#include "nodes/logic/TNode_StaticCamera.h"
#include "render/Math.h"
#include "render/TransformState.h"
#include "scene/SceneValues.h"

namespace {

void ExpectNear(const Vec3& v, const Vec3& want, float tolerance = 1e-3f) {
    EXPECT_NEAR(v.x, want.x, tolerance);
    EXPECT_NEAR(v.y, want.y, tolerance);
    EXPECT_NEAR(v.z, want.z, tolerance);
}

// Anchors sit at indices 0, 3, 6 and so on, with two tangent points between neighbours, so four
// points make one segment. Each point is reset before its position is set, which clears old
// speeds, flags and targets. Rebuild comes before Reset because Reset places the camera on the
// finished path. The list must fit into Path.Points, as no check is made.
void SetPoints(TNode_CameraTrack* cam, std::vector<Vec3> points) {
    cam->Path.PointCount = static_cast<int>(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        cam->Path.Points[i] = TCameraPoint{};
        cam->Path.Points[i].Pos = points[i];
    }
    cam->Rebuild();
    cam->Reset(0);
}

class Cameras : public LogicScene {
protected:
    TNode_CameraTrack* PathCamera(const char* name) {
        auto* cam = Add<TNode_CameraTrack>("CameraTrack", name);
        SetPoints(cam, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});  // 30 along +x
        return cam;
    }
    TNode_StaticCamera* FixedCamera(const char* name, Vec3 at, float time) {
        auto* cam = Add<TNode_StaticCamera>("StaticCamera", name);
        cam->SetPosition(at.x, at.y, at.z);
        cam->Time = time;
        return cam;
    }
    TNode_SaverController* Director() { return Add<TNode_SaverController>("SaverController", "Director"); }
    TSceneServices TransformsOnly() {
        TSceneServices s;
        s.Transforms = &Transforms;
        return s;
    }
    // Compares the position alone, within 0.001 on each axis. Yaw, pitch and projection need
    // checks of their own.
    bool SceneCameraAt(Vec3 p) const {
        return std::fabs(S.SceneCamera.X - p.x) < 1e-3f && std::fabs(S.SceneCamera.Y - p.y) < 1e-3f &&
               std::fabs(S.SceneCamera.Z - p.z) < 1e-3f;
    }
};

// ---- the director ------------------------------------------------------------------------------

TEST_F(Cameras, DirectorWithoutCamerasLeavesTheSceneCameraAlone) {
    TNode_SaverController* d = Director();
    S.SetServices(TransformsOnly());
    S.SceneCamera = {1, 2, 3, 40, -10};
    S.StartRunning();
    Run(5, 0.1f);
    EXPECT_TRUE(d->Playlist.empty());
    EXPECT_EQ(d->Current, 0);
    EXPECT_TRUE(SceneCameraAt({1, 2, 3}));
    EXPECT_FLOAT_EQ(S.SceneCamera.Yaw, 40);
    EXPECT_FLOAT_EQ(Transforms.GetProjection()._34, 0);  // never set
}

TEST_F(Cameras, OneFixedCameraIsShownAndRestartedWithTheFade) {
    TNode_SaverController* d = Director();
    TNode_StaticCamera* cam = FixedCamera("Fixed", {1, 2, 3}, 1);
    cam->FOV = 60;
    S.SetServices(TransformsOnly());
    S.StartRunning();
    ASSERT_EQ(d->Playlist.size(), 1u);
    EXPECT_FLOAT_EQ(d->FadeAlpha, 0);  // no fade into the first camera
    Run(0.1f, 0.1f);
    EXPECT_TRUE(SceneCameraAt({1, 2, 3}));
    EXPECT_NEAR(S.SceneCamera.Yaw, 90, 1e-3f);  // unrotated: looking along +z
    EXPECT_NEAR(S.SceneCamera.Pitch, 0, 1e-3f);
    EXPECT_FLOAT_EQ(Transforms.GetProjection()._11, CameraProjection(60)._11);
    // The camera's one second has run out after 1.2 seconds in total, so it was restarted a moment
    // ago. Its time is nearly full again and the two-second fade has barely begun.
    Run(1.1f, 0.1f);  // its time ran out: the same camera again, fading in
    EXPECT_EQ(d->Current, 0);
    EXPECT_GT(d->FadeAlpha, 0.9f);
    EXPECT_GT(cam->TimeLeft, 0.7f);
    // Keeps the camera from running out during the next two seconds. With its usual one second it
    // would restart and begin the fade again.
    cam->TimeLeft = 10;
    Run(2.0f, 0.1f);  // the fade takes two seconds
    EXPECT_LT(d->FadeAlpha, 0.1f);
}

TEST_F(Cameras, TheDirectorNamesTheCameraItShows) {
    EXPECT_STREQ(TNode_SaverController::ShownCameraName(S), "");  // no director
    TNode_SaverController* d = Director();
    EXPECT_STREQ(TNode_SaverController::ShownCameraName(S), "");  // not started

    TNode_StaticCamera* cam = FixedCamera("Near", {1, 0, 0}, 5);
    S.StartRunning();
    EXPECT_STREQ(d->CurrentCameraName(), "Near");
    EXPECT_STREQ(TNode_SaverController::ShownCameraName(S), "Near");
    d->Current = 1;  // past the end
    EXPECT_STREQ(d->CurrentCameraName(), "");
    d->Current = 0;
    // The playlist entry outlives its camera, so the name must come out empty instead of being
    // read from the deleted node.
    S.DeleteNode(cam);  // the playlist still holds it
    EXPECT_STREQ(d->CurrentCameraName(), "");
}

TEST_F(Cameras, EveryCameraGetsItsTurnInAShuffledOrder) {
    TNode_SaverController* d = Director();
    TNode_StaticCamera* a = FixedCamera("A", {1, 0, 0}, 0.5f);
    TNode_StaticCamera* b = FixedCamera("B", {2, 0, 0}, 0.5f);
    TNode_CameraTrack* c = PathCamera("C");
    c->Path.Points[0].Speed = c->Path.Points[3].Speed = 3;  // one second for the path
    S.StartRunning();
    std::set<const void*> seen;
    // A full round takes 0.5 + 0.5 + 1 = 2 seconds and the loop covers 5, so each camera gets a
    // turn whatever the shuffled order is.
    for (int i = 0; i < 100; ++i) {
        Run(0.05f, 0.05f);
        const TPlaylistEntry& e = d->Playlist[static_cast<size_t>(d->Current)];
        seen.insert(e.Kind == kPathCamera ? static_cast<const void*>(e.Path) : e.Fixed);
    }
    EXPECT_EQ(seen, (std::set<const void*>{a, b, c}));

    // Each new round starts with another camera than the last round did.
    for (int round = 0; round < 20; ++round) {
        TPlaylistEntry first = d->Playlist.front();
        d->BuildPlaylist();
        ASSERT_EQ(d->Playlist.size(), 3u);
        EXPECT_FALSE(d->Playlist.front() == first) << round;
        EXPECT_EQ(d->Current, 0);
    }
}

TEST_F(Cameras, AFixedCameraWithTimeZeroIsSkippedInTheSameUpdate) {
    TNode_SaverController* d = Director();
    TNode_StaticCamera* zero = FixedCamera("Zero", {1, 0, 0}, 0);
    TNode_StaticCamera* five = FixedCamera("Five", {5, 0, 0}, 5);
    S.StartRunning();
    // Replaces the shuffled list with a fixed order, so that the camera with time zero is certain
    // to come first. SwitchCamera then makes entry 0 take effect.
    d->Playlist = {{kFixedCamera, nullptr, zero}, {kFixedCamera, nullptr, five}};
    d->Current = 0;
    d->SwitchCamera();
    S.Update(0.1f);
    EXPECT_EQ(d->Current, 1);
    EXPECT_NEAR(five->TimeLeft, 4.9f, 1e-4f);  // switched to, then counted by its own update
    S.Update(0.1f);
    EXPECT_TRUE(SceneCameraAt({5, 0, 0}));
}

TEST_F(Cameras, APathCameraHoldsAtAFrozenAnchorThenFlies) {
    Director();
    TNode_CameraTrack* cam = PathCamera("Fly");
    cam->Path.Points[0].FreezeTime = 2;
    S.StartRunning();
    Run(1.9f, 0.1f);
    EXPECT_TRUE(SceneCameraAt({0, 0, 0}));
    EXPECT_NEAR(S.SceneCamera.Yaw, 0, 1e-3f);  // along +x
    // The total is now 2.2 seconds. Two of them were spent holding at the anchor, which leaves 0.2
    // x 20 = 4 units of flight.
    Run(0.3f, 0.1f);
    EXPECT_NEAR(S.SceneCamera.X, 4, 0.5f);  // about 0.2 s at 20 units per second
    EXPECT_EQ(cam->Freeze, 0);
}

TEST_F(Cameras, APathCameraWithoutSegmentsDoesNotHoldTheDirectorForever) {
    TNode_SaverController* d = Director();
    // No points are added, so this camera has no path to finish. The playlist order is random, and
    // the test must hold whichever of the two cameras comes first.
    TNode_CameraTrack* dot = Add<TNode_CameraTrack>("CameraTrack", "Dot");
    FixedCamera("Fixed", {7, 0, 0}, 100);
    S.StartRunning();
    Run(0.3f, 0.1f);
    const TPlaylistEntry& e = d->Playlist[static_cast<size_t>(d->Current)];
    EXPECT_EQ(e.Kind, kFixedCamera);
    EXPECT_TRUE(SceneCameraAt({7, 0, 0}));
    EXPECT_EQ(dot->Path.SegmentCount, 0);
}

// ---- path camera -------------------------------------------------------------------------------

TEST_F(Cameras, ALookAtTargetTurnsTheCameraAtTheAnchorsSteeringSpeed) {
    TNode_CameraTrack* cam = PathCamera("Look");
    TCameraPoint& a = cam->Path.Points[0];
    a.UseTPoint = true;
    a.Target = {0, 0, 100};
    cam->Reset(0);
    EXPECT_NEAR(cam->Heading, 90, 1e-3f);  // starts facing the target

    cam->Heading = 0;
    cam->Advance(0.01f);  // factor 1 x 0.01 x 10: a tenth of the way
    float toTarget = DirectionAngle(-cam->CursorPosition.x, 100);
    EXPECT_NEAR(cam->Heading, 0.1f * toTarget, 0.01f);
    for (int i = 0; i < 100; ++i) cam->Advance(0.01f);
    // The camera moves along x while it turns, so the direction to the target has to be worked out
    // again from where it is now. Steering always lags a little behind, hence the tolerance of one
    // degree.
    toTarget = DirectionAngle(-cam->CursorPosition.x, 100 - cam->CursorPosition.z);
    EXPECT_NEAR(cam->Heading, toTarget, 1.0f);

    // The factor becomes 0.01 x 0.01 x 10 = 0.001, so one step covers about 0.09 of the 90
    // degrees.
    a.RotSpeed = 0.01f;  // a slow turn lags behind
    cam->Reset(0);
    cam->Heading = 0;
    cam->Advance(0.01f);
    EXPECT_LT(cam->Heading, 0.1f);
}

TEST_F(Cameras, AutomaticTangentsFollowTheNeighbouringAnchors) {
    TNode_CameraTrack* one = PathCamera("One");
    one->Path.Points[0].AutoGenTangent = true;
    one->Path.Points[3].AutoGenTangent = true;
    // Puts a tangent point far off the line, so the expected values can only come from Rebuild
    // overwriting it. The anchors are 30 apart and a tangent reaches 0.33 of that: 9.9 from the
    // start and 30 - 9.9 = 20.1 before the end.
    one->Path.Points[1].Pos = {0, 50, 0};
    one->Rebuild();
    ExpectNear(one->Path.Points[1].Pos, {9.9f, 0, 0});
    ExpectNear(one->Path.Points[2].Pos, {20.1f, 0, 0});

    TNode_CameraTrack* two = Add<TNode_CameraTrack>("CameraTrack", "Two");
    SetPoints(two, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {10, 0, 10}, {11, 0, 10}, {12, 0, 10}, {20, 0, 0}});
    two->Path.Points[3].AutoGenTangent = true;
    two->Rebuild();
    // The middle anchor at (10, 0, 10) is sqrt(100 + 100) from either neighbour, so the tangents
    // reach about 4.67. They run along x, parallel to the line between the two neighbours.
    float s = 0.33f * std::sqrt(200.0f);
    ExpectNear(two->Path.Points[4].Pos, {10 + s, 0, 10});
    ExpectNear(two->Path.Points[2].Pos, {10 - s, 0, 10});
    ExpectNear(two->Path.Points[1].Pos, {1, 0, 0});  // anchors without the flag keep theirs
}

TEST_F(Cameras, ViewingInTheEditorFliesTheSceneCameraAndStartsOverAtTheEnd) {
    TNode_CameraTrack* cam = PathCamera("View");
    // The path is 31 long so that its end does not fall on a step. At 2 units per step, a length
    // of 30 would be reached exactly, and rounding would decide when the flight starts over.
    SetPoints(cam, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {31, 0, 0}});
    EXPECT_TRUE(cam->SetViewing(true));
    Run(0.5f, 0.1f);
    EXPECT_NEAR(S.SceneCamera.X, 10, 0.01f);
    Run(1.1f, 0.1f);  // 32 units: past the end, started over
    EXPECT_NEAR(S.SceneCamera.X, 0, 1e-3f);
    TNode_CameraTrack* dot = Add<TNode_CameraTrack>("CameraTrack", "Dot");
    EXPECT_FALSE(dot->SetViewing(true));  // needs two points
}

TEST_F(Cameras, EditingRefusesWhatDoesNotFit) {
    TNode_CameraTrack* cam = Add<TNode_CameraTrack>("CameraTrack", "Edit");
    int added = 0;
    while (cam->AddAnchor({static_cast<float>(added + 1) * 10, 0, 0})) ++added;
    // 148 points are 50 anchors, at indices 0 to 147, with two tangent points between neighbours.
    // The loop above ends because AddAnchor refuses the next one.
    EXPECT_EQ(cam->Path.PointCount, 148);
    cam->SelectedPoint = 147;
    EXPECT_FALSE(cam->ToggleUseTarget());  // not on the last point
    EXPECT_FALSE(cam->SetSelectedTarget({1, 2, 3}));
    cam->SelectedPoint = 3;
    EXPECT_FALSE(cam->SetSelectedTarget({1, 2, 3}));  // only with a target in use
    EXPECT_TRUE(cam->ToggleUseTarget());
    EXPECT_TRUE(cam->SetSelectedTarget({1, 2, 3}));
    ExpectNear(cam->Path.Points[3].Target, {1, 2, 3});
    EXPECT_TRUE(cam->SetSelectedRotSpeed(0));
    EXPECT_FLOAT_EQ(cam->Path.Points[3].RotSpeed, 0.01f);
    cam->SetFOV(500);
    EXPECT_FLOAT_EQ(cam->FOV, 120);
    cam->SetFOV(1);
    EXPECT_FLOAT_EQ(cam->FOV, 5);
}

TEST_F(Cameras, PointsAreWrittenWithTargetsOnlyWhereUsed) {
    TNode_CameraTrack* cam = PathCamera("File");
    cam->Path.Points[0].UseTPoint = true;
    cam->Path.Points[0].Target = {1, 2, 3};
    cam->Path.Points[3].Target = {9, 9, 9};  // not in use: not written
    cam->Path.Points[3].AutoGenTangent = true;
    TSceneWriter w;
    cam->WriteProperties(w);
    const std::string& text = w.Str();
    // Searching backwards from position 0 can match only at the start, so this checks how the text
    // begins.
    EXPECT_EQ(text.rfind("          <Loped val=\"0\">\n</Loped>\n          <FOV val=\"45.000000\">\n</FOV>\n"
                         "          <Point>\n            <x val=\"0.000000\">\n</x>\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("            <UseTPoint val=\"1\">\n</UseTPoint>\n            <tx val=\"1.000000\">\n</tx>\n"),
              std::string::npos);
    EXPECT_EQ(text.find("9.000000"), std::string::npos);
    EXPECT_NE(text.find("            <RotSpeed val=\"1.000000\">\n</RotSpeed>\n"
                        "            <autoGenTangent val=\"1\">\n</autoGenTangent>\n          </Point>\n"),
              std::string::npos);

    TNode_CameraTrack* back = Add<TNode_CameraTrack>("CameraTrack", "Back");
    tinyxml2::XMLDocument doc;
    // The properties are several elements side by side, so they are wrapped in one root to make a
    // valid document. The added fifth point carries a tx value with its flag off, which must be
    // ignored on reading.
    std::string xml = "<Properties>" + text + "<Point><UseTPoint val=\"0\"/><tx val=\"5\"/></Point></Properties>";
    ASSERT_EQ(doc.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
    back->ReadProperties(doc.FirstChildElement());
    ASSERT_EQ(back->Path.PointCount, 5);  // the fifth point is kept, though it ends no segment
    // Segments are counted in whole groups of three after the first point: (5 - 1) / 3 gives 1.
    EXPECT_EQ(back->Path.SegmentCount, 1);
    EXPECT_FALSE(back->Path.Points[4].UseTPoint);
    ExpectNear(back->Path.Points[4].Target, {0, 0, 0});  // not in use: not read
    EXPECT_TRUE(back->Path.Points[0].UseTPoint);
    ExpectNear(back->Path.Points[0].Target, {1, 2, 3});
    ExpectNear(back->Path.Points[3].Target, {0, 0, 0});
    EXPECT_TRUE(back->Path.Points[3].AutoGenTangent);
}

// ---- fixed camera ------------------------------------------------------------------------------

TEST_F(Cameras, FixedCameraAnglesComeFromItsRotation) {
    TNode_StaticCamera* cam = FixedCamera("F", {0, 0, 0}, 3);
    cam->DeriveAngles();
    EXPECT_NEAR(cam->Yaw, 90, 1e-3f);
    EXPECT_NEAR(cam->Pitch, 0, 1e-3f);
    // The tilt is applied before the turn. Minus 30 degrees about x raises the view by 30, and 90
    // about y swings it from +z to +x, which is yaw 0.
    cam->Rotation = MatrixRotationX(DegToRad(-30)) * MatrixRotationY(DegToRad(90));
    cam->DeriveAngles();
    EXPECT_NEAR(cam->Pitch, 30, 1e-3f);
    EXPECT_NEAR(cam->Yaw, 0, 1e-3f);
    // Yaw is not checked here, since a view straight down has no heading.
    cam->Rotation = MatrixRotationX(DegToRad(90));  // straight down
    cam->DeriveAngles();
    EXPECT_NEAR(cam->Pitch, -90, 1e-3f);
}

TEST_F(Cameras, FixedCameraCountsDownOnlyWhileRunningAndViewsOnRequest) {
    TNode_StaticCamera* cam = FixedCamera("F", {4, 5, 6}, 3);
    cam->TimeLeft = 1;
    Run(0.5f, 0.1f);
    EXPECT_FLOAT_EQ(cam->TimeLeft, 1);
    S.StartRunning();
    Run(2, 0.1f);
    // Two seconds pass with one left on the clock, so the time must stop at 0 and not go negative.
    EXPECT_FLOAT_EQ(cam->TimeLeft, 0);
    // Viewing moves the scene camera at once, without an update. A later change of position is
    // picked up by the next update.
    cam->SetViewing(true);
    EXPECT_TRUE(SceneCameraAt({4, 5, 6}));
    cam->SetPosition(7, 8, 9);
    Run(0.1f, 0.1f);
    EXPECT_TRUE(SceneCameraAt({7, 8, 9}));
    cam->ShowPanel(true);
    EXPECT_FALSE(cam->Viewing);
}

}  // namespace
