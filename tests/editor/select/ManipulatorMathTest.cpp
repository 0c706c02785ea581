#include <gtest/gtest.h>

#include "editor/select/ManipulatorMath.h"
#include "render/Math.h"
#include "SelectTypes.h"

namespace {

using selecttest::TestProjection;
using selecttest::TestView;

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

void ExpectSameMatrix(const Matrix& a, const Matrix& b, float eps = 1e-4f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], eps) << r << "," << c;
}

TEST(ManipulatorMath, RayAndProjectionAgreeWithTheCamera) {
    Matrix view = TestView(), proj = TestProjection();
    TPickRay centre = MouseRay(0.5f, 0.5f, view, proj);
    ExpectNear(centre.Origin, {0, 0, -10});
    ExpectNear(Vec3Normalize(centre.Dir), {0, 0, 1});
    // A point one unit right of the origin lies where the ray through its screen spot goes.
    Vec2 s;
    ASSERT_TRUE(ProjectToScreen({1, 0, 0}, view * proj, s));
    EXPECT_NEAR(s.x, 0.5f + 0.5f * proj._11 / 10, 1e-5f);
    EXPECT_NEAR(s.y, 0.5f, 1e-5f);
    TPickRay ray = MouseRay(s.x, s.y, view, proj);
    Vec3 at10 = ray.Origin + ray.Dir * (10 / ray.Dir.z);
    ExpectNear(at10, {1, 0, 0});
    // Up on the screen is up in the world.
    ASSERT_TRUE(ProjectToScreen({0, 1, 0}, view * proj, s));
    EXPECT_LT(s.y, 0.5f);
    EXPECT_FALSE(ProjectToScreen({0, 0, -20}, view * proj, s));
}

TEST(ManipulatorMath, SizeGrowsWithDistance) {
    Matrix proj = TestProjection();
    struct Case {
        Vec3 position;
        float size;
    } cases[] = {{{0, 0, 0}, 1.1f}, {{0, 0, 10}, 2.1f}, {{5, 3, 0}, 1.1f}, {{0, 0, -10}, 0.1f}, {{0, 0, -20}, 0.9f}};
    for (const Case& c : cases) EXPECT_NEAR(ManipulatorSize(c.position, TestView(), proj), c.size, 1e-4f);
}

// Seen from above and aside, so every handle has its own place on the screen.
class HandleHits : public ::testing::Test {
protected:
    void SetUp() override {
        M.Position = {0, 0, 0};
        M.Size = ManipulatorSize(M.Position, View, Proj);
    }
    Vec2 Screen(const Vec3& p) {
        Vec2 s;
        EXPECT_TRUE(ProjectToScreen(p, View * Proj, s));
        return s;
    }
    Matrix View = MatrixLookAtLH({6, 5, -8}, {0, 0, 0}, {0, 1, 0});
    Matrix Proj = TestProjection();
    TManipulator M;
};

TEST_F(HandleHits, MoveAndScaleHandlesAlongTheirAxes) {
    const float len = M.Size * 1.5f;  // 12 segments of Size / 8
    struct Case {
        Vec3 point;
        int axis;
    } cases[] = {
        {{len * 0.75f, 0, 0}, 0}, {{0, len * 0.75f, 0}, 1}, {{0, 0, len * 0.75f}, 2},
        {{len * 0.99f, 0, 0}, 0}, {{0, 0, len * 1.3f}, -1}, {{-len * 0.5f, 0, 0}, -1},
    };
    for (int mode : {TManipulator::kMove, TManipulator::kScale}) {
        M.Mode = mode;
        for (const Case& c : cases) {
            Vec2 s = Screen(c.point);
            EXPECT_EQ(HitHandles(M, s.x, s.y, View, Proj).Axis, c.axis) << c.point.x << " " << c.point.y << " " << c.point.z;
        }
    }
    // Where the handles meet, x wins.
    Vec2 s = Screen(M.Position);
    EXPECT_EQ(HitHandles(M, s.x, s.y, View, Proj).Axis, 0);
}

