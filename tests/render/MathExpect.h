/*
 * Compares matrices, vectors, planes and quaternions element by element within an absolute
 * tolerance. The checks do not stop the test, so one call can report several differing elements.
 */
#pragma once
// Near-equality checks for the math tests, naming the element that differs.
#include <gtest/gtest.h>

#include "render/Math.h"

// Indices are printed from 1, so m[0][2] is reported as _13. A tolerance of 0 demands equal
// values.
inline void ExpectNear(const Matrix& actual, const Matrix& expected, float tol = 1e-5f) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(actual.m[i][j], expected.m[i][j], tol) << "element _" << i + 1 << j + 1;
}

inline void ExpectNear(const Vec3& actual, const Vec3& expected, float tol = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// Compares coefficients, not geometry: {0, 2, 0, -4} and {0, 1, 0, -2} are the same plane but
// differ here.
inline void ExpectNear(const Plane& actual, const Plane& expected, float tol = 1e-5f) {
    EXPECT_NEAR(actual.a, expected.a, tol);
    EXPECT_NEAR(actual.b, expected.b, tol);
    EXPECT_NEAR(actual.c, expected.c, tol);
    EXPECT_NEAR(actual.d, expected.d, tol);
}

// q and -q are the same rotation.
inline void ExpectSameRotation(const Quat& actual, const Quat& expected, float tol = 1e-5f) {
    // A negative dot product means the two lie on opposite signs, so actual is flipped before
    // comparing: (0, 0, 0, -1) passes against (0, 0, 0, 1).
    float sign = QuaternionDot(actual, expected) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(actual.x * sign, expected.x, tol);
    EXPECT_NEAR(actual.y * sign, expected.y, tol);
    EXPECT_NEAR(actual.z * sign, expected.z, tol);
    EXPECT_NEAR(actual.w * sign, expected.w, tol);
}
