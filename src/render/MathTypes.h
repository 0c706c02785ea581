#pragma once
// The engine's vector and matrix types, laid out as Direct3D 9 lays them out: matrices row by
// row (_11 .. _44), points as row vectors (p x M), translation in the fourth row, left-handed,
// y up. The functions that work on them are in render/Math.h.
#include <cstddef>

struct Vec2 {
    float x = 0, y = 0;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
};

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};

// a*x + b*y + c*z + d >= 0 is the inner side.
struct Plane {
    float a = 0, b = 0, c = 0, d = 0;
};

struct Matrix {
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };
    Matrix() : m{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}
    static Matrix Identity() { return Matrix(); }
    float* Data() { return &m[0][0]; }
    const float* Data() const { return &m[0][0]; }
};

// Axis-aligned box: maxX, minX, maxY, minY, maxZ, minZ (maximum before minimum on each axis).
struct TBox {
    float maxX = 0.5f, minX = -0.5f, maxY = 0.5f, minY = -0.5f, maxZ = 0.5f, minZ = -0.5f;
};