TEST_F(HandleHits, ThinSegmentsAreWidenedByAHundredth) {
    // Seen from the front the x handle is level on the screen: 0.009 off it still hits, 0.012
    // misses.
    M.Mode = TManipulator::kMove;
    Matrix front = TestView();
    M.Size = ManipulatorSize(M.Position, front, Proj);
    Vec2 f;
    ASSERT_TRUE(ProjectToScreen({M.Size * 0.6f, 0, 0}, front * Proj, f));
    EXPECT_EQ(HitHandles(M, f.x, f.y + 0.009f, front, Proj).Axis, 0);
    EXPECT_EQ(HitHandles(M, f.x, f.y + 0.012f, front, Proj).Axis, -1);
}

TEST_F(HandleHits, RotateCirclesOnlyOnTheNearSide) {
    M.Mode = TManipulator::kRotate;
    Matrix inv;
    MatrixInverse(inv, View);
    Vec3 eye{inv._41, inv._42, inv._43};
    for (int axis = 0; axis < 3; ++axis) {
        std::vector<Vec3> points = HandleSegments(M, axis, true);
        ASSERT_EQ(points.size(), 72u);
        int nearHits = 0, farMisses = 0, nearCount = 0, farCount = 0;
        for (size_t k = 0; k < points.size(); k += 2) {
            Vec3 mid = (points[k] + points[k + 1]) * 0.5f;
            Vec2 s = Screen(mid);
            THandleHit hit = HitHandles(M, s.x, s.y, View, Proj);
            if (IsNearSegment(points[k], points[k + 1], M.Position, eye)) {
                ++nearCount;
                nearHits += hit.Axis >= 0;
            } else {
                ++farCount;
                farMisses += hit.Axis != axis;
            }
        }
        EXPECT_GT(nearCount, 0);
        EXPECT_GT(farCount, 0);
        // Every near segment grabs some circle; a far segment of this circle never grabs it
        // unless another (near) handle lies on that spot first.
        EXPECT_EQ(nearHits, nearCount) << "axis " << axis;
        EXPECT_GT(farMisses, 0) << "axis " << axis;
    }
}

TEST_F(HandleHits, RotateSignFollowsTheSideOfTheCircle) {
    M.Mode = TManipulator::kRotate;
    Matrix front = TestView();
    M.Size = ManipulatorSize(M.Position, front, Proj);
    // Seen from the front the z circle is face on: its top and bottom are on opposite sides of
    // the centre in x at the circle's 45-degree points.
    std::vector<Vec3> z = HandleSegments(M, 2, true);
    int positive = 0, negative = 0;
    for (size_t k = 0; k < z.size(); k += 2) {
        Vec3 mid = (z[k] + z[k + 1]) * 0.5f;
        Vec2 s;
        ASSERT_TRUE(ProjectToScreen(mid, front * Proj, s));
        THandleHit hit = HitHandles(M, s.x, s.y, front, Proj);
        if (hit.Axis != 2) continue;
        EXPECT_EQ(hit.RotateSign, mid.x - M.Position.x >= 0 ? 1 : -1);
        (hit.RotateSign > 0 ? positive : negative)++;
    }
    EXPECT_GT(positive, 0);
    EXPECT_GT(negative, 0);
}

TPickRay Down(float x, float z) { return {{x, 5, z}, {0, -1, 0}}; }

