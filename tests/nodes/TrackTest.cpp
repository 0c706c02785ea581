/*
 * Checks a Bézier path node, the modifier that moves its owner along such a path, and the angle
 * functions that steer it. The fixture holds one straight 30-unit path; Follow hangs a follower on
 * a node, StartRunning starts the following, and Run steps the scene so that the owner's position
 * can be read. Points lie in one array, an anchor at every third index from 0 with two handles
 * between, so n points make (n - 1) / 3 whole segments. Later tests edit the path through its
 * selected point and pass it through XML and back.
 */
#include <tinyxml2.h>

#include <cmath>

#include "LogicFixture.h"
#include "nodes/logic/TNode_GFX_Track.h"
#include "nodes/logic/TNode_Track.h"
#include "platform/Text.h"
#include "render/Math.h"
#include "scene/SceneValues.h"

namespace {

// Counts the activations it receives, as a trigger at the end of a path would.
class TNode_Counter : public TNode {
public:
    void SetActive(bool on) override {
        TNode::SetActive(on);
        if (on) ++Activations;
    }
    int Activations = 0;
};

// Writes straight into the path's array without a bounds check, so callers must stay within the
// 150 points a path holds. Rebuild brings the segment data in line with the new points before
// Reset(0) puts the cursor at the start.
void SetPoints(TNode_Track* track, std::vector<Vec3> points, float speed = 2) {
    track->Path.PointCount = static_cast<int>(points.size());
    for (size_t i = 0; i < points.size(); ++i) track->Path.Points[i] = TTrackPoint{points[i], speed};
    track->Rebuild();
    track->Reset(0);
}

void ExpectNear(const Vec3& v, const Vec3& want, float tolerance = 1e-3f) {
    EXPECT_NEAR(v.x, want.x, tolerance);
    EXPECT_NEAR(v.y, want.y, tolerance);
    EXPECT_NEAR(v.z, want.z, tolerance);
}

class Track : public LogicScene {
protected:
    void SetUp() override {
        LogicScene::SetUp();
        Path = Add<TNode_Track>("Track", "Road");
        // Straight along +x, 30 long, with the parameter bunched at the start.
        SetPoints(Path, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {30, 0, 0}});
    }
    // Builds a follower through the registry and hands it to its owner; the raw pointer returned
    // is only for reading and setting its fields. The default name is "road" while the fixture's
    // path is "Road", so these tests also rely on a lookup that ignores case.
    TNode_GFX_Track* Follow(TNode* owner, const char* track = "road", const char* trigger = "") {
        auto* gfx = dynamic_cast<TNode_GFX_Track*>(Reg.CreateModifier("Track"));
        EXPECT_NE(gfx, nullptr);
        gfx->SetScene(&S);
        gfx->AttachTo(owner);
        CopyText(gfx->TrackName, track);
        CopyText(gfx->TrigerName, trigger);
        owner->AddModifier(std::unique_ptr<TNode_GFX>(gfx));
        return gfx;
    }
    TNode_Track* Path = nullptr;
};

TEST_F(Track, SegmentLengthIsTheArcLength) {
    EXPECT_EQ(Path->Path.SegmentCount, 1);
    EXPECT_NEAR(Path->Path.SegmentLength[0], 30, 1e-3f);
    TNode_Track* arc = Add<TNode_Track>("Track", "Arc");
    // A quarter circle of radius 10 as a Bézier (handle 0.5523 r): length close to 5 pi.
    SetPoints(arc, {{10, 0, 0}, {10, 0, 5.5228f}, {5.5228f, 0, 10}, {0, 0, 10}});
    EXPECT_NEAR(arc->Path.SegmentLength[0], 15.708f, 0.01f);
}

