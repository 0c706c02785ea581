/*
 * Moves a cursor along the chained curve segments of Path and steers a heading and pitch with it,
 * either to look through in the editor or as a preview run. Update calls Advance, which turns time
 * into Distance within Segment and then into a position and direction; WriteSceneCamera copies the
 * result to the scene camera. Changes to the path go through Edited, which rebuilds handles and
 * lengths and then restarts the run, because Advance needs lengths that match the points. While
 * Viewing, the scene camera follows the path and EditorCamera keeps the one to put back.
 */
#include "nodes/logic/TNode_CameraTrack.h"

#include <tinyxml2.h>

#include <utility>

#include "mesh/EditorMesh.h"
#include "nodes/logic/PathDrawing.h"
#include "nodes/logic/PathKeys.h"
#include "scene/SceneValues.h"
#include "scene/TScene.h"

// The first point starts where the scene camera stands. Rebuild comes before Reset because Reset
// samples the curve that the automatic handles shape.
void TNode_CameraTrack::Init() {
    RenderOrder = 1;
    Path = {};
    if (Scene) {
        Path.Points[0].Pos = {Scene->SceneCamera.X, Scene->SceneCamera.Y, Scene->SceneCamera.Z};
        Scene->RegisterRender(this, 1);
        Scene->AddToTypeIndex(this, "CameraTrack");
    }
    Rebuild();
    Reset(0);
}

// Viewing ends first, while the scene is still there to take the editor camera back.
void TNode_CameraTrack::Release() {
    SetViewing(false);
    if (!Scene) return;
    Scene->UnregisterRender(this);
    Scene->RemoveFromTypeIndex(this, "CameraTrack");
}

void TNode_CameraTrack::Render() {
    if (!Scene || Scene->IsSceneRunning() || Viewing) return;
    if (Selected) {
        if (CRenderDevice* device = ServicesOf(Scene).Device) {
            // SelectTarget selects the anchor too, so -1 is passed in place of the point to
            // highlight only the target's box.
            const bool target = TargetSelected();
            DrawPathEditor(*device, Path, target ? -1 : SelectedPoint, CursorPosition);
            // Each target in use as a box of its own, joined to its anchor, so it can be seen and
            // picked like the points.
            std::vector<Vec3> lines;
            for (int i = 0; i < Path.PointCount; ++i) {
                if (!Path.IsAnchor(i) || !Path.Points[i].UseTPoint) continue;
                const Vec3& t = Path.Points[i].Target;
                lines.insert(lines.end(), {Path.Points[i].Pos, t});
                device->Markers().DrawMarkerBox(t.x, t.y, t.z, 0.25f,
                                                target && i == SelectedTarget ? kPathSelectedPointColor
                                                                              : kPathTargetColor);
            }
            device->Markers().DrawWorldLines(lines.data(), static_cast<uint32_t>(lines.size()), false,
                                             kPathCursorColor);
        }
    }
    if (!Selected && !Scene->AreEditorIconsShown()) return;
    // The icon looks along +z: pitch it up, then turn +z to the heading (measured from +x
    // towards +z).
    const Matrix turn = MatrixRotationX(-DegToRad(Pitch)) * MatrixRotationY(DegToRad(90.0f - Heading));
    DrawEditorMesh(Scene, "camera.EMD", turn, CursorPosition);
}

void TNode_CameraTrack::WriteSceneCamera() {
    if (!Scene) return;
    Scene->SceneCamera.X = CursorPosition.x;
    Scene->SceneCamera.Y = CursorPosition.y;
    Scene->SceneCamera.Z = CursorPosition.z;
    Scene->SceneCamera.Yaw = Heading;
    Scene->SceneCamera.Pitch = Pitch;
}

void TNode_CameraTrack::Update(float dt) {
    TNode::Update(dt);
    if (Viewing) {
        Advance(dt);
        WriteSceneCamera();
        // On reaching the end the camera is written a second time after the reset, so the frame
        // shows the start of the next run.
        if (EndReached) {
            Reset(0);
            WriteSceneCamera();
        }
    } else if (Selected && Path.SegmentCount >= 1) {
        Advance(dt);
        if (EndReached) Reset(0);
    }
}