TEST(ManipulatorDrag, MoveFollowsThePlaneOfTheHandle) {
    struct Case {
        int axis;
        TPickRay first, second;
        Vec3 moved;
    } cases[] = {
        {0, Down(1, 0), Down(3, 7), {2, 0, 0}},                                     // plane y = 0, x only
        {1, {{0, 2, -5}, {0, 0, 1}}, {{4, 5, -5}, {0, 0, 1}}, {0, 3, 0}},          // plane z = 0
        {2, {{-5, 0, 1}, {1, 0, 0}}, {{-5, 9, -2}, {1, 0, 0}}, {0, 0, -3}},        // plane x = 0
    };
    for (const Case& c : cases) {
        TManipulator m;
        m.Grabbed[c.axis] = true;
        DragMoveOrScale(m, c.first);
        ExpectNear(m.Position, {0, 0, 0});  // the first frame only records
        EXPECT_TRUE(m.Dragging);
        DragMoveOrScale(m, c.second);
        ExpectNear(m.Position, c.moved);
    }
}

TEST(ManipulatorDrag, ARayAlongThePlaneChangesNothing) {
    TManipulator m;
    m.Grabbed[0] = true;
    DragMoveOrScale(m, Down(1, 0));
    DragMoveOrScale(m, {{0, 0, -5}, {1, 0, 0}});
    ExpectNear(m.Position, {0, 0, 0});
}

TEST(ManipulatorDrag, ScaleTakesTheObjectsAxes) {
    struct Case {
        int scaleAxes, axis;
        float delta;
        Vec3 scale;
    } cases[] = {
        {0, 2, 1, {2, 2, 2}},        // z handle scales x, y and z follow
        {0, 1, 1, {2, 2, 2}},
        {1, 1, 1, {1, 2, 1}},
        {1, 2, 1, {2, 1, 2}},        // z follows x
        {2, 2, 1, {1, 1, 2}},
        {2, 0, -5, {0.01f, 1, 1}},   // never below 0.01
    };
    for (const Case& c : cases) {
        TManipulator m;
        m.Mode = TManipulator::kScale;
        m.ScaleAxes = c.scaleAxes;
        m.Grabbed[c.axis] = true;
        Vec3 n = DragPlaneNormal(c.axis);
        // Rays along the plane normal, moved by delta along the handle.
        Vec3 start = n * -5.0f;
        Vec3 step{0, 0, 0};
        step[c.axis] = c.delta;
        DragMoveOrScale(m, {start, n});
        DragMoveOrScale(m, {start + step, n});
        ExpectNear(m.ScaleXYZ, c.scale);
        ExpectNear(m.Position, {0, 0, 0});
    }
}

TEST(ManipulatorDrag, RotateByTheMouseMovement) {
    struct Case {
        int axis, sign;
        float dx, dy;
        Matrix expected;
    } cases[] = {
        {0, 1, 0, 10, MatrixRotationX(DegToRad(5))},
        {0, -1, 0, 10, MatrixRotationX(DegToRad(-5))},
        {1, 1, 10, 0, MatrixRotationY(DegToRad(-5))},
        {2, 1, 0, 10, MatrixRotationZ(DegToRad(-5))},
        {2, -1, 0, 10, MatrixRotationZ(DegToRad(5))},
    };
    for (const Case& c : cases) {
        TManipulator m;
        m.Mode = TManipulator::kRotate;
        m.RotateSign = c.sign;
        m.Grabbed[c.axis] = true;
        DragRotate(m, 50, 50);  // first frame records only
        ExpectSameMatrix(m.Rotation, Matrix::Identity());
        DragRotate(m, c.dx, c.dy);
        ExpectSameMatrix(m.Rotation, c.expected);
    }
}

TEST(ManipulatorAngles, DialogAnglesOfSingleTurns) {
    struct Case {
        Vec3 entered;
    } cases[] = {{{30, 0, 0}}, {{0, 45, 0}}, {{0, 0, 300}}, {{0, 0, 0}}};
    for (const Case& c : cases) {
        Matrix r = RotateDegrees(Matrix::Identity(), -c.entered.x, -c.entered.y, -c.entered.z);
        ExpectNear(RotationToDegrees(r), c.entered, 1e-3f);
    }
}

}  // namespace