// Speed counts in tens of units per second. The bunched handles tell travel by distance from
// travel by parameter: after 1 s of the 1.5 s lap the curve at parameter 2/3 is only at x = 0.22 +
// 0.89 + 8.89 = 10, while the follower must be at 20.
TEST_F(Track, FollowerMovesTwentyUnitsPerSecondAtSpeedTwoWhateverTheParameterSpacing) {
    TNode_Probe* car = AddProbe(S, "Probe", "Car");
    TNode_GFX_Track* gfx = Follow(car);
    S.StartRunning();
    EXPECT_TRUE(gfx->Following);
    ExpectNear(car->Position, {0, 0, 0});
    Run(1.0f, 1.0f / 60);
    ExpectNear(car->Position, {20, 0, 0}, 0.02f);
    EXPECT_EQ(car->Dirty, 0);  // set to 1 and updated once by the follower
}

// Writing the points directly gets a speed of 0 past the floor in SetSelectedSpeed, so the
// movement needs a floor of its own. At 0.1 units per second, 10 s give x = 1.
TEST_F(Track, ZeroSpeedStillCreepsAtATenthOfAUnitPerSecond) {
    SetPoints(Path, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {30, 0, 0}}, 0);
    TNode_Probe* car = AddProbe(S, "Probe", "Car");
    Follow(car);
    S.StartRunning();
    Run(10, 0.1f);
    EXPECT_NEAR(car->Position.x, 1.0f, 0.01f);
}

