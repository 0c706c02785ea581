/*
 * The geometry behind the manipulator: mouse rays, screen projection, handle shapes, hit tests and
 * drags. HandleSegments gives the shape that HitHandles tests on screen, and the hit names the
 * axis and turning sign a drag needs. DragMoveOrScale and DragRotate then run once per frame and
 * change the manipulator in place. The first call of a drag only sets Dragging and its starting
 * point, so grabbing a handle does not make the object jump.
 */
#include "editor/select/ManipulatorMath.h"

#include <algorithm>
#include <cmath>

#include "render/Math.h"

namespace {

constexpr int kMoveSegments = 12;
constexpr int kCircleSegments = 36;
// Along a direction in which a segment's screen rectangle is narrower than this, the rectangle
// is widened by kWiden on each side, so a handle seen end-on can still be grabbed.
constexpr float kNarrow = 0.02f;
constexpr float kWiden = 0.01f;
// Drag planes farther than this along the mouse ray are not reached, and the drag stands still for
// that frame.
constexpr float kRayLength = 1000.0f;
constexpr float kRotateDegreesPerUnit = 0.5f;

Vec3 Axis(int axis) {
    Vec3 v{0, 0, 0};
    v[axis] = 1;
    return v;
}

// The circle point at step k (10 degrees a step) in the plane normal to the axis.
Vec3 CirclePoint(const TManipulator& m, int axis, int step) {
    float t = DegToRad(step * 10.0f);
    // The sum and difference of cosine and sine still trace a circle, but of radius Size times the
    // square root of 2. Step 0 lies at (Size, Size) in the plane.
    float a = (std::cos(t) + std::sin(t)) * m.Size;
    float b = (std::cos(t) - std::sin(t)) * m.Size;
    Vec3 p = m.Position;
    if (axis == 0) p += Vec3{0, a, b};
    else if (axis == 1) p += Vec3{a, 0, b};
    else p += Vec3{a, b, 0};
    return p;
}

Vec3 EyeOf(const Matrix& view) {
    Matrix inv;
    MatrixInverse(inv, view);
    return {inv._41, inv._42, inv._43};
}

}  // namespace

TPickRay MouseRay(float x, float y, const Matrix& view, const Matrix& proj) {
    // Undoes the projection at view depth 1, with y flipped because the mouse counts downwards.
    // The centre (0.5, 0.5) gives (0, 0, 1), straight ahead. The resulting direction is not of
    // unit length.
    Vec3 v{(2 * x - 1) / proj._11, -(2 * y - 1) / proj._22, 1};
    Matrix inv;
    MatrixInverse(inv, view);
    TPickRay ray;
    ray.Dir = Vec3TransformNormal(v, inv);
    ray.Origin = {inv._41, inv._42, inv._43};
    return ray;
}

float ManipulatorSize(const Vec3& position, const Matrix& view, const Matrix& proj) {
    Vec4 clip = Vec3Transform(position, view * proj);
    // Grows with clip w, which keeps the handles about the same size on screen under perspective.
    // At w = 9 the size is 1.
    return std::fabs(clip.w + 1) * 0.1f;
}

bool ProjectToScreen(const Vec3& point, const Matrix& viewProj, Vec2& out) {
    Vec4 clip = Vec3Transform(point, viewProj);
    // Points at or behind the camera plane have no usable screen position, since dividing by w
    // would mirror them. The negated test also rejects NaN.
    if (!(clip.w > 0)) return false;
    out.x = (clip.x / clip.w + 1) * 0.5f;
    out.y = (1 - clip.y / clip.w) * 0.5f;
    return true;
}

std::vector<Vec3> HandleSegments(const TManipulator& m, int axis, bool rotate) {
    std::vector<Vec3> points;
    if (axis < 0 || axis > 2) return points;
    if (!rotate) {
        // Twelve steps of Size / 8 make a handle 1.5 times Size long. Points come in pairs, two
        // per segment, with shared ends repeated.
        Vec3 dir = Axis(axis) * (m.Size / 8);
        for (int i = 0; i < kMoveSegments; ++i) {
            points.push_back(m.Position + dir * float(i));
            points.push_back(m.Position + dir * float(i + 1));
        }
        return points;
    }
    for (int i = 0; i < kCircleSegments; ++i) {
        points.push_back(CirclePoint(m, axis, i));
        points.push_back(CirclePoint(m, axis, i + 1));
    }
    return points;
}

bool IsNearSegment(const Vec3& a, const Vec3& b, const Vec3& centre, const Vec3& eye) {
    Vec3 mid = (a + b) * 0.5f;
    // Keeps the half of the circle facing the camera, so the far side cannot be grabbed through
    // the object.
    return Vec3Dot(mid - centre, eye - centre) >= 0;
}

bool SegmentHit(const Vec3& a, const Vec3& b, float mouseX, float mouseY, const Matrix& viewProj) {
    Vec2 sa, sb;
    if (!ProjectToScreen(a, viewProj, sa) || !ProjectToScreen(b, viewProj, sb)) return false;
    float left = std::min(sa.x, sb.x), right = std::max(sa.x, sb.x);
    float top = std::min(sa.y, sb.y), bottom = std::max(sa.y, sb.y);
    // A segment spanning 0.50 to 0.51 in x is widened to 0.49 to 0.52. Each direction is tested by
    // itself, so a level line gains height but keeps its width.
    if (right - left < kNarrow) {
        left -= kWiden;
        right += kWiden;
    }
    if (bottom - top < kNarrow) {
        top -= kWiden;
        bottom += kWiden;
    }
    return mouseX >= left && mouseX <= right && mouseY >= top && mouseY <= bottom;
}

