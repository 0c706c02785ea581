/*
 * Moves one cursor along a chain of cubic segments and keeps it valid while the points are edited.
 * Anchors sit at every third index of Path.Points, so segment k runs from point 3k to point 3k +
 * 3, and Distance counts from the start of the current segment. Advance turns speed into distance,
 * lets WrapDistance pick the segment, then places the cursor and steers its heading. After a
 * change to the points, Rebuild has to come before Reset, which relies on the fresh SegmentCount.
 */
#include "nodes/logic/TNode_Track.h"

#include "nodes/logic/PathDrawing.h"

#include <tinyxml2.h>

#include "nodes/logic/PathKeys.h"
#include "scene/SceneValues.h"
#include "scene/TScene.h"

void TNode_Track::Init() {
    RenderOrder = 1;
    BoxShown = false;
    Path = {};
    if (Scene) {
        // A new track starts where the scene camera stands; without a scene the point keeps its
        // default.
        Path.Points[0].Pos = {Scene->SceneCamera.X, Scene->SceneCamera.Y, Scene->SceneCamera.Z};
        Scene->RegisterRender(this, 1);
        Scene->AddToTypeIndex(this, "Track");
    }
    Rebuild();
    Reset(0);
}

void TNode_Track::Release() {
    if (!Scene) return;
    Scene->UnregisterRender(this);
    Scene->RemoveFromTypeIndex(this, "Track");
}

void TNode_Track::Update(float dt) {
    TNode::Update(dt);
    if (!Selected || Path.SegmentCount < 1) return;
    Advance(dt);
    // Each preview lap starts afresh: without this the distance carried over the wrap and the
    // lagging heading would enter the next lap.
    if (EndReached) {
        Distance = 0;
        Segment = 0;
        Reset(0);
    }
}

void TNode_Track::Render() {
    if (!Selected) return;
    if (CRenderDevice* device = ServicesOf(Scene).Device) DrawPathEditor(*device, Path, SelectedPoint, CursorPosition);
}

namespace {

// A point's keys in file order, for writing and reading.
template <class Point, class Visit>
void PointKeys(Point& p, Visit visit) {
    visit("x", p.Pos.x);
    visit("y", p.Pos.y);
    visit("z", p.Pos.z);
    visit("Speed", p.Speed);
}

}  // namespace

void TNode_Track::DeclareProperties(TPropertyTable<TNode_Track>& t) {
    t.Section(
        "Loped", [](TNode_Track& n, TSceneWriter& w, int level) { WriteLoopKey(n.Path, w, level); },
        [](TNode_Track& n, const tinyxml2::XMLElement* e) { ReadLoopKey(n.Path, e); });
    t.Section(
        "Point",
        [](TNode_Track& n, TSceneWriter& w, int level) {
            WritePointList(n.Path, w, level, [](auto& p, auto visit) { PointKeys(p, visit); });
        },
        [](TNode_Track& n, const tinyxml2::XMLElement* e) {
            ReadPointList(n.Path, e, "Track", n.Name, "track", [](auto& p, auto visit) { PointKeys(p, visit); });
        });
}

void TNode_Track::ReadProperties(const tinyxml2::XMLElement* e) {
    TNode::ReadProperties(e);
    Rebuild();
    Reset(0);
}

void TNode_Track::Rebuild() { Path.RebuildLengths(); }

void TNode_Track::Reset(int a) {
    EndReached = false;
    Distance = 0;
    // With 3 segments, 7 becomes 2 and -1 becomes 0. The inner max keeps the upper bound from
    // falling below the lower one when there are no segments.
    Segment = std::clamp(a, 0, std::max(0, Path.SegmentCount - 1));
    if (Path.SegmentCount < 1) {
        CursorPosition = Path.Points[0].Pos;
        Heading = Pitch = 0;
        return;
    }
    // The curve parameter runs against the travel: 1 is the segment's start and 0.965 lies
    // slightly further on, so the difference points forward.
    CursorPosition = Path.At(Segment, 1);
    Vec3 d = Vec3Normalize(Path.At(Segment, 0.965f) - CursorPosition);
    Pitch = DirectionPitch(d);
    Heading = DirectionAngle(d.x, d.z);
}

void TNode_Track::Advance(float dt) {
    EndReached = false;
    // Written as a negated test so that NaN, like zero and negative steps, is replaced by a tiny
    // step.
    if (!(dt > 0)) dt = 0.0001f;
    if (Path.SegmentCount < 1) return;
    if (Segment < 0 || Segment >= Path.SegmentCount) Segment = 0;

    float s0 = Path.Points[3 * Segment].Speed, s3 = Path.Points[3 * Segment + 3].Speed;
    float length = Path.SegmentLength[Segment];
    // Linear between the two anchors: speeds 2 and 4 on a length of 10 give 3 at Distance 5. A
    // segment without length uses its first speed, which avoids dividing by zero.
    CurrentSpeed = length > 0 ? s0 + (s3 - s0) * Distance / length : s0;
    // The floor keeps the cursor moving forward when an anchor holds a zero or negative speed, and
    // it catches NaN too.
    if (!(CurrentSpeed >= 0.01f)) CurrentSpeed = 0.01f;
    // At speed 3 a step of 0.02 seconds adds 0.6 to Distance.
    Distance += dt * CurrentSpeed * 10;
    EndReached = WrapDistance(Distance, Segment, Path.SegmentLength, Path.SegmentCount);

    Vec3 p[4];
    Path.Segment(Segment, p);
    TCurveLocation at = LocateOnCurve(p, Distance);
    CursorPosition = at.Position;
    // The position has already moved here; only the heading stays as it was.
    if (!at.Turn) return;
    SteerTowards(Heading, Pitch, LookAhead(p, at), dt * TurnRate * 10);
}

bool TNode_Track::AddAnchor(const Vec3& at) {
    int added = Path.InsertAnchorAfter(SelectedPoint, at, TTrackPoint{});
    // A refused insertion leaves the selection and the cursor untouched.
    if (added < 0) return false;
    SelectedPoint = added;
    Rebuild();
    Reset(0);
    return true;
}

bool TNode_Track::DeleteSelectedAnchor() {
    int next = Path.DeleteAnchor(SelectedPoint);
    if (next < 0) return false;
    SelectedPoint = next;
    Rebuild();
    Reset(0);
    return true;
}

bool TNode_Track::ToggleLoop() {
    if (!Path.SetLooped(!Path.Looped)) return false;
    Rebuild();
    Reset(0);
    return true;
}

void TNode_Track::MoveSelectedPoint(const Vec3& to) {
    Path.MovePoint(SelectedPoint, to);
    Rebuild();
    Reset(0);
}

void TNode_Track::RotateSelectedPoint(const Matrix& rotation) {
    Path.RotateAnchor(SelectedPoint, rotation);
    Rebuild();
    Reset(0);
}

bool TNode_Track::SetSelectedSpeed(float speed) {
    if (!Path.IsAnchor(SelectedPoint)) return false;
    Path.Points[SelectedPoint].Speed = speed == 0 ? 0.01f : speed;
    // The closing anchor takes the first one's speed, so the speed does not jump when the cursor
    // wraps from the last segment to the first.
    if (Path.Looped && SelectedPoint == 0) Path.Points[Path.Last()].Speed = Path.Points[0].Speed;
    Rebuild();
    Reset(0);
    return true;
}
