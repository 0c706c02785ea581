/*
 * Checks the matrix, quaternion, plane, box, picking, frustum and Euler functions against results
 * worked out by hand, or against a second route to the same result. Many tests walk a table of
 * cases and hand each result to the comparison helpers. Points are row vectors as in Direct3D, so
 * in A * B the transform A acts first and a move sits in the fourth row. Views are left-handed and
 * look along +z.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MathExpect.h"
#include "render/Math.h"

namespace {

// Rounded to float, so its cosine is not exactly 0 and quarter turns need the tolerance.
const float kHalfPi = 1.5707963f;

// Mixes an uneven scale, a turn about a skew axis and a move, so that a swapped index or factor
// shows. Only the scale changes volume, which makes the determinant 2 * 3 * 0.5 = 3.
Matrix Composed() {
    return MatrixScaling(2, 3, 0.5f) * MatrixRotationAxis({1, 2, 3}, 0.7f) *
           MatrixTranslation(5, -6, 7);
}

// ---- rotations, quaternions ------------------------------------------------------------------

TEST(MathRotation, SingleAxisFollowsDirect3DSign) {
    // A positive quarter turn takes y to z about x, z to x about y, and x to y about z. The axis
    // {0, 5, 0} shows that its length does not matter, and a zero axis gives no rotation.
    struct Case {
        Matrix m;
        Vec3 in, out;
    } cases[] = {
        {MatrixRotationX(kHalfPi), {0, 1, 0}, {0, 0, 1}},
        {MatrixRotationX(kHalfPi), {0, 0, 1}, {0, -1, 0}},
        {MatrixRotationY(kHalfPi), {1, 0, 0}, {0, 0, -1}},
        {MatrixRotationY(kHalfPi), {0, 0, 1}, {1, 0, 0}},
        {MatrixRotationZ(kHalfPi), {1, 0, 0}, {0, 1, 0}},
        {MatrixRotationZ(kHalfPi), {0, 1, 0}, {-1, 0, 0}},
        {MatrixRotationAxis({0, 5, 0}, kHalfPi), {1, 0, 0}, {0, 0, -1}},
        {MatrixRotationAxis({1, 1, 1}, 2.0943951f), {1, 0, 0}, {0, 1, 0}},  // 120 deg cycles axes
        {MatrixRotationAxis({0, 0, 0}, 1.0f), {1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) ExpectNear(Vec3TransformCoord(c.in, c.m), c.out);
}

TEST(MathRotation, AxisAndYawPitchRollMatchSingleAxes) {
    ExpectNear(MatrixRotationAxis({1, 0, 0}, 0.3f), MatrixRotationX(0.3f));
    ExpectNear(MatrixRotationAxis({0, 2, 0}, -1.1f), MatrixRotationY(-1.1f));
    ExpectNear(MatrixRotationAxis({0, 0, 1}, 2.5f), MatrixRotationZ(2.5f));
    // roll, then pitch, then yaw
    ExpectNear(MatrixRotationYawPitchRoll(0.4f, -0.5f, 0.6f),
               MatrixRotationZ(0.6f) * MatrixRotationX(-0.5f) * MatrixRotationY(0.4f));
}

TEST(MathQuaternion, MatrixConversionsAgree) {
    struct Case {
        Vec3 axis;
        float angle;
    } cases[] = {
        {{1, 0, 0}, 0.5f},   {{0, 1, 0}, -1.2f},  {{1, 2, 3}, 0.7f},
        {{1, 0, 0}, 3.14159265f},  // trace -1: each non-trace branch of the matrix conversion
        {{0, 1, 0}, 3.14159265f},  {{0, 0, 1}, 3.14159265f}, {{1, -1, 0.5f}, 3.0f},
    };
    for (const Case& c : cases) {
        Quat q = QuaternionRotationAxis(c.axis, c.angle);
        Matrix m = MatrixRotationQuaternion(q);
        ExpectNear(m, MatrixRotationAxis(c.axis, c.angle));
        // The way back may return q or -q, hence the comparison by rotation. At a half turn w is
        // close to 0 and the trace of the rotation part, 4w² - 1, close to -1, so w is no good as
        // a divisor there.
        ExpectSameRotation(QuaternionRotationMatrix(m), q);
    }
}

TEST(MathQuaternion, MultiplyRotatesByFirstThenSecond) {
    Quat a = QuaternionRotationAxis({1, 0, 0}, 0.8f), b = QuaternionRotationAxis({0, 1, 1}, -0.4f);
    // The axes differ, so the two rotations do not commute and a swapped product would fail. In
    // Hamilton's notation this product is b times a.
    ExpectNear(MatrixRotationQuaternion(QuaternionMultiply(a, b)),
               MatrixRotationQuaternion(a) * MatrixRotationQuaternion(b));
}

TEST(MathQuaternion, SlerpEndpointsMidpointAndShortArc) {
    Quat a;  // identity
    Quat b = QuaternionRotationAxis({0, 1, 0}, kHalfPi);
    ExpectSameRotation(QuaternionSlerp(a, b, 0), a);
    ExpectSameRotation(QuaternionSlerp(a, b, 1), b);
    Quat half = QuaternionRotationAxis({0, 1, 0}, kHalfPi / 2);
    ExpectSameRotation(QuaternionSlerp(a, b, 0.5f), half);
    // -b is the same rotation; the long way round would give a 135 degree turn
    Quat negB{-b.x, -b.y, -b.z, -b.w};
    ExpectSameRotation(QuaternionSlerp(a, negB, 0.5f), half);
    // nearly equal rotations fall back to a plain blend without dividing by sin(0)
    Quat near = QuaternionRotationAxis({0, 1, 0}, 1e-4f);
    // The dot product of the two is cos(0.5e-4), which rounds to 1 in float, so the angle between
    // them is lost.
    Quat mid = QuaternionSlerp(a, near, 0.5f);
    EXPECT_TRUE(std::isfinite(mid.x) && std::isfinite(mid.w));
    ExpectSameRotation(mid, QuaternionRotationAxis({0, 1, 0}, 0.5e-4f));
}

// ---- matrices --------------------------------------------------------------------------------

TEST(MathMatrix, MultiplyOrderAndAliasing) {
    Matrix t = MatrixTranslation(1, 2, 3), s = MatrixScaling(2, 2, 2);
    // scale first, then move: the point (1,1,1) lands at (3,4,5)
    ExpectNear(Vec3TransformCoord({1, 1, 1}, s * t), {3, 4, 5});
    // Moved first, the point is (2,3,4), and the scale then doubles the move as well.
    ExpectNear(Vec3TransformCoord({1, 1, 1}, t * s), {4, 6, 8});
    Matrix expected = Composed() * Composed();
    Matrix a = Composed();
    // The result overwrites both operands, so elements still to be read must not be lost; the
    // expected product is built beforehand from fresh matrices.
    MatrixMultiply(a, a, a);
    ExpectNear(a, expected, 1e-4f);
    Matrix b = MatrixRotationX(0.3f), c = MatrixTranslation(1, 2, 3);
    Matrix bc = b * c;
    // Here only the second operand is overwritten.
    MatrixMultiply(c, b, c);
    ExpectNear(c, bc);
}

TEST(MathMatrix, InverseTimesMatrixIsIdentity) {
    // The projection's fourth column is not (0,0,0,1), so an inverse that assumed it would fail.
    // The last case puts scales of 0.001 and 1000 side by side while its determinant stays 1.
    const Matrix cases[] = {
        Composed(),
        MatrixLookAtLH({3, 4, -5}, {0, 1, 0}, {0, 1, 0}),
        MatrixPerspectiveFovLH(0.8f, 1.333f, 0.05f, 300),
        MatrixReflect({0, 1, 0, -2}),
        MatrixScaling(0.001f, 1000, 1) * MatrixTranslation(500, 0, -900),
    };
    for (const Matrix& m : cases) {
        Matrix inv;
        ASSERT_TRUE(MatrixInverse(inv, m));
        // A default Matrix is the identity.
        ExpectNear(inv * m, Matrix(), 1e-4f);
        ExpectNear(m * inv, Matrix(), 1e-4f);
    }
    float det = 0;
    Matrix inv;
    ASSERT_TRUE(MatrixInverse(inv, MatrixScaling(2, 3, 4) * MatrixTranslation(1, 1, 1), &det));
    EXPECT_FLOAT_EQ(det, 24);
    // The inverse undoes the steps in reverse: move back first, then scale by the reciprocals.
    ExpectNear(inv, MatrixTranslation(-1, -1, -1) * MatrixScaling(0.5f, 1 / 3.0f, 0.25f));
    Matrix self = MatrixTranslation(4, 5, 6);
    ASSERT_TRUE(MatrixInverse(self, self));
    ExpectNear(self, MatrixTranslation(-4, -5, -6));
}

TEST(MathMatrix, SingularInverseIsReportedAndGivesIdentity) {
    Matrix rank3 = Composed();
    // The third row becomes twice the second. Doubling is exact in float, so the rows are truly
    // dependent and the matrix has no inverse.
    rank3._31 = rank3._21 * 2;
    rank3._32 = rank3._22 * 2;
    rank3._33 = rank3._23 * 2;
    rank3._34 = rank3._24 * 2;
    Matrix nan;
    // One NaN element makes the determinant NaN, which a comparison with 0 alone would not catch.
    nan._22 = std::nanf("");
    const Matrix cases[] = {MatrixScaling(1, 0, 1), rank3, nan};
    for (const Matrix& m : cases) {
        // Starts as a move, so an output left untouched could not pass for the identity.
        Matrix out = MatrixTranslation(9, 9, 9);
        float det = 1;
        EXPECT_FALSE(MatrixInverse(out, m, &det));
        ExpectNear(out, Matrix(), 0);
        // A finite determinant other than 0 would contradict the reported failure.
        EXPECT_FALSE(det != 0 && std::isfinite(det)) << det;
    }
}

TEST(MathMatrix, TransposeAndDeterminant) {
    Matrix m = Composed();
    Matrix t = MatrixTranspose(m);
    EXPECT_EQ(t._12, m._21);
    EXPECT_EQ(t._41, m._14);
    EXPECT_EQ(t._34, m._43);
    ExpectNear(MatrixTranspose(t), m, 0);
    EXPECT_NEAR(MatrixDeterminant(m), 2 * 3 * 0.5f, 1e-4f);
    // A reflection keeps volume but flips handedness, hence -1.
    EXPECT_NEAR(MatrixDeterminant(MatrixReflect({1, 0, 0, 3})), -1, 1e-6f);
}

TEST(MathMatrix, LookAtMapsKnownPoints) {
    // view is where world must land once eye is the origin and at lies on +z. In the last case the
    // offset from eye is (1,1,1) and the axes already agree, so it stays (1,1,1); the up vector of
    // length 3 must not scale it.
    struct Case {
        Vec3 eye, at, up, world, view;
    } cases[] = {
        {{0, 0, -5}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 5}},
        {{0, 0, -5}, {0, 0, 0}, {0, 1, 0}, {1, 2, 0}, {1, 2, 5}},
        // looking along +x with y up, left-handed: right is -z
        {{0, 0, 0}, {10, 0, 0}, {0, 1, 0}, {2, 0, 0}, {0, 0, 2}},
        {{0, 0, 0}, {10, 0, 0}, {0, 1, 0}, {0, 0, -1}, {1, 0, 0}},
        {{1, 2, 3}, {1, 2, 4}, {0, 3, 0}, {2, 3, 4}, {1, 1, 1}},
    };
    for (const Case& c : cases)
        ExpectNear(Vec3TransformCoord(c.world, MatrixLookAtLH(c.eye, c.at, c.up)), c.view);
}

TEST(MathMatrix, LookAtAlongUpStaysARotation) {
    const Vec3 eye{1, 2, 3};
    // Straight up, straight down, and at equal to eye. In each the cross product of up and the
    // view direction is zero, so it gives no right axis to normalise.
    const Vec3 targets[] = {{1, 12, 3}, {1, -8, 3}, {1, 2, 3}};
    for (const Vec3& at : targets) {
        Matrix v = MatrixLookAtLH(eye, at, {0, 1, 0});
        // A determinant of 1 rules out collapsed and mirrored axes.
        EXPECT_NEAR(MatrixDeterminant(v), 1, 1e-5f);
        ExpectNear(Vec3TransformCoord(eye, v), {0, 0, 0});
        // The first two targets are 10 units from eye; the third gives no direction to check.
        if (at.y != eye.y) ExpectNear(Vec3TransformCoord(at, v), {0, 0, 10});
    }
}

TEST(MathMatrix, PerspectiveMapsToDirect3DClipSpace) {
    // 90 degree vertical field, 2:1 aspect, depth 1..10
    Matrix p = MatrixPerspectiveFovLH(kHalfPi, 2, 1, 10);
    // At depth z this view is z high and 2z wide to each side of the axis, and clip w is the view
    // depth. So (2,1,1) is the top right corner on the near plane, and (-10,-10,10) gives x = -10
    // / 20 = -0.5 and y = -1.
    struct Case {
        Vec3 view, ndc;
        float w;
    } cases[] = {
        {{0, 0, 1}, {0, 0, 0}, 1},
        {{0, 0, 10}, {0, 0, 1}, 10},
        {{2, 1, 1}, {1, 1, 0}, 1},
        {{-10, -10, 10}, {-0.5f, -1, 1}, 10},
    };
    for (const Case& c : cases) {
        Vec4 clip = Vec3Transform(c.view, p);
        EXPECT_NEAR(clip.w, c.w, 1e-5f);
        ExpectNear(Vec3TransformCoord(c.view, p), c.ndc);
    }
}

TEST(MathMatrix, OrthographicMapsWindowToClipSquare) {
    Matrix o = MatrixOrthoLH(4, 2, 0, 10);
    ExpectNear(Vec3TransformCoord({2, 1, 10}, o), {1, 1, 1});
    ExpectNear(Vec3TransformCoord({-2, -1, 0}, o), {-1, -1, 0});
    // screen pixels, top row 0
    Matrix s = MatrixOrthoOffCenterLH(0, 640, 480, 0, 0, 1);
    // Bottom is 480 and top is 0, so y flips: row 0 lands at +1 and row 480 at -1.
    ExpectNear(Vec3TransformCoord({0, 0, 0}, s), {-1, 1, 0});
    ExpectNear(Vec3TransformCoord({640, 480, 1}, s), {1, -1, 1});
    ExpectNear(Vec3TransformCoord({320, 240, 0.5f}, s), {0, 0, 0.5f});
}

TEST(MathMatrix, ReflectMirrorsAboutPlane) {
    // In the first case the plane is y = 1: a point at y = 5 is 4 above it and lands 4 below, at
    // -3.
    struct Case {
        Plane plane;
        Vec3 in, out;
    } cases[] = {
        {{0, 1, 0, -1}, {3, 5, 2}, {3, -3, 2}},
        {{0, 2, 0, -2}, {3, 5, 2}, {3, -3, 2}},  // not normalised
        {{1, 0, -1, 0}, {1, 0, 0}, {0, 0, 1}},   // plane x = z
        {{0, 0, 1, 0}, {1, 2, 3}, {1, 2, -3}},
    };
    for (const Case& c : cases) ExpectNear(Vec3TransformCoord(c.in, MatrixReflect(c.plane)), c.out);
}

TEST(MathMatrix, DecomposeUndoesCompose) {
    struct Case {
        Vec3 scale, axis;
        float angle;
        Vec3 move;
    } cases[] = {
        {{2, 3, 0.5f}, {1, 2, 3}, 0.7f, {5, -6, 7}},
        {{1, 1, 1}, {0, 1, 0}, 3.0f, {0, 0, 0}},
        {{-2, 1, 1}, {0, 0, 1}, 0.4f, {1, 1, 1}},  // mirrored: the sign lands on x
    };
    for (const Case& c : cases) {
        Quat q = QuaternionRotationAxis(c.axis, c.angle);
        // Scale, then rotation, then move is the order that can be read back: each of the first
        // three rows is a rotation axis times its scale, and the fourth row is the move.
        Matrix m = MatrixScaling(c.scale.x, c.scale.y, c.scale.z) * MatrixRotationQuaternion(q) *
                   MatrixTranslation(c.move.x, c.move.y, c.move.z);
        Vec3 s, t;
        Quat r;
        ASSERT_TRUE(MatrixDecompose(s, r, t, m));
        // The determinant shows that an odd number of axes is mirrored but not which, so the
        // mirrored case matches only because its minus sign is on x.
        ExpectNear(s, c.scale);
        ExpectSameRotation(r, q);
        ExpectNear(t, c.move);
    }
    Vec3 s, t;
    // Not the identity, so the failed call must be seen to reset it.
    Quat r{1, 2, 3, 4};
    // A y scale of 0 leaves that row all zero, with no axis to recover.
    EXPECT_FALSE(MatrixDecompose(s, r, t, MatrixScaling(1, 0, 1)));
    ExpectSameRotation(r, Quat());
}

// ---- vectors and planes ----------------------------------------------------------------------

TEST(MathVector, TransformsAndNormalise) {
    Matrix m = MatrixScaling(2, 2, 2) * MatrixTranslation(1, 2, 3);
    ExpectNear(Vec3TransformCoord({1, 1, 1}, m), {3, 4, 5});
    // Directions take the scale but not the move.
    ExpectNear(Vec3TransformNormal({1, 1, 1}, m), {2, 2, 2});
    Matrix w;
    // With _44 = 2 every point gets w = 2: (2 + 4, 4, 6) / 2 = (3, 2, 3).
    w._44 = 2;
    w._41 = 4;
    ExpectNear(Vec3TransformCoord({2, 4, 6}, w), {3, 2, 3});
    // a point in the camera's own plane has w = 0: left undivided instead of infinite
    ExpectNear(Vec3TransformCoord({1, 1, 0}, MatrixPerspectiveFovLH(1.5707963f, 1, 1, 10)),
               {1, 1, -10 / 9.0f});
    // With w = 0 the fourth row is multiplied away, so the move has no effect.
    Vec4 v = Vec4Transform({1, 0, 0, 0}, MatrixTranslation(5, 5, 5));
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.y, 0);
    ExpectNear(Vec3Normalize({3, 0, 4}), {0.6f, 0, 0.8f});
    // A zero vector has no direction and comes back as zero instead of NaN.
    ExpectNear(Vec3Normalize({0, 0, 0}), {0, 0, 0}, 0);
    EXPECT_FLOAT_EQ(Vec3Length({2, 3, 6}), 7);
    ExpectNear(Vec3Lerp({0, 0, 0}, {2, 4, 6}, 0.25f), {0.5f, 1, 1.5f});
    ExpectNear(Vec3Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
    ExpectNear(Cross({1, 2, 3}, {4, 5, 6}), {-3, 6, -3});
    // Expanded along the first row: 1 * (0 - 24) - 2 * (0 - 20) + 3 * (0 - 5) = 1. In the next
    // check the second row is twice the first, which gives 0.
    EXPECT_FLOAT_EQ(Det3({1, 2, 3}, {0, 1, 4}, {5, 6, 0}), 1);
    EXPECT_FLOAT_EQ(Det3({1, 2, 3}, {2, 4, 6}, {5, 6, 0}), 0);
    // Negative zero compares equal to 0, so its sign is 0 and not -1.
    const float signs[][2] = {{2.5f, 1}, {-0.1f, -1}, {0, 0}, {-0.0f, 0}};
    for (const auto& s : signs) EXPECT_EQ(Sign(s[0]), s[1]);
}

TEST(MathPlane, BuildNormaliseAndTransform) {
    // d is minus the dot product of point and normal, -(2 * 2) = -4; the normal keeps its length.
    ExpectNear(PlaneFromPointNormal({1, 2, 3}, {0, 2, 0}), {0, 2, 0, -4});
    // The order of the points sets the side: the edges (0,0,1) and (1,0,0) have the cross product
    // (0,1,0).
    ExpectNear(PlaneFromPoints({0, 5, 0}, {0, 5, 1}, {1, 5, 0}), {0, 1, 0, -5});
    // Points on one line span no plane, and all four coefficients come back 0.
    ExpectNear(PlaneFromPoints({0, 0, 0}, {1, 1, 1}, {2, 2, 2}), {0, 0, 0, 0});
    // All four coefficients are divided by the normal's length 4, d included, so the plane stays
    // where it is.
    ExpectNear(PlaneNormalize({0, 0, 4, 8}), {0, 0, 1, 2});
    EXPECT_FLOAT_EQ(PlaneDotCoord({0, 1, 0, -5}, {7, 8, 9}), 3);
    // the plane y = 0 carried by "scale y by 2, then move up 3" becomes y = 3; the tilted plane
    // x = y keeps containing the moved points
    Matrix world = MatrixScaling(1, 2, 1) * MatrixTranslation(0, 3, 0);
    ExpectNear(PlaneNormalize(PlaneTransformBy({0, 1, 0, 0}, world)), {0, 1, 0, -3});
    Plane tilted = PlaneTransformBy({1, -1, 0, 0}, world);
    // (2,2,7) moves to (2,7,7). A result of 0 means the plane contains it, whatever the length of
    // the normal.
    EXPECT_NEAR(PlaneDotCoord(tilted, Vec3TransformCoord({2, 2, 7}, world)), 0, 1e-5f);
    Matrix inv;
    MatrixInverse(inv, world);
    // PlaneTransform needs the inverse transpose of the matrix that moves the points, while
    // PlaneTransformBy takes that matrix itself; both routes must agree.
    ExpectNear(PlaneTransform({1, -1, 0, 0}, MatrixTranspose(inv)), tilted);
}

TEST(MathPlane, LineIntersectionUsesWholeLine) {
    Vec3 hit;
    // The plane is y = 2, and the last two arguments are points on the line, not an origin and a
    // direction.
    ASSERT_TRUE(PlaneIntersectLine(hit, {0, 1, 0, -2}, {0, 0, 0}, {1, 1, 1}));
    ExpectNear(hit, {2, 2, 2});  // beyond the segment's end
    ASSERT_TRUE(PlaneIntersectLine(hit, {0, 1, 0, -2}, {1, 5, 1}, {1, 6, 1}));
    ExpectNear(hit, {1, 2, 1});  // behind its start
    // Preset, so that a line parallel to the plane can be seen to leave it alone.
    hit = {7, 7, 7};
    EXPECT_FALSE(PlaneIntersectLine(hit, {0, 1, 0, -2}, {0, 0, 0}, {1, 0, 1}));
    ExpectNear(hit, {7, 7, 7}, 0);
}

// ---- boxes -----------------------------------------------------------------------------------

TBox MakeBox(float minX, float maxX, float minY, float maxY, float minZ, float maxZ) {
    // Arguments come as min, max for each axis; assigning by name keeps this independent of the
    // order of the fields.
    TBox b;
    b.maxX = maxX;
    b.minX = minX;
    b.maxY = maxY;
    b.minY = minY;
    b.maxZ = maxZ;
    b.minZ = minZ;
    return b;
}

void ExpectBox(const TBox& b, const TBox& e) {
    EXPECT_NEAR(b.maxX, e.maxX, 1e-5f);
    EXPECT_NEAR(b.minX, e.minX, 1e-5f);
    EXPECT_NEAR(b.maxY, e.maxY, 1e-5f);
    EXPECT_NEAR(b.minY, e.minY, 1e-5f);
    EXPECT_NEAR(b.maxZ, e.maxZ, 1e-5f);
    EXPECT_NEAR(b.minZ, e.minZ, 1e-5f);
}

TEST(MathBox, CornersInEngineOrder) {
    Vec3 c[8];
    BoxCorners(MakeBox(-1, 1, -2, 2, -3, 3), c);
    // Corner 0 is the maximum and 1 the minimum. Corners 2 to 4 take the minimum on x, y and z in
    // turn, and 5 to 7 the maximum on x, y and z alone. The half sizes 1, 2 and 3 differ, so a
    // swapped axis shows.
    const Vec3 expected[8] = {{1, 2, 3},   {-1, -2, -3}, {-1, 2, 3},  {1, -2, 3},
                              {1, 2, -3},  {1, -2, -3},  {-1, 2, -3}, {-1, -2, 3}};
    for (int i = 0; i < 8; ++i) ExpectNear(c[i], expected[i], 0);
}

TEST(MathBox, TransformBoxBoundsTheMovedCorners) {
    TBox box = MakeBox(1, 2, 3, 4, 5, 7);
    ExpectBox(TransformBox(box, MatrixTranslation(10, -1, 0.5f)), MakeBox(11, 12, 2, 3, 5.5f, 7.5f));
    // 90 degrees about y: x takes the former z range, z the negated x range
    ExpectBox(TransformBox(box, MatrixRotationY(kHalfPi)), MakeBox(5, 7, 3, 4, -2, -1));
    // The negative scale swaps the ends of x: 1..2 becomes -2..-1, so minimum and maximum must be
    // picked anew.
    ExpectBox(TransformBox(box, MatrixScaling(-1, 2, 1)), MakeBox(-2, -1, 6, 8, 5, 7));
    // the fourth column takes no part: no projection, no division
    Matrix odd = MatrixTranslation(1, 0, 0);
    odd._14 = 5;
    odd._44 = 3;
    ExpectBox(TransformBox(box, odd), MakeBox(2, 3, 3, 4, 5, 7));
}

// ---- picking ---------------------------------------------------------------------------------

TEST(MathPick, RayTriangle) {
    const Vec3 a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
    // t counts in lengths of dir, so a distance of 1 with a dir of length 4 gives 0.25. Hits
    // behind the origin are reported with a negative t, and a caller that wants only forward hits
    // must check the sign. Both faces, the edges and the vertices count as hits; a dir only
    // 0.00005 off parallel does not.
    struct Case {
        const char* name;
        Vec3 origin, dir;
        bool hit;
        float t;
    } cases[] = {
        {"front", {0.25f, 0.25f, -1}, {0, 0, 1}, true, 1},
        {"back face", {0.25f, 0.25f, 2}, {0, 0, -1}, true, 2},
        {"behind origin", {0.25f, 0.25f, 1}, {0, 0, 1}, true, -1},
        {"scaled dir", {0.25f, 0.25f, -1}, {0, 0, 4}, true, 0.25f},
        {"edge u = 0", {0, 0.5f, -1}, {0, 0, 1}, true, 1},
        {"edge v = 0", {0.5f, 0, -1}, {0, 0, 1}, true, 1},
        {"edge u + v = det", {0.25f, 0.75f, -1}, {0, 0, 1}, true, 1},
        {"vertex", {1, 0, -1}, {0, 0, 1}, true, 1},
        {"outside hypotenuse", {0.6f, 0.6f, -1}, {0, 0, 1}, false, 0},
        {"outside u < 0", {-0.1f, 0.5f, -1}, {0, 0, 1}, false, 0},
        {"parallel", {0.25f, 0.25f, 0}, {1, 0, 0}, false, 0},
        {"almost parallel", {0.25f, 0.25f, 0}, {1, 0, 0.00005f}, false, 0},
    };
    for (const Case& k : cases) {
        float t = 99;
        EXPECT_EQ(RayTriangle(k.origin, k.dir, a, b, c, t), k.hit) << k.name;
        if (k.hit)
            EXPECT_NEAR(t, k.t, 1e-6f) << k.name;
        else
            EXPECT_EQ(t, 99) << k.name << ": a miss leaves t alone";
    }
}

TEST(MathPick, RayHitsBoxUsesTheWholeLine) {
    TBox box = MakeBox(-1, 1, -1, 1, -1, 1);
    // The box is hit slightly outside its faces: 1.005 still counts and 1.02 does not. The skew
    // line stays at y = 3 and never comes down to the box.
    struct Case {
        const char* name;
        Vec3 origin, dir;
        bool hit;
    } cases[] = {
        {"straight on", {0, 0, -5}, {0, 0, 1}, true},
        {"box behind the origin", {0, 0, 5}, {0, 0, 1}, true},
        {"diagonal", {-5, -5, -5}, {1, 1, 1}, true},
        {"from inside", {0.2f, 0.3f, 0}, {0, 1, 0}, true},
        {"within the slack", {1.005f, 0, -5}, {0, 0, 1}, true},
        {"past the slack", {1.02f, 0, -5}, {0, 0, 1}, false},
        {"beside", {5, 5, -5}, {0, 0, 1}, false},
        {"skew miss", {-5, 3, 0}, {1, 0, 1}, false},
    };
    for (const Case& k : cases) EXPECT_EQ(RayHitsBox(box, k.origin, k.dir), k.hit) << k.name;
    // The direction is 0 in y and z, so on those axes the origin alone decides, and 0.5 lies
    // within 0 to 1.
    EXPECT_TRUE(RayHitsBox(MakeBox(10, 12, 0, 1, 0, 1), {0, 0.5f, 0.5f}, {1, 0, 0}));
}

// ---- frustum ---------------------------------------------------------------------------------

TEST(MathFrustum, PlanesAreColumnSumsOfTheMatrix) {
    Matrix m;
    for (int i = 0; i < 16; ++i) m.Data()[i] = static_cast<float>(i + 1);
    // In order the planes are right (col4 - col1), left (col4 + col1), bottom (col4 + col2), top
    // (col4 - col2), far (col4 - col3) and z = -w (col4 + col3). The left plane starts with 4 + 1
    // = 5. They are not normalised.
    Plane p[6];
    FrustumFromMatrix(m, p);
    // columns: col1 = (1,5,9,13), col2 = (2,6,10,14), col3 = (3,7,11,15), col4 = (4,8,12,16)
    ExpectNear(p[0], {3, 3, 3, 3}, 0);
    ExpectNear(p[1], {5, 13, 21, 29}, 0);
    ExpectNear(p[2], {6, 14, 22, 30}, 0);
    ExpectNear(p[3], {2, 2, 2, 2}, 0);
    ExpectNear(p[4], {1, 1, 1, 1}, 0);
    ExpectNear(p[5], {7, 15, 23, 31}, 0);
}

TEST(MathFrustum, BoxCulling) {
    // camera at the origin looking down +z, 90 degree field, near 1, far 100
    Plane planes[6];
    FrustumFromMatrix(MatrixPerspectiveFovLH(kHalfPi, 1, 1, 100), planes);
    // The right plane is x = z here. A box from x = 8 at depths 10 to 12 reaches inside it, while
    // one from x = 13 lies wholly outside.
    struct Case {
        const char* name;
        TBox box;
        bool visible;
    } cases[] = {
        {"inside", MakeBox(-1, 1, -1, 1, 10, 12), true},
        {"straddles the right plane", MakeBox(8, 20, -1, 1, 10, 12), true},
        {"straddles the far plane", MakeBox(-1, 1, -1, 1, 90, 110), true},
        {"encloses the frustum", MakeBox(-500, 500, -500, 500, -500, 500), true},
        {"right of the right plane", MakeBox(13, 20, -1, 1, 10, 12), false},
        {"beyond far, straddling the sides", MakeBox(-500, 500, -500, 500, 101, 300), false},
        {"behind the camera", MakeBox(-1, 1, -1, 1, -10, -5), false},
        // clip z >= -w reaches down to view z = 100/199 here, short of the near plane at 1
        {"between near and z = -w", MakeBox(-0.1f, 0.1f, -0.1f, 0.1f, 0.6f, 0.8f), true},
        {"nearer than z = -w", MakeBox(-0.1f, 0.1f, -0.1f, 0.1f, 0.1f, 0.3f), false},
    };
    for (const Case& k : cases) {
        Vec3 corners[8];
        BoxCorners(k.box, corners);
        // A box is culled only when one plane has all eight corners on its outer side. The
        // enclosing box has every corner outside the frustum, yet no single plane excludes them
        // all, so it stays visible.
        EXPECT_EQ(IsBoxInFrustum(planes, corners), k.visible) << k.name;
    }
}

// ---- Euler angles and cube faces -------------------------------------------------------------

TEST(MathEuler, RoundTrips) {
    // Angles are in degrees and come back folded into 0 up to but not including 360, so -10
    // returns as 350. MatrixToEuler reads them as order 5, so a matrix built in order 0 returns
    // other angles. The case with y = -80 is near the pole, where precision drops, and has a wider
    // tolerance.
    struct Case {
        Vec3 in;
        int order;
        Vec3 out;
        float tol;
    } cases[] = {
        {{10, 20, 30}, 5, {10, 20, 30}, 1e-3f},
        {{10, 20, 30}, 0, {19.01f, 11.82f, 33.75f}, 0.01f},
        {{-10, 0, 0}, 5, {350, 0, 0}, 1e-3f},
        {{-30, 45, -60}, 5, {330, 45, 300}, 1e-3f},
        {{170, -80, 200}, 5, {170, 280, 200}, 2e-2f},
        {{0, 0, 0}, 5, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        Vec3 e = MatrixToEuler(EulerToMatrix(c.in.x, c.in.y, c.in.z, c.order));
        ExpectNear(e, c.out, c.tol);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0);
            EXPECT_LT(e[i], 360);
        }
    }
}

TEST(MathEuler, OrdersMultiplyInverseDirect3DRotations) {
    const float x = 25, y = -40, z = 70;
    // Positive angles here turn the opposite way to Direct3D's, so each factor takes the negated
    // angle.
    Matrix rx = MatrixRotationX(-x * kDegToRad), ry = MatrixRotationY(-y * kDegToRad),
           rz = MatrixRotationZ(-z * kDegToRad);
    // The index is the order argument and the left factor acts first, so order 5 turns about z,
    // then y, then x.
    const Matrix expected[6] = {rx * ry * rz, rx * rz * ry, ry * rx * rz,
                                ry * rz * rx, rz * rx * ry, rz * ry * rx};
    for (int order = 0; order < 6; ++order)
        ExpectNear(EulerToMatrix(x, y, z, order), expected[order]);
    // Orders outside 0 to 5 give the identity.
    ExpectNear(EulerToMatrix(x, y, z, 6), Matrix(), 0);
    ExpectNear(EulerToMatrix(x, y, z, -1), Matrix(), 0);
}

TEST(MathEuler, PoleBranch) {
    // _31 = -1 is y = 90: x is forced to 0 and z comes from _12 and _22
    Matrix m = EulerToMatrix(0, 90, 0, 5);
    // At this pole x and z turn about the same axis, so only their combination is fixed. These two
    // elements are what z = 25 leaves in the second column when x is 0.
    m._12 = -std::sin(25 * kDegToRad);
    m._22 = std::cos(25 * kDegToRad);
    m._31 = -1;
    ExpectNear(MatrixToEuler(m), {0, 90, 25}, 1e-3f);
    // a hair past -1 from rounding must not turn into NaN
    m._31 = -1.0000001f;
    ExpectNear(MatrixToEuler(m), {0, 90, 25}, 1e-3f);
    // the other pole
    Matrix n;
    // This is y = -90, folded to 270. _11 and _33 are cleared because the cosine of y is 0, and
    // the identity's _12 = 0 and _22 = 1 give z = 0.
    n._31 = 1;
    n._11 = 0;
    n._33 = 0;
    ExpectNear(MatrixToEuler(n), {0, 270, 0}, 1e-3f);
}

TEST(MathCube, FaceViewsLookAlongTheFaceAxis) {
    const Vec3 eye{1, 2, 3};
    const Vec3 dirs[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // The two y faces need an up along z, since y is parallel to their view direction.
    const Vec3 ups[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
    for (int face = 0; face < 6; ++face) {
        Matrix v = CubeFaceView(face, eye);
        // A point one unit from eye along the face's axis must land one unit ahead in view space.
        ExpectNear(Vec3TransformCoord(eye + dirs[face], v), {0, 0, 1});
        ExpectNear(Vec3TransformNormal(ups[face], v), {0, 1, 0});
    }
    // A face number out of range gives the view of face 0.
    ExpectNear(CubeFaceView(9, eye), CubeFaceView(0, eye), 0);
}

}  // namespace