namespace {

// A point's keys in file order, for writing and reading. The target's keys are there only while
// the point uses it: reading, the flag is read before it is looked at.
template <class Point, class Visit>
void PointKeys(Point& p, Visit visit) {
    visit("x", p.Pos.x);
    visit("y", p.Pos.y);
    visit("z", p.Pos.z);
    visit("UseTPoint", OneFlag(p.UseTPoint));
    // A target that is switched off is not written, so its position lasts only until the node is
    // saved and loaded again.
    if (p.UseTPoint) {
        visit("tx", p.Target.x);
        visit("ty", p.Target.y);
        visit("tz", p.Target.z);
    }
    visit("Speed", p.Speed);
    visit("FreezeTime", p.FreezeTime);
    visit("RotSpeed", p.RotSpeed);
    visit("autoGenTangent", p.AutoGenTangent);
}

}  // namespace

void TNode_CameraTrack::DeclareProperties(TPropertyTable<TNode_CameraTrack>& t) {
    t.Section(
        "Loped", [](TNode_CameraTrack& n, TSceneWriter& w, int level) { WriteLoopKey(n.Path, w, level); },
        [](TNode_CameraTrack& n, const tinyxml2::XMLElement* e) { ReadLoopKey(n.Path, e); });
    t.Float("FOV", "", &TNode_CameraTrack::FOV);
    t.Section(
        "Point",
        [](TNode_CameraTrack& n, TSceneWriter& w, int level) {
            WritePointList(n.Path, w, level, [](auto& p, auto visit) { PointKeys(p, visit); });
        },
        [](TNode_CameraTrack& n, const tinyxml2::XMLElement* e) {
            ReadPointList(n.Path, e, "CameraTrack", n.Name, "path", [](auto& p, auto visit) { PointKeys(p, visit); });
        });
}

// Lengths are not among the saved keys, and anchors with automatic tangents get their handles
// computed afresh from the loaded positions.
void TNode_CameraTrack::ReadProperties(const tinyxml2::XMLElement* e) {
    TNode::ReadProperties(e);
    Rebuild();
    Reset(0);
}

void TNode_CameraTrack::AutoTangents() {
    // Whole segments only: 9 points give 2 segments and last = 6, so the loose points 7 and 8 are
    // left alone.
    int segments = (Path.PointCount - 1) / 3;
    if (segments < 1) return;
    TCameraPoint* P = Path.Points;
    int last = 3 * segments;
    // A single segment has no further neighbours to take a direction from, so its handles lie on
    // the straight line: anchors at x = 0 and 10 give handles at 3.3 and 6.7.
    if (segments == 1) {
        Vec3 d = Vec3Normalize(P[3].Pos - P[0].Pos);
        float s = 0.33f * Vec3Length(P[3].Pos - P[0].Pos);
        if (P[3].AutoGenTangent) P[2].Pos = P[3].Pos - d * s;
        if (P[0].AutoGenTangent) P[1].Pos = P[0].Pos + d * s;
        return;
    }
    for (int i = 0; i < segments; ++i) {
        int a = 3 * i;
        if (!P[a].AutoGenTangent) continue;
        Vec3 A = P[a].Pos, N = P[a + 3].Pos;
        // On a loop the last anchor lies on the first, so the one before the first is P[last - 3]
        // and the handle leading in is P[last - 1]: P[3] and P[5] for 7 points.
        Vec3 prev = (i == 0) ? P[last - 3].Pos : P[a - 3].Pos;
        // Both handles lie on a line parallel to the one from the previous anchor to the next,
        // which keeps the curve smooth here. Anchors at x = 0, 10 and 20 put the middle one's
        // handles at 6.7 and 13.3.
        Vec3 d = Vec3Normalize(N - prev);
        P[a + 1].Pos = A + d * (0.33f * Vec3Length(N - A));
        P[i == 0 ? last - 1 : a - 1].Pos = A - d * (0.33f * Vec3Length(A - prev));
    }
    // An open end has a neighbour on one side only, so its handle goes 85% of the way to the
    // segment's other handle. This follows the loop because it reads handles the loop may just
    // have moved.
    if (!Path.Looped) {
        if (P[0].AutoGenTangent) P[1].Pos = P[0].Pos + (P[2].Pos - P[0].Pos) * 0.85f;
        if (P[last].AutoGenTangent) P[last - 1].Pos = P[last].Pos + (P[last - 2].Pos - P[last].Pos) * 0.85f;
    }
}

// Lengths are measured last, since automatic tangents move the handles and so change the curve.
void TNode_CameraTrack::Rebuild() {
    AutoTangents();
    Path.RebuildLengths();
}