THandleHit HitHandles(const TManipulator& m, float mouseX, float mouseY, const Matrix& view,
                      const Matrix& proj) {
    THandleHit hit;
    Matrix viewProj = view * proj;
    bool rotate = m.Mode == TManipulator::kRotate;
    Vec3 eye = EyeOf(view);
    // The first axis hit wins, so where handles overlap near the centre x comes before y and y
    // before z.
    for (int axis = 0; axis < 3; ++axis) {
        std::vector<Vec3> points = HandleSegments(m, axis, rotate);
        for (size_t k = 0; k + 1 < points.size(); k += 2) {
            const Vec3& a = points[k];
            const Vec3& b = points[k + 1];
            if (rotate && !IsNearSegment(a, b, m.Position, eye)) continue;
            if (!SegmentHit(a, b, mouseX, mouseY, viewProj)) continue;
            hit.Axis = axis;
            if (rotate && axis != 1) {
                // The x circle turns by vertical movement, the z circle too: which way depends
                // on the side of the circle the mouse took hold of.
                float side = axis == 0 ? (a.y + b.y) * 0.5f - m.Position.y : (a.x + b.x) * 0.5f - m.Position.x;
                // Taken once at the grab and kept in the result, so the turning direction does not
                // flip as the mouse crosses the centre.
                hit.RotateSign = side >= 0 ? 1 : -1;
            }
            return hit;
        }
    }
    return hit;
}

Vec3 DragPlaneNormal(int axis) {
    // Each plane contains its own axis, so the hit point can slide along it. Moving the object
    // along that axis also leaves the plane where it was.
    if (axis == 0) return {0, 1, 0};
    if (axis == 1) return {0, 0, 1};
    return {1, 0, 0};
}

void DragMoveOrScale(TManipulator& m, const TPickRay& ray) {
    int axis = m.GrabbedAxis();
    if (axis < 0) return;
    Plane plane = PlaneFromPointNormal(m.Position, DragPlaneNormal(axis));
    Vec3 far = ray.Origin + Vec3Normalize(ray.Dir) * kRayLength;
    Vec3 hit;
    // Fails when the ray runs parallel to the plane. LastHit is then untouched, and the next good
    // frame makes up the whole distance.
    if (!PlaneIntersectLine(hit, plane, ray.Origin, far)) return;
    if (!std::isfinite(hit.x) || !std::isfinite(hit.y) || !std::isfinite(hit.z)) return;
    if (!m.Dragging) {
        m.LastHit[axis] = hit;
        m.Dragging = true;
        return;
    }
    // Only the part along the grabbed axis counts. If the last hit had x = 3.0 and this one has
    // 3.5, an x drag adds 0.5 to the position or scale.
    float delta = hit[axis] - m.LastHit[axis][axis];
    m.LastHit[axis] = hit;
    if (m.Mode == TManipulator::kMove) {
        m.Position[axis] += delta;
        return;
    }
    if (m.Mode != TManipulator::kScale) return;
    int target = axis;
    // A handle whose axis follows x drives x instead, because the copying below would overwrite
    // its own value. With ScaleAxes 0, dragging y by 0.2 takes (1, 1, 1) to (1.2, 1.2, 1.2).
    if (axis == 1 && m.ScaleAxes == 0) target = 0;
    if (axis == 2 && m.ScaleAxes != 2) target = 0;
    m.ScaleXYZ[target] = std::max(TManipulator::kMinScale, m.ScaleXYZ[target] + delta);
    // The axes the object does not scale on their own follow x.
    if (m.ScaleAxes == 0) m.ScaleXYZ.y = m.ScaleXYZ.x;
    if (m.ScaleAxes < 2) m.ScaleXYZ.z = m.ScaleXYZ.x;
}

void DragRotate(TManipulator& m, float mouseDX, float mouseDY) {
    int axis = m.GrabbedAxis();
    if (axis < 0) return;
    if (!m.Dragging) {
        m.Dragging = true;
        return;
    }
    // Half a degree per input unit: 20 units of sideways movement on the y circle turn it by -10
    // degrees. The y circle needs no side sign because it follows horizontal movement.
    float step = kRotateDegreesPerUnit;
    if (axis == 0) m.Rotation = RotateDegrees(m.Rotation, mouseDY * float(m.RotateSign) * step, 0, 0);
    else if (axis == 1) m.Rotation = RotateDegrees(m.Rotation, 0, mouseDX * -step, 0);
    else m.Rotation = RotateDegrees(m.Rotation, 0, 0, mouseDY * -float(m.RotateSign) * step);
}

Matrix RotateDegrees(const Matrix& rotation, float ax, float ay, float az) {
    Matrix r = rotation;
    // Each turn is multiplied on the right, after the existing rotation, so it goes about the
    // fixed world axes and not the object's own. With more than one angle the order x, y, z
    // affects the result.
    MatrixMultiply(r, r, MatrixRotationX(ax * kDegToRad));
    MatrixMultiply(r, r, MatrixRotationY(ay * kDegToRad));
    MatrixMultiply(r, r, MatrixRotationZ(az * kDegToRad));
    return r;
}

// The rotate dialog shows these angles and rebuilds the matrix from them, so a change in angle
// order here needs the same change in its EulerToMatrix call.
Vec3 RotationToDegrees(const Matrix& rotation) { return MatrixToEuler(rotation); }