TEST_F(Track, SpeedIsInterpolatedBetweenAnchors) {
    SetPoints(Path, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
    // The handles keep speed 2 and must not count. Half way, the anchors alone give (2 + 4) / 2 =
    // 3, whereas a Bézier blend of all four values would give 2.25.
    Path->Path.Points[3].Speed = 4;
    Path->Reset(0);
    Path->Distance = 15;
    Path->Advance(0.1f);
    // The speed is taken where the step begins: 3 at distance 15, so the step ends at 15 + 3 * 10
    // * 0.1 = 18. At 18 itself it would be 3.2.
    EXPECT_NEAR(Path->CurrentSpeed, 3, 1e-3f);
    EXPECT_NEAR(Path->Distance, 18, 1e-3f);
}

// A step of 0.1 s covers 2 units of the 30-unit lap. 14 steps stop at 28, 16 make 32, which is one
// lap and 2 units, and 15 more make 62, which completes the second lap.
TEST_F(Track, AtTheEndTheFollowerJumpsToTheStartAndActivatesTheTriggerOncePerLap) {
    auto counter = std::make_unique<TNode_Counter>();
    counter->SetName("Lap");
    // Otherwise StartRunning would activate the counter and add an activation that no lap caused.
    counter->ActiveOnStartUp = false;
    auto* lap = static_cast<TNode_Counter*>(S.AddNode(std::move(counter)));
    TNode_Probe* car = AddProbe(S, "Probe", "Car");
    Follow(car, "Road", "LAP");
    S.StartRunning();
    Run(1.4f, 0.1f);
    EXPECT_EQ(lap->Activations, 0);
    EXPECT_NEAR(car->Position.x, 28, 0.02f);
    Run(0.2f, 0.1f);
    EXPECT_EQ(lap->Activations, 1);
    EXPECT_NEAR(car->Position.x, 2, 0.02f);  // back at the start, 2 units in
    Run(1.5f, 0.1f);
    EXPECT_EQ(lap->Activations, 2);
}

// Distance grows with the time the owner is active, not with the scene's clock. 3 s pass in all,
// but only 0.5 + 0.5 s of them count, which gives 20 units.
TEST_F(Track, AnInactiveOwnerStandsStillButKeepsItsPlace) {
    TNode_Probe* car = AddProbe(S, "Probe", "Car");
    car->ActiveOnStartUp = false;
    Follow(car);
    S.StartRunning();
    Run(1, 0.1f);
    EXPECT_NEAR(car->Position.x, 0, 1e-3f);
    car->SetActive(true);
    Run(0.5f, 0.1f);
    EXPECT_NEAR(car->Position.x, 10, 0.02f);
    car->SetActive(false);
    Run(1, 0.1f);
    EXPECT_NEAR(car->Position.x, 10, 0.02f);
    car->SetActive(true);
    Run(0.5f, 0.1f);
    EXPECT_NEAR(car->Position.x, 20, 0.02f);
}

// Both followers use the same path node, so each has to keep its own place on it. With one shared
// cursor, the steps of b would push a along as well.
TEST_F(Track, TwoFollowersOfOneTrackMoveIndependently) {
    TNode_Probe* a = AddProbe(S, "Probe", "A");
    TNode_Probe* b = AddProbe(S, "Probe", "B");
    b->ActiveOnStartUp = false;
    Follow(a);
    Follow(b);
    S.StartRunning();
    Run(0.5f, 0.05f);
    b->SetActive(true);
    Run(0.5f, 0.05f);
    EXPECT_NEAR(a->Position.x, 20, 0.05f);
    EXPECT_NEAR(b->Position.x, 10, 0.05f);
}

TEST_F(Track, StoppingPutsTheOwnerBackAndATrackWithoutSegmentsIsNeverFollowed) {
    TNode_Probe* car = AddProbe(S, "Probe", "Car");
    car->SetPosition(5, 6, 7);
    TNode_GFX_Track* gfx = Follow(car);
    TNode_Probe* idle = AddProbe(S, "Probe", "Idle");
    idle->SetPosition(1, 1, 1);
    Add<TNode_Track>("Track", "Dot");  // one point
    TNode_GFX_Track* none = Follow(idle, "Dot");
    TNode_GFX_Track* missing = Follow(AddProbe(S, "Probe", "Lost"), "NoSuchTrack");
    S.StartRunning();
    // One point gives (1 - 1) / 3 = 0 segments, and the other name matches no node. Both followers
    // stay off from the start of the run.
    EXPECT_FALSE(none->Following);
    EXPECT_FALSE(missing->Following);
    Run(0.5f, 0.1f);
    EXPECT_GT(car->Position.x, 5);
    ExpectNear(idle->Position, {1, 1, 1});
    S.StopRunning();
    EXPECT_FALSE(gfx->Following);
    ExpectNear(car->Position, {5, 6, 7});
    ExpectNear(idle->Position, {1, 1, 1});
}

TEST_F(Track, TheOwnerFacesAlongThePathWithItsPlusXAxis) {
    // The path starts along +z and headings are measured from +x towards +z, hence the 90 below.
    // The later points rise, which makes the pitch positive.
    SetPoints(Path, {{0, 0, 0}, {0, 0, 1}, {0, 10, 11}, {0, 30, 30}});  // towards +z, climbing
    TNode_Probe* car = AddProbe(S, "Probe", "Car");
    TNode_GFX_Track* gfx = Follow(car);
    S.StartRunning();
    Run(1.0f / 60, 1.0f / 60);
    // At 60 frames per second the steering factor is above 1: the angles follow the path.
    EXPECT_NEAR(gfx->Heading, 90, 0.01f);
    EXPECT_GT(gfx->Pitch, 0);
    Vec3 forward = Vec3TransformNormal(Vec3{1, 0, 0}, car->Rotation);
    float h = DegToRad(gfx->Heading), p = DegToRad(gfx->Pitch);
    ExpectNear(forward, {std::cos(p) * std::cos(h), std::sin(p), std::cos(p) * std::sin(h)}, 1e-4f);
    // An extra turn in degrees on top of the steered heading. The path lies in the plane x = 0, so
    // after a quarter turn the owner's x axis has no z part left.
    gfx->Rotate = 90;
    Run(1.0f / 60, 1.0f / 60);
    forward = Vec3TransformNormal(Vec3{1, 0, 0}, car->Rotation);
    EXPECT_NEAR(forward.z, 0, 1e-4f);  // turned a quarter away from the travel direction
}

// The track goes away in mid-run while the follower is still attached to the car. The next updates
// must notice this and end the following.
TEST_F(Track, DeletedTrackStopsItsFollowers) {
    TNode_Probe* car = AddProbe(S, "Probe", "Car");
    TNode_GFX_Track* gfx = Follow(car);
    S.StartRunning();
    Run(0.2f, 0.1f);
    S.DeleteNode(Path);
    Run(0.2f, 0.1f);
    EXPECT_FALSE(gfx->Following);
}

TEST_F(Track, DegenerateAndHugeStepsEndInsteadOfLooping) {
    // All four points coincide, so the segment has length 0 and no step makes progress along it.
    // Advance must still return, with the cursor on the point.
    TNode_Track* dot = Add<TNode_Track>("Track", "Flat");
    SetPoints(dot, {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}});
    dot->Advance(1000);
    ExpectNear(dot->CursorPosition, {5, 5, 5});
    // This asks for about 2e31 units on a 30-unit path. Taking off 30 at a time would not even
    // change a float of that size, so Advance has to stop at the end instead of counting laps.
    Path->Advance(1e30f);
    EXPECT_TRUE(Path->EndReached);
    EXPECT_TRUE(std::isfinite(Path->CursorPosition.x));
    EXPECT_GE(Path->Distance, 0);
    EXPECT_LE(Path->Distance, Path->Path.SegmentLength[0]);
    Path->Advance(NAN);  // treated as a tiny step
    EXPECT_TRUE(std::isfinite(Path->Distance));
}