void TNode_CameraTrack::Reset(int a) {
    EndReached = false;
    Distance = 0;
    // The inner max keeps the clamp range valid when there are no segments; Segment is then 0.
    Segment = std::clamp(a, 0, std::max(0, Path.SegmentCount - 1));
    Freeze = std::max(0.0f, Path.Points[3 * Segment].FreezeTime);
    if (!(Freeze < 1e30f)) Freeze = 0;  // NaN or infinite from a file
    if (Path.SegmentCount < 1) {
        CursorPosition = Path.Points[0].Pos;
        Heading = Pitch = 0;
        return;
    }
    const TCameraPoint& anchor = Path.Points[3 * Segment];
    CursorPosition = Path.At(Segment, 1);
    // The direction is set at once rather than steered, so a run begins already facing its target,
    // or along the short stretch from parameter 1 to 0.965.
    Vec3 d = anchor.UseTPoint ? Vec3Normalize(anchor.Target - anchor.Pos)
                              : Vec3Normalize(Path.At(Segment, 0.965f) - CursorPosition);
    Pitch = DirectionPitch(d);
    Heading = DirectionAngle(d.x, d.z);
}

void TNode_CameraTrack::Advance(float dt) {
    EndReached = false;
    // A zero, negative or NaN step becomes a tiny forward one.
    if (!(dt > 0)) dt = 0.0001f;
    if (Path.SegmentCount < 1) return;
    if (Segment < 0 || Segment >= Path.SegmentCount) Segment = 0;
    float t = dt;
    // A hold that ends inside the step leaves the rest for moving: with Freeze 0.04 and dt 0.1, t
    // becomes 0.06. During a hold only Distance stands still; the steering below goes on.
    if (Freeze > 0) {
        Freeze -= dt;
        if (Freeze < 0) {
            t = -Freeze;  // the part of dt left after the hold
            Freeze = 0;
        }
    }
    if (!(Freeze > 0)) {
        Freeze = 0;
        float s0 = Path.Points[3 * Segment].Speed, s3 = Path.Points[3 * Segment + 3].Speed;
        float length = Path.SegmentLength[Segment];
        // Speed runs linearly over the segment's length, from its first anchor's to its last's.
        // Halfway between 2 and 4 it is 3, and a t of 0.1 then adds 3 to Distance.
        CurrentSpeed = length > 0 ? s0 + (s3 - s0) * Distance / length : s0;
        // The negated test also catches NaN, so the cursor keeps moving forward whatever speeds
        // the anchors hold.
        if (!(CurrentSpeed >= 0.01f)) CurrentSpeed = 0.01f;
        Distance += t * CurrentSpeed * 10;
        bool entered = false;
        EndReached = WrapDistance(Distance, Segment, Path.SegmentLength, Path.SegmentCount, &entered);
        // The hold of a newly entered anchor is set after the move, so it starts counting down on
        // the next call.
        if (entered) {
            Freeze = std::max(0.0f, Path.Points[3 * Segment].FreezeTime);
            if (!(Freeze < 1e30f)) Freeze = 0;
        }
    }

    Vec3 p[4];
    Path.Segment(Segment, p);
    TCurveLocation at = LocateOnCurve(p, Distance);
    CursorPosition = at.Position;
    const TCameraPoint& anchor = Path.Points[3 * Segment];
    Vec3 d;
    // The aim is taken from the moving cursor, so the camera keeps turning to the target as it
    // passes. With no target and no usable turn, the old heading and pitch stay.
    if (anchor.UseTPoint) d = Vec3Normalize(anchor.Target - CursorPosition);
    else if (at.Turn) d = LookAhead(p, at);
    else return;
    SteerTowards(Heading, Pitch, d, anchor.RotSpeed * t * 10);
}

// Distance and Segment refer to the old lengths and may lie outside the changed path, so the run
// starts over.
void TNode_CameraTrack::Edited() {
    Rebuild();
    Reset(0);
}

bool TNode_CameraTrack::AddAnchor(const Vec3& at) {
    int added = Path.InsertAnchorAfter(SelectedPoint, at, TCameraPoint{});
    if (added < 0) return false;
    SelectedPoint = added;
    // Inserting shifts the indices of later points, so a remembered target index could name
    // another anchor.
    SelectedTarget = -1;
    Edited();
    return true;
}

