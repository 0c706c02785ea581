#pragma once
// Vector, matrix, quaternion and plane functions in Direct3D 9 conventions: points are row
// vectors multiplied on the left (p x M), translation sits in the fourth row, coordinates are
// left-handed with y up, angles of the rotation functions are radians and follow Direct3D's
// sign (a positive angle about an axis turns clockwise when looking down that axis towards the
// origin). Scene data gives degrees: convert with DegToRad just before the call.
//
// The first half replaces the Direct3D utility library one for one (same arguments, same
// results, named without its prefix); the second half is the engine's own geometry: box
// transform and corners, frustum planes and the box test, picking tests, Euler angles and the
// cube-map face views.
#include <cmath>

#include "render/MathTypes.h"

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

inline float DegToRad(float degrees) { return degrees * kDegToRad; }
inline float RadToDeg(float radians) { return radians * kRadToDeg; }

// ---- small vector operators ------------------------------------------------------------------

inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
inline Vec2 operator*(float s, Vec2 a) { return {a.x * s, a.y * s}; }

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(const Vec3& a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(float s, const Vec3& a) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator/(const Vec3& a, float s) { return {a.x / s, a.y / s, a.z / s}; }
inline Vec3& operator+=(Vec3& a, const Vec3& b) { return a = a + b; }
inline Vec3& operator-=(Vec3& a, const Vec3& b) { return a = a - b; }
inline Vec3& operator*=(Vec3& a, float s) { return a = a * s; }
inline Vec3& operator/=(Vec3& a, float s) { return a = a / s; }

inline Vec4 operator+(const Vec4& a, const Vec4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline Vec4 operator-(const Vec4& a, const Vec4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline Vec4 operator*(const Vec4& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline Vec4 operator*(float s, const Vec4& a) { return a * s; }

// ---- vectors ---------------------------------------------------------------------------------

inline float Vec2Length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

inline float Vec3Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Vec3LengthSq(const Vec3& v) { return Vec3Dot(v, v); }
inline float Vec3Length(const Vec3& v) { return std::sqrt(Vec3Dot(v, v)); }
Vec3 Vec3Cross(const Vec3& a, const Vec3& b);
// A zero vector stays zero (never NaN).
Vec3 Vec3Normalize(const Vec3& v);
inline Vec3 Vec3Lerp(const Vec3& a, const Vec3& b, float s) { return a + (b - a) * s; }
Vec3 Vec3Minimize(const Vec3& a, const Vec3& b);
Vec3 Vec3Maximize(const Vec3& a, const Vec3& b);
// (x, y, z, 1) x M, divided by the resulting w; a w of exactly 0 is left undivided.
Vec3 Vec3TransformCoord(const Vec3& v, const Matrix& m);
// (x, y, z, 0) x M: rotation and scale only, for directions and normals.
Vec3 Vec3TransformNormal(const Vec3& v, const Matrix& m);
// (x, y, z, 1) x M with w kept.
Vec4 Vec3Transform(const Vec3& v, const Matrix& m);

inline float Vec4Dot(const Vec4& a, const Vec4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float Vec4Length(const Vec4& v) { return std::sqrt(Vec4Dot(v, v)); }
Vec4 Vec4Normalize(const Vec4& v);
Vec4 Vec4Transform(const Vec4& v, const Matrix& m);

// ---- matrices --------------------------------------------------------------------------------

// out = a x b. Built in a temporary, so out may be a or b.
void MatrixMultiply(Matrix& out, const Matrix& a, const Matrix& b);
Matrix operator*(const Matrix& a, const Matrix& b);
Matrix MatrixTranspose(const Matrix& m);
float MatrixDeterminant(const Matrix& m);
// out = inverse of m, det (when given) = determinant of m. A singular matrix (determinant 0 or
// not finite) gives identity and false, so a caller never carries NaNs on unnoticed.
// out may be m.
bool MatrixInverse(Matrix& out, const Matrix& m, float* det = nullptr);

Matrix MatrixScaling(float sx, float sy, float sz);
Matrix MatrixTranslation(float x, float y, float z);
Matrix MatrixRotationX(float angle);
Matrix MatrixRotationY(float angle);
Matrix MatrixRotationZ(float angle);
// Rotation about any axis through the origin; the axis need not be unit length. A zero axis
// gives identity.
Matrix MatrixRotationAxis(const Vec3& axis, float angle);
// Roll about z first, then pitch about x, then yaw about y: Rz(roll) x Rx(pitch) x Ry(yaw).
Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll);
Matrix MatrixRotationQuaternion(const Quat& q);
// Left-handed view looking from eye towards at. When at equals eye the view looks along +z;
// when up is parallel to the view direction another up axis is chosen, so the matrix is always
// a proper rotation plus translation.
Matrix MatrixLookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up);
// Left-handed perspective with depth mapped to 0..1 (z/w = 0 at zn, 1 at zf); fovy in radians.
Matrix MatrixPerspectiveFovLH(float fovy, float aspect, float zn, float zf);
// Left-handed orthographic projection of a w x h window centred on the axis, depth 0..1.
Matrix MatrixOrthoLH(float w, float h, float zn, float zf);
// The same for the window left..right, bottom..top (screen overlays in pixels).
Matrix MatrixOrthoOffCenterLH(float left, float right, float bottom, float top, float zn,
                              float zf);
// Mirror about the plane (normalised first).
Matrix MatrixReflect(const Plane& plane);
// Splits m into scale, rotation and translation (m = S x R x T). A negative determinant is
// put into the x scale. When an axis has zero length there is no rotation to find: returns
// false with scale and translation filled in and rotation identity.
bool MatrixDecompose(Vec3& scale, Quat& rotation, Vec3& translation, const Matrix& m);

// ---- quaternions -----------------------------------------------------------------------------

inline float QuaternionDot(const Quat& a, const Quat& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
// A zero quaternion gives identity.
Quat QuaternionNormalize(const Quat& q);
// Rotation by a, then by b (as MatrixRotationQuaternion(a) x MatrixRotationQuaternion(b)).
Quat QuaternionMultiply(const Quat& a, const Quat& b);
Quat QuaternionRotationAxis(const Vec3& axis, float angle);
// Rotation part of m; m's upper 3x3 should be a pure rotation.
Quat QuaternionRotationMatrix(const Matrix& m);
// Spherical interpolation a (t = 0) to b (t = 1) along the shorter arc.
Quat QuaternionSlerp(const Quat& a, const Quat& b, float t);

// ---- planes ----------------------------------------------------------------------------------

inline float PlaneDotCoord(const Plane& p, const Vec3& v) {
    return p.a * v.x + p.b * v.y + p.c * v.z + p.d;
}
inline float PlaneDotNormal(const Plane& p, const Vec3& v) {
    return p.a * v.x + p.b * v.y + p.c * v.z;
}
// The normal is used as given (not normalised).
Plane PlaneFromPointNormal(const Vec3& point, const Vec3& normal);
// Unit normal (b - a) x (c - a); points in a line give a zero plane.
Plane PlaneFromPoints(const Vec3& a, const Vec3& b, const Vec3& c);
// Divides all four coefficients by the normal's length; a zero normal is left as it is.
Plane PlaneNormalize(const Plane& p);
// Where the whole line through p1 and p2 (not only the segment) meets the plane. False, out
// untouched, when the line is parallel to the plane.
bool PlaneIntersectLine(Vec3& out, const Plane& p, const Vec3& p1, const Vec3& p2);
// (a, b, c, d) x m. As with points, a plane moves by M when m is the inverse transpose of M;
// PlaneTransformBy does that step itself.
Plane PlaneTransform(const Plane& p, const Matrix& m);
Plane PlaneTransformBy(const Plane& p, const Matrix& world);

// ---- the engine's own geometry ---------------------------------------------------------------

// Corners in this order: (maxX,maxY,maxZ), (minX,minY,minZ), (minX,maxY,maxZ), (maxX,minY,maxZ),
// (maxX,maxY,minZ), (maxX,minY,minZ), (minX,maxY,minZ), (minX,minY,maxZ).
void BoxCorners(const TBox& box, Vec3 corners[8]);
// Axis-aligned bounds of the box's 8 corners moved as points by m (the fourth column of m is
// ignored, there is no division by w).
TBox TransformBox(const TBox& box, const Matrix& m);

inline float Sign(float x) { return x > 0 ? 1.0f : (x < 0 ? -1.0f : 0.0f); }
inline Vec3 Cross(const Vec3& a, const Vec3& b) { return Vec3Cross(a, b); }
// Determinant of the 3x3 matrix whose rows are a, b, c.
inline float Det3(const Vec3& a, const Vec3& b, const Vec3& c) { return Vec3Dot(a, Cross(b, c)); }

// Ray (origin + t*dir) against triangle a, b, c from either side. On a hit writes t, which may
// be negative (triangle behind the origin); near-parallel rays (|det| < 0.0001) miss.
bool RayTriangle(const Vec3& origin, const Vec3& dir, const Vec3& a, const Vec3& b,
                 const Vec3& c, float& t);
// Whether the whole line through origin along dir crosses one of the box's faces (with 0.01 of
// slack); a box behind the origin counts.
bool RayHitsBox(const TBox& box, const Vec3& origin, const Vec3& dir);

// Six unnormalised planes of the clip volume of m (view x projection), inner side >= 0:
// right, left, bottom, top, far, and clip z >= -w (deliberately looser than the near plane).
void FrustumFromMatrix(const Matrix& m, Plane planes[6]);
// False when all corners lie on the outer side of one plane; conservative near frustum corners.
bool IsBoxInFrustum(const Plane planes[6], const Vec3 corners[8]);

// Rotation from three angles in degrees. Each single-axis matrix turns the other way round from
// MatrixRotationX/Y/Z; order picks the product: 0 Rx Ry Rz, 1 Rx Rz Ry, 2 Ry Rx Rz, 3 Ry Rz Rx,
// 4 Rz Rx Ry, 5 Rz Ry Rx. Any other order gives identity.
Matrix EulerToMatrix(float x, float y, float z, int order);
// Angles (x, y, z) in degrees, each in [0, 360), that EulerToMatrix(x, y, z, 5) turns back into
// the rotation part of m for -90 < y < 90; at the poles of y, x is 0.
Vec3 MatrixToEuler(const Matrix& m);

// View matrix for cube-map face 0..5 (+X, -X, +Y, -Y, +Z, -Z) seen from eye. Any other face
// gives the +X view.
Matrix CubeFaceView(int face, const Vec3& eye);