// The scene is not running here, so the node moves its own cursor. From 10, another 1.5 s adds 30
// and passes the end at 30; the cursor goes to 0 and the excess of 10 is dropped.
TEST_F(Track, PreviewRunsOnlyWhileSelected) {
    Path->Update(0.5f);
    EXPECT_FLOAT_EQ(Path->Distance, 0);
    Path->SetSelected(true);
    Path->Update(0.5f);
    EXPECT_NEAR(Path->Distance, 10, 1e-3f);
    Path->Update(1.5f);  // past the end: back to the start
    EXPECT_FLOAT_EQ(Path->Distance, 0);
    EXPECT_EQ(Path->Segment, 0);
}

TEST(Steering, DirectionAnglesAndTheShortWayRound) {
    // Angles are in degrees from +x towards +z and lie in 0 to 360, so (1, -1) is 315 and not -45.
    // A zero direction has no angle and yields 0.
    struct Case {
        float dx, dz, angle;
    } cases[] = {{1, 0, 0}, {0, 1, 90}, {-1, 0, 180}, {0, -1, 270}, {1, -1, 315}, {-1, -1, 225}, {-1, 1, 135}, {0, 0, 0}};
    for (const Case& c : cases) EXPECT_NEAR(DirectionAngle(c.dx, c.dz), c.angle, 1e-3f) << c.dx << "," << c.dz;

    Vec3 d{std::cos(DegToRad(10)), 0, std::sin(DegToRad(10))};
    // From 350 to 10 the long way would be 340 degrees down. Half of the short way reaches 360,
    // which wraps to 0. The direction is level, so the pitch heads for 0 too.
    float heading = 350, pitch = 20;
    SteerTowards(heading, pitch, d, 0.5f);  // half of the 20 degrees across 0
    EXPECT_NEAR(heading, 0, 1e-3f);
    EXPECT_NEAR(pitch, 10, 1e-3f);
    // A factor above 1 counts as 1. Unclamped, this would overshoot to heading 20 and pitch -10.
    SteerTowards(heading, pitch, d, 2.0f);
    EXPECT_NEAR(heading, 10, 1e-3f);
    EXPECT_NEAR(pitch, 0, 1e-3f);
    // Taking off two full turns leaves 5, and a full step from there lands on 10.
    heading = 725;  // out of range from data
    SteerTowards(heading, pitch, d, 1.0f);
    EXPECT_NEAR(heading, 10, 1e-3f);
}

