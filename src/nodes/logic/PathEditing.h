#pragma once
// What the track and the path camera share in the editor: picking a point of the path with the
// mouse, and the manipulator standing on the selected point instead of on the node.
#include <cstring>

#include "nodes/logic/BezierPath.h"
#include "render/MathTypes.h"

class TScene;

// Half the side of the small box a path point is drawn as.
constexpr float kPathPointHalfSize = 0.125f;
// A far point's box shrinks to nothing on screen: it stays this many pixels wide to be hit.
constexpr float kPathPointMinPixels = 4.0f;

// Where a world point lands in a width x height view, in pixels from the top left, and its
// depth (clip w). False behind the eye.
bool ProjectToScreen(const Vec3& p, const Matrix& viewProj, float width, float height, float& sx, float& sy,
                     float& depth);

// The point nearest to the eye whose box contains the pixel (px, py), or -1. The closing point
// of a loop is skipped: it lies on the first and is not drawn.
int PickPathPoint(const Vec3* points, int count, bool skipLast, const Matrix& view, const Matrix& projection,
                  float width, float height, float px, float py);

template <class PointT>
int PickPathPoint(const TBezierPath<PointT>& path, const Matrix& view, const Matrix& projection, float width,
                  float height, float px, float py) {
    Vec3 points[kPathMaxPoints];
    for (int i = 0; i < path.PointCount; ++i) points[i] = path.Points[i].Pos;
    return PickPathPoint(points, path.PointCount, path.Looped, view, projection, width, height, px, py);
}

// The frame's click in the 3D view as a path editor takes it: a fresh left press, not over the
// GUI, without Ctrl (that picks nodes) and not on a manipulator handle. Fills the camera and
// the view size; false when there is no click or no way to see where it went.
struct TViewClick {
    Matrix View, Projection;
    float Width = 0, Height = 0;
};
bool TakeViewClick(TScene* scene, int x, int y, TViewClick& click);

// The manipulator on the selected point: its position, no rotation, unit scale.
void PushPointToManipulator(TScene* scene, const Vec3& point);
// What the manipulator did since the push: where the point went and how it turned (identity
// when it did not). The manipulator's rotation and scale go back to rest, so a rotate drag
// arrives as steps. False when nothing changed.
bool PullPointFromManipulator(TScene* scene, const Vec3& point, Vec3& movedTo, bool& moved, Matrix& turn,
                              bool& turned);

// The editor's node-level manipulator glue for a path node (a track, a path camera): the
// selected point moves, and rotating turns an anchor's handles about it.
template <class PathNode>
void PushPathToManipulator(PathNode& n) {
    if (n.SelectedPoint >= 0 && n.SelectedPoint < n.Path.PointCount)
        PushPointToManipulator(n.Scene, n.Path.Points[n.SelectedPoint].Pos);
    else
        PushPointToManipulator(n.Scene, n.Position);
}

template <class PathNode>
void PullPathFromManipulator(PathNode& n) {
    if (n.SelectedPoint < 0 || n.SelectedPoint >= n.Path.PointCount) return;
    Vec3 to;
    Matrix turn;
    bool moved = false, turned = false;
    if (!PullPointFromManipulator(n.Scene, n.Path.Points[n.SelectedPoint].Pos, to, moved, turn, turned)) return;
    if (moved) n.MoveSelectedPoint(to);
    if (turned) n.RotateSelectedPoint(turn);
}