bool TNode_CameraTrack::DeleteSelectedAnchor() {
    int next = Path.DeleteAnchor(SelectedPoint);
    if (next < 0) return false;
    SelectedPoint = next;
    SelectedTarget = -1;
    Edited();
    return true;
}

bool TNode_CameraTrack::ToggleLoop() {
    if (!Path.SetLooped(!Path.Looped)) return false;
    SelectedTarget = -1;  // closing moves the last anchor onto the first
    Edited();
    return true;
}

bool TNode_CameraTrack::ToggleUseTarget() {
    // Advance reads the target of the anchor that begins a segment, and the last point begins
    // none.
    if (!Path.IsAnchor(SelectedPoint) || SelectedPoint == Path.Last()) return false;
    TCameraPoint& p = Path.Points[SelectedPoint];
    p.UseTPoint = !p.UseTPoint;
    if (!p.UseTPoint && SelectedTarget == SelectedPoint) SelectedTarget = -1;
    Edited();
    return true;
}

bool TNode_CameraTrack::SetSelectedTarget(const Vec3& at) {
    if (!Path.IsAnchor(SelectedPoint) || !Path.Points[SelectedPoint].UseTPoint) return false;
    Path.Points[SelectedPoint].Target = at;
    Edited();
    return true;
}

bool TNode_CameraTrack::ToggleAutoTangent() {
    if (!Path.IsAnchor(SelectedPoint)) return false;
    TCameraPoint& p = Path.Points[SelectedPoint];
    p.AutoGenTangent = !p.AutoGenTangent;
    Edited();
    return true;
}

bool TNode_CameraTrack::SetViewing(bool on) {
    if (on && Path.PointCount < 2) return false;
    // Only a real change touches the cameras. Switching on twice would otherwise store the path's
    // view as the editor camera, and switching off twice would bring back an old one.
    if (Scene && on != Viewing) {
        if (on) EditorCamera = Scene->SceneCamera;
        else Scene->SceneCamera = EditorCamera;
    }
    Viewing = on;
    TypeFlag = on;
    if (on) {
        Reset(0);
        WriteSceneCamera();
    }
    return true;
}

bool TNode_CameraTrack::SetSelectedSpeed(float speed) {
    if (!Path.IsAnchor(SelectedPoint)) return false;
    // Only an exact zero is replaced; a negative speed is stored, and Advance raises the resulting
    // speed to 0.01.
    Path.Points[SelectedPoint].Speed = speed == 0 ? 0.01f : speed;
    Edited();
    return true;
}

bool TNode_CameraTrack::SetSelectedFreeze(float seconds) {
    if (!Path.IsAnchor(SelectedPoint)) return false;
    // A negative time is stored but counts as no hold in Reset and Advance.
    Path.Points[SelectedPoint].FreezeTime = seconds;
    Edited();
    return true;
}

bool TNode_CameraTrack::SetSelectedRotSpeed(float speed) {
    if (!Path.IsAnchor(SelectedPoint)) return false;
    Path.Points[SelectedPoint].RotSpeed = speed == 0 ? 0.01f : speed;
    Edited();
    return true;
}

void TNode_CameraTrack::SetFOV(float fov) { FOV = std::clamp(fov, 5.0f, 120.0f); }

// Runs for every step of a manipulator drag, so the preview returns to the start while a point is
// being moved.
void TNode_CameraTrack::MoveSelectedPoint(const Vec3& to) {
    Path.MovePoint(SelectedPoint, to);
    Edited();
}

void TNode_CameraTrack::RotateSelectedPoint(const Matrix& rotation) {
    Path.RotateAnchor(SelectedPoint, rotation);
    Edited();
}

bool TNode_CameraTrack::TargetSelected() const {
    return Path.IsAnchor(SelectedTarget) && Path.Points[SelectedTarget].UseTPoint;
}

bool TNode_CameraTrack::MoveSelectedTarget(const Vec3& to) {
    if (!TargetSelected()) return false;
    Path.Points[SelectedTarget].Target = to;
    Edited();
    return true;
}

// Swaps the two cameras before writing and back afterwards. CameraSwapped makes repeated calls
// harmless, and a closing call does nothing if the opening one was refused. SetViewing must not
// come between the two, because EditorCamera then holds the path's view.
void TNode_CameraTrack::SetWritingAuthored(bool writing) {
    if (writing == CameraSwapped || !Scene) return;
    if (writing && !Viewing) return;
    CameraSwapped = writing;
    std::swap(Scene->SceneCamera, EditorCamera);
}