// ---- editing -----------------------------------------------------------------------------------

TEST_F(Track, AddingAnAnchorPlacesHandlesSevenUnitsOutAndKeepsTangentsSmooth) {
    TNode_Track* t = Add<TNode_Track>("Track", "New");
    SetPoints(t, {{0, 0, 0}});
    ASSERT_TRUE(t->AddAnchor({30, 0, 0}));
    EXPECT_EQ(t->Path.PointCount, 4);
    EXPECT_EQ(t->SelectedPoint, 3);
    ExpectNear(t->Path.Points[1].Pos, {7, 0, 0});
    ExpectNear(t->Path.Points[2].Pos, {23, 0, 0});
    EXPECT_FLOAT_EQ(t->Path.Points[3].Speed, 2);
    ASSERT_TRUE(t->AddAnchor({30, 0, 30}));
    EXPECT_EQ(t->Path.PointCount, 7);
    ExpectNear(t->Path.Points[4].Pos, {37, 0, 0});  // continues the tangent through anchor 3
    // Inserting after the first anchor keeps anchor 3's handle on the far side of the new one.
    t->SelectedPoint = 0;
    // The three new points go in right after index 0, so the old anchor 3 moves to index 6.
    ASSERT_TRUE(t->AddAnchor({0, 0, 20}));
    EXPECT_EQ(t->Path.PointCount, 10);
    ExpectNear(t->Path.Points[3].Pos, {0, 0, 20});
    Vec3 in = t->Path.Points[3].Pos - t->Path.Points[2].Pos, out = t->Path.Points[4].Pos - t->Path.Points[3].Pos;
    EXPECT_NEAR(Vec3Dot(Vec3Normalize(in), Vec3Normalize(out)), 1, 1e-4f);
    ExpectNear(t->Path.Points[6].Pos, {30, 0, 0});
    EXPECT_EQ(t->Path.SegmentCount, 3);
    // Only after an anchor.
    t->SelectedPoint = 1;
    EXPECT_FALSE(t->AddAnchor({1, 1, 1}));
}

TEST_F(Track, AddingIsRefusedWhenThePathIsFull) {
    TNode_Track* t = Add<TNode_Track>("Track", "Long");
    int added = 0;
    while (t->AddAnchor({static_cast<float>(added + 1) * 10, 0, 0})) ++added;
    // The node begins with one point and each anchor brings two handles: 1 + 49 * 3 = 148. One
    // more would need 151, over the limit of 150.
    EXPECT_EQ(added, 49);
    EXPECT_EQ(t->Path.PointCount, 148);
    EXPECT_EQ(t->Path.SegmentCount, 49);
}

TEST_F(Track, DeletingRemovesAnAnchorWithItsHandles) {
    TNode_Track* t = Add<TNode_Track>("Track", "Del");
    SetPoints(t, {{0, 0, 0}});
    for (float x : {10.0f, 20.0f, 30.0f}) t->AddAnchor({x, 0, 0});
    t->SelectedPoint = 6;
    // An inner anchor takes the handle on either side with it, here points 5 to 7, so the anchor
    // at x = 30 moves from index 9 to 6.
    ASSERT_TRUE(t->DeleteSelectedAnchor());
    EXPECT_EQ(t->Path.PointCount, 7);
    ExpectNear(t->Path.Points[6].Pos, {30, 0, 0});
    ExpectNear(t->Path.Points[3].Pos, {10, 0, 0});
    t->SelectedPoint = 6;  // the last anchor takes the two points before it
    ASSERT_TRUE(t->DeleteSelectedAnchor());
    EXPECT_EQ(t->Path.PointCount, 4);
    ExpectNear(t->Path.Points[3].Pos, {10, 0, 0});
    t->SelectedPoint = 0;  // the first takes the two after it
    ASSERT_TRUE(t->DeleteSelectedAnchor());
    EXPECT_EQ(t->Path.PointCount, 1);
    ExpectNear(t->Path.Points[0].Pos, {10, 0, 0});
    EXPECT_FALSE(t->DeleteSelectedAnchor());  // the last point stays
}

