#pragma once
// The manipulator's geometry without a device or a window: the mouse ray, the handle size, the
// handle hit tests in normalised screen coordinates (0..1, y down), the drags and the Euler
// angles the rotate dialog shows. View and projection are the frame's; the mouse is a fraction
// of the client area.
#include <vector>

#include "render/MathTypes.h"
#include "scene/TManipulator.h"

struct TPickRay {
    Vec3 Origin;
    Vec3 Dir;  // not normalised: the camera-space direction (x', y', 1) turned to world space
};

// The ray from the camera through the mouse: x' = (2x - 1) / proj._11, y' = -(2y - 1) / proj._22.
TPickRay MouseRay(float x, float y, const Matrix& view, const Matrix& proj);

// |w + 1| x 0.1 with w the fourth clip coordinate of position under view x projection.
float ManipulatorSize(const Vec3& position, const Matrix& view, const Matrix& proj);

// Screen position (0..1, y down) of a world point under view x projection; false when the
// point is not in front of the camera (w <= 0).
bool ProjectToScreen(const Vec3& point, const Matrix& viewProj, Vec2& out);

// The world segments of one axis handle: 12 from Position along the axis in steps of Size / 8
// (move and scale), or the 36 segments of the circle around Position in the plane normal to
// the axis (rotate). Segment k is points [2k, 2k + 1].
std::vector<Vec3> HandleSegments(const TManipulator& m, int axis, bool rotate);

// The rotate circle's segments with one end or the other on the half facing the camera.
bool IsNearSegment(const Vec3& a, const Vec3& b, const Vec3& centre, const Vec3& eye);

struct THandleHit {
    int Axis = -1;       // 0 x, 1 y, 2 z; -1 none
    int RotateSign = 1;  // the side of the x or z circle that was hit
};

// Tests the handles of the manipulator's mode at the mouse, axes in the order x, y, z.
THandleHit HitHandles(const TManipulator& m, float mouseX, float mouseY, const Matrix& view,
                      const Matrix& proj);

// Whether the mouse lies on the segment's screen rectangle, widened by 0.01 on each side along
// a direction in which it is narrower than 0.02. Both ends must be in front of the camera.
bool SegmentHit(const Vec3& a, const Vec3& b, float mouseX, float mouseY, const Matrix& viewProj);

// The plane a move or scale drag along `axis` slides in: normal y for x, z for y, x for z.
Vec3 DragPlaneNormal(int axis);

// One frame of a move or scale drag with the grabbed handle: the first frame records the plane
// intersections, later frames apply their change. A ray parallel to the plane changes nothing.
void DragMoveOrScale(TManipulator& m, const TPickRay& ray);
// One frame of a rotate drag by the mouse movement of the frame (input units).
void DragRotate(TManipulator& m, float mouseDX, float mouseDY);

// rotation x Rx(ax) x Ry(ay) x Rz(az), degrees, the nodes' rotation convention.
Matrix RotateDegrees(const Matrix& rotation, float ax, float ay, float az);
// Euler angles of the rotate dialog, degrees each in [0, 360).
Vec3 RotationToDegrees(const Matrix& rotation);