TEST_F(Track, ClosingTheLoopJoinsTheEndsSmoothly) {
    TNode_Track* t = Add<TNode_Track>("Track", "Ring");
    SetPoints(t, {{0, 0, 0}, {5, 0, 0}, {20, 0, 5}, {20, 0, 20}});
    EXPECT_FALSE(t->ToggleLoop());  // 4 points are too few
    SetPoints(t, {{0, 0, 0}, {5, 0, 0}, {20, 0, 5}, {20, 0, 20}, {20, 0, 30}, {2, 0, 27}, {1, 0, 25}});
    t->Path.Points[0].Speed = 3;
    ASSERT_TRUE(t->ToggleLoop());
    EXPECT_TRUE(t->Path.Looped);
    // Closing moves the last anchor onto the first and copies its speed, so position and speed
    // agree where one lap ends and the next begins.
    ExpectNear(t->Path.Points[6].Pos, {0, 0, 0});
    EXPECT_FLOAT_EQ(t->Path.Points[6].Speed, 3);
    // The last handle lies opposite the first, at its old distance (sqrt 5) from the anchor.
    ExpectNear(t->Path.Points[5].Pos, {-std::sqrt(5.0f), 0, 0});
    // Deleting on a loop of 7 points is refused; moving the first anchor moves the last too.
    t->SelectedPoint = 3;
    EXPECT_FALSE(t->DeleteSelectedAnchor());
    t->SelectedPoint = 0;
    t->MoveSelectedPoint({0, 2, 0});
    ExpectNear(t->Path.Points[6].Pos, {0, 2, 0});
    ExpectNear(t->Path.Points[1].Pos, {5, 2, 0});
    ExpectNear(t->Path.Points[5].Pos, {-std::sqrt(5.0f), 2, 0});
    ASSERT_TRUE(t->ToggleLoop());
    EXPECT_FALSE(t->Path.Looped);
}

TEST_F(Track, MovingPointsKeepsHandlesAttached) {
    TNode_Track* t = Add<TNode_Track>("Track", "Edit");
    SetPoints(t, {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {15, 0, 0}, {20, 0, 0}, {25, 0, 0}, {30, 0, 0}});
    t->SelectedPoint = 3;  // an anchor drags both of its handles
    t->MoveSelectedPoint({15, 4, 0});
    ExpectNear(t->Path.Points[2].Pos, {10, 4, 0});
    ExpectNear(t->Path.Points[4].Pos, {20, 4, 0});
    ExpectNear(t->Path.Points[1].Pos, {5, 0, 0});
    t->SelectedPoint = 4;  // a handle swings the other one round, keeping its length 5
    t->MoveSelectedPoint({15, 4, 10});
    // The dragged handle now points towards +z at length 10, so its partner goes to the opposite
    // side, towards -z, at its own length.
    ExpectNear(t->Path.Points[2].Pos, {15, 4, -5});
    t->SelectedPoint = 3;
    // The handles turn about their anchor, which stays in place. The quarter turn takes the offset
    // (0, 0, 10) to (10, 0, 0) and (0, 0, -5) to (-5, 0, 0).
    t->RotateSelectedPoint(MatrixRotationY(DegToRad(90)));
    ExpectNear(t->Path.Points[4].Pos, {25, 4, 0});
    ExpectNear(t->Path.Points[2].Pos, {10, 4, 0});
    ExpectNear(t->Path.Points[3].Pos, {15, 4, 0});
    t->SelectedPoint = 3;
    // Zero is accepted but raised to the floor of 0.01. Speeds belong to anchors, so the same call
    // on handle 4 is refused.
    EXPECT_TRUE(t->SetSelectedSpeed(0));
    EXPECT_FLOAT_EQ(t->Path.Points[3].Speed, 0.01f);
    t->SelectedPoint = 4;
    EXPECT_FALSE(t->SetSelectedSpeed(3));
}

// ---- file ----------------------------------------------------------------------------------------

void ReadTrack(TNode_Track* t, const std::string& body) {
    // ReadProperties takes the element whose children it reads, so the body is wrapped in one. A
    // failed ASSERT leaves only this helper, not the calling test.
    tinyxml2::XMLDocument doc;
    std::string xml = "<Properties>" + body + "</Properties>";
    ASSERT_EQ(doc.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
    t->ReadProperties(doc.FirstChildElement());
}

TEST_F(Track, ReadingTakesLoopOnlyForOneAndAtMost150Points) {
    TNode_Track* t = Add<TNode_Track>("Track", "File");
    ReadTrack(t, "<Loped val=\"2\"/><Point><x val=\"1\"/><y val=\"oops\"/></Point><Point/><Point/><Point><z val=\"9\"/><Speed val=\"3\"/></Point>");
    EXPECT_FALSE(t->Path.Looped);
    ASSERT_EQ(t->Path.PointCount, 4);
    ExpectNear(t->Path.Points[0].Pos, {1, 0, 0});
    EXPECT_FLOAT_EQ(t->Path.Points[0].Speed, 2);  // missing speed keeps 2
    EXPECT_FLOAT_EQ(t->Path.Points[3].Speed, 3);
    EXPECT_EQ(t->Path.SegmentCount, 1);

    std::string many = "<Loped val=\"1\"/>";
    // Reading must stop at the array's limit; point 149 shows that the first 150 are kept, not the
    // last.
    for (int i = 0; i < 100000; ++i) many += "<Point><x val=\"" + std::to_string(i) + "\"/></Point>";
    ReadTrack(t, many);
    EXPECT_TRUE(t->Path.Looped);
    EXPECT_EQ(t->Path.PointCount, 150);  // 150 read and kept; 49 whole segments are followed
    EXPECT_FLOAT_EQ(t->Path.Points[149].Pos.x, 149);
    EXPECT_EQ(t->Path.SegmentCount, 49);
}

TEST_F(Track, PointsAfterTheLastAnchorAreKeptAndWrittenBackButNotFollowed) {
    // None of these has the form 3k + 1: 2 makes no whole segment, while 5 and 6 make one and
    // leave 1 or 2 points over.
    for (int count : {2, 5, 6}) {
        TNode_Track* t = Add<TNode_Track>("Track", ("Odd" + std::to_string(count)).c_str());
        std::string body = "<Loped val=\"0\"/>";
        for (int i = 0; i < count; ++i) body += "<Point><x val=\"" + std::to_string(10 * i) + "\"/></Point>";
        ReadTrack(t, body);
        ASSERT_EQ(t->Path.PointCount, count);
        EXPECT_EQ(t->Path.SegmentCount, (count - 1) / 3);
        for (int s = t->Path.SegmentCount; s < kPathMaxSegments; ++s) EXPECT_EQ(t->Path.SegmentLength[s], 0);

        TSceneWriter first;
        t->WriteProperties(first);
        TNode_Track* back = Add<TNode_Track>("Track", "Back");
        ReadTrack(back, first.Str());
        TSceneWriter second;
        back->WriteProperties(second);
        EXPECT_EQ(second.Str(), first.Str()) << count << " points";
        // Equal texts would also result if both had lost the leftover points, so the last x is
        // looked for as well, 40.000000 for a count of 5.
        EXPECT_NE(first.Str().find("<x val=\"" + std::to_string(10 * (count - 1)) + ".000000\">"), std::string::npos);
    }
}

}  // namespace
