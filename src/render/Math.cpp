/*
 * Implements vector, matrix, quaternion and plane arithmetic, with the picking, culling and
 * Euler-angle helpers built on it. Vectors are rows multiplied from the left, so a product a * b
 * applies a first, and translation sits in _41, _42 and _43. The matrix builders set the entries
 * they need on a default Matrix and rely on the identity for the rest. Normalizing a zero vector
 * gives zero instead of NaN, and the axis rotations and the look-at view test for that.
 */
#include "render/Math.h"

#include <algorithm>

// ---- vectors ---------------------------------------------------------------------------------

Vec3 Vec3Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 Vec3Normalize(const Vec3& v) {
    float len = Vec3Length(v);
    // Written as a negated test so that a NaN length is caught too. MatrixRotationAxis and
    // MatrixLookAtLH rely on getting the zero vector back.
    if (!(len > 0)) return {};
    return v / len;
}

Vec3 Vec3Minimize(const Vec3& a, const Vec3& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

Vec3 Vec3Maximize(const Vec3& a, const Vec3& b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

Vec4 Vec3Transform(const Vec3& v, const Matrix& m) {
    return {v.x * m._11 + v.y * m._21 + v.z * m._31 + m._41,
            v.x * m._12 + v.y * m._22 + v.z * m._32 + m._42,
            v.x * m._13 + v.y * m._23 + v.z * m._33 + m._43,
            v.x * m._14 + v.y * m._24 + v.z * m._34 + m._44};
}

Vec3 Vec3TransformCoord(const Vec3& v, const Matrix& m) {
    Vec4 r = Vec3Transform(v, m);
    if (r.w == 0) return {r.x, r.y, r.z};
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}

Vec3 Vec3TransformNormal(const Vec3& v, const Matrix& m) {
    // The fourth row is left out, so translation does not affect a direction; the result is not
    // normalized.
    return {v.x * m._11 + v.y * m._21 + v.z * m._31,
            v.x * m._12 + v.y * m._22 + v.z * m._32,
            v.x * m._13 + v.y * m._23 + v.z * m._33};
}

Vec4 Vec4Normalize(const Vec4& v) {
    float len = Vec4Length(v);
    if (!(len > 0)) return {};
    return v * (1.0f / len);
}

Vec4 Vec4Transform(const Vec4& v, const Matrix& m) {
    return {v.x * m._11 + v.y * m._21 + v.z * m._31 + v.w * m._41,
            v.x * m._12 + v.y * m._22 + v.z * m._32 + v.w * m._42,
            v.x * m._13 + v.y * m._23 + v.z * m._33 + v.w * m._43,
            v.x * m._14 + v.y * m._24 + v.z * m._34 + v.w * m._44};
}

// ---- matrices --------------------------------------------------------------------------------

void MatrixMultiply(Matrix& out, const Matrix& a, const Matrix& b) {
    // The result is built in a local so that out may be the same object as a or b.
    Matrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    }
    out = r;
}

Matrix operator*(const Matrix& a, const Matrix& b) {
    Matrix r;
    MatrixMultiply(r, a, b);
    return r;
}

Matrix MatrixTranspose(const Matrix& m) {
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
    return r;
}

namespace {

// Cofactor expansion in double: the engine inverts view and bind matrices whose translations
// are large next to their rotation terms, and float cancellation there shows as jitter.
struct Cofactors {
    // The adjugate: cofactors already transposed, in the order of Matrix::Data(), and still to be
    // divided by det.
    double inv[16];
    double det;
};

Cofactors ComputeCofactors(const Matrix& mat) {
    double m[16];
    for (int i = 0; i < 16; ++i) m[i] = mat.Data()[i];
    Cofactors c;
    double* inv = c.inv;
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
             m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
             m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
             m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
              m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
             m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
             m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
             m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
              m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] +
             m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
             m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
              m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
              m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
             m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] +
             m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] -
              m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] +
              m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    c.det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    return c;
}

}  // namespace

float MatrixDeterminant(const Matrix& m) { return static_cast<float>(ComputeCofactors(m).det); }

bool MatrixInverse(Matrix& out, const Matrix& m, float* det) {
    Cofactors c = ComputeCofactors(m);
    if (det) *det = static_cast<float>(c.det);
    // Rows that are dependent in exact arithmetic rarely give a determinant of exactly 0 in
    // floating point, so the test is relative to the largest determinant rows of these lengths
    // can have; it does not depend on the matrix's overall scale.
    double bound = 1;
    // A scale of 0.001 on three axes has determinant 1e-9 and bound 1e-9, a ratio of 1, so it
    // passes; two nearly parallel rows give a ratio near 0 and fail.
    for (int i = 0; i < 4; ++i) {
        double row = 0;
        for (int j = 0; j < 4; ++j) row += double(m.m[i][j]) * m.m[i][j];
        bound *= std::sqrt(row);
    }
    if (c.det == 0 || !std::isfinite(c.det) || std::fabs(c.det) <= 1e-7 * bound) {
        out = Matrix();
        return false;
    }
    Matrix r;
    double invDet = 1.0 / c.det;
    for (int i = 0; i < 16; ++i) {
        float v = static_cast<float>(c.inv[i] * invDet);
        // A value can fit in double and still overflow float. Working in r means out gets either
        // the full inverse or the default Matrix, and it may be the same object as m.
        if (!std::isfinite(v)) {
            out = Matrix();
            return false;
        }
        r.Data()[i] = v;
    }
    out = r;
    return true;
}

Matrix MatrixScaling(float sx, float sy, float sz) {
    Matrix r;
    r._11 = sx;
    r._22 = sy;
    r._33 = sz;
    return r;
}

Matrix MatrixTranslation(float x, float y, float z) {
    Matrix r;
    r._41 = x;
    r._42 = y;
    r._43 = z;
    return r;
}

Matrix MatrixRotationX(float angle) {
    // The angle is in radians. A quarter turn takes +Y to +Z, since y is multiplied by _23 = 1.
    float c = std::cos(angle), s = std::sin(angle);
    Matrix r;
    r._22 = c;
    r._23 = s;
    r._32 = -s;
    r._33 = c;
    return r;
}

Matrix MatrixRotationY(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    Matrix r;
    r._11 = c;
    r._13 = -s;
    r._31 = s;
    r._33 = c;
    return r;
}

Matrix MatrixRotationZ(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    Matrix r;
    r._11 = c;
    r._12 = s;
    r._21 = -s;
    r._22 = c;
    return r;
}

Matrix MatrixRotationAxis(const Vec3& axis, float angle) {
    // The formula needs a unit axis, so the caller may pass any length. For (0, 0, 1) the terms
    // reduce to MatrixRotationZ: _12 = s and _21 = -s.
    Vec3 n = Vec3Normalize(axis);
    if (Vec3LengthSq(n) == 0) return Matrix();
    float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    Matrix r;
    r._11 = t * n.x * n.x + c;
    r._12 = t * n.x * n.y + s * n.z;
    r._13 = t * n.x * n.z - s * n.y;
    r._21 = t * n.x * n.y - s * n.z;
    r._22 = t * n.y * n.y + c;
    r._23 = t * n.y * n.z + s * n.x;
    r._31 = t * n.x * n.z + s * n.y;
    r._32 = t * n.y * n.z - s * n.x;
    r._33 = t * n.z * n.z + c;
    return r;
}

Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll) {
    // Roll is applied first, then pitch, then yaw, because the leftmost factor acts first on a row
    // vector.
    return MatrixRotationZ(roll) * MatrixRotationX(pitch) * MatrixRotationY(yaw);
}

Matrix MatrixRotationQuaternion(const Quat& q) {
    // q has to be a unit quaternion, as it is not normalized here. For (0, 0, 0.7071, 0.7071) zz
    // and wz are 0.5, so _11 = 0, _12 = 1 and _21 = -1: a quarter turn about Z.
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix r;
    r._11 = 1 - 2 * (yy + zz);
    r._12 = 2 * (xy + wz);
    r._13 = 2 * (xz - wy);
    r._21 = 2 * (xy - wz);
    r._22 = 1 - 2 * (xx + zz);
    r._23 = 2 * (yz + wx);
    r._31 = 2 * (xz + wy);
    r._32 = 2 * (yz - wx);
    r._33 = 1 - 2 * (xx + yy);
    return r;
}

Matrix MatrixLookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up) {
    Vec3 zaxis = Vec3Normalize(at - eye);
    if (Vec3LengthSq(zaxis) == 0) zaxis = {0, 0, 1};
    Vec3 xaxis = Vec3Normalize(Vec3Cross(up, zaxis));
    if (Vec3LengthSq(xaxis) == 0) {
        // Looking straight along up (a camera pitched to +-90 degrees): any up across the view
        // direction keeps the picture instead of collapsing it.
        Vec3 other = std::fabs(zaxis.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
        xaxis = Vec3Normalize(Vec3Cross(other, zaxis));
    }
    Vec3 yaxis = Vec3Cross(zaxis, xaxis);
    Matrix r;
    // The axes go into the columns, so a row vector times this matrix yields its dot product with
    // each axis.
    r._11 = xaxis.x;
    r._12 = yaxis.x;
    r._13 = zaxis.x;
    r._21 = xaxis.y;
    r._22 = yaxis.y;
    r._23 = zaxis.y;
    r._31 = xaxis.z;
    r._32 = yaxis.z;
    r._33 = zaxis.z;
    // The eye's coordinates along the three axes, negated, so that the eye itself lands on the
    // origin.
    r._41 = -Vec3Dot(xaxis, eye);
    r._42 = -Vec3Dot(yaxis, eye);
    r._43 = -Vec3Dot(zaxis, eye);
    return r;
}

Matrix MatrixPerspectiveFovLH(float fovy, float aspect, float zn, float zf) {
    float yScale = 1.0f / std::tan(fovy * 0.5f);
    Matrix r;
    r._11 = yScale / aspect;
    r._22 = yScale;
    // Depth runs from 0 at zn to 1 at zf after the division by w. With zn = 1 and zf = 101, _33 =
    // 1.01 and _43 = -1.01, so z = 101 gives 101 / 101 = 1. The two distances must differ.
    r._33 = zf / (zf - zn);
    r._34 = 1;
    r._43 = -zn * zf / (zf - zn);
    r._44 = 0;
    return r;
}

Matrix MatrixOrthoLH(float w, float h, float zn, float zf) {
    Matrix r;
    r._11 = 2 / w;
    r._22 = 2 / h;
    r._33 = 1 / (zf - zn);
    r._43 = zn / (zn - zf);
    return r;
}

Matrix MatrixOrthoOffCenterLH(float left, float right, float bottom, float top, float zn,
                              float zf) {
    Matrix r;
    // Maps left to -1 and right to 1. With left = 0 and right = 800, _11 = 0.0025 and _41 = -1, so
    // x = 800 gives 2 - 1 = 1.
    r._11 = 2 / (right - left);
    r._22 = 2 / (top - bottom);
    r._33 = 1 / (zf - zn);
    r._41 = (left + right) / (left - right);
    r._42 = (top + bottom) / (bottom - top);
    r._43 = zn / (zn - zf);
    return r;
}

Matrix MatrixReflect(const Plane& plane) {
    // The reflection formula holds for a unit normal. For the plane y = 2, given as (0, 1, 0, -2),
    // _22 = -1 and _42 = 4, so y = 5 goes to -5 + 4 = -1, as far below the plane as it was above.
    Plane p = PlaneNormalize(plane);
    Matrix r;
    r._11 = 1 - 2 * p.a * p.a;
    r._12 = -2 * p.a * p.b;
    r._13 = -2 * p.a * p.c;
    r._21 = -2 * p.b * p.a;
    r._22 = 1 - 2 * p.b * p.b;
    r._23 = -2 * p.b * p.c;
    r._31 = -2 * p.c * p.a;
    r._32 = -2 * p.c * p.b;
    r._33 = 1 - 2 * p.c * p.c;
    r._41 = -2 * p.d * p.a;
    r._42 = -2 * p.d * p.b;
    r._43 = -2 * p.d * p.c;
    return r;
}

bool MatrixDecompose(Vec3& scale, Quat& rotation, Vec3& translation, const Matrix& m) {
    translation = {m._41, m._42, m._43};
    Vec3 rows[3] = {{m._11, m._12, m._13}, {m._21, m._22, m._23}, {m._31, m._32, m._33}};
    scale = {Vec3Length(rows[0]), Vec3Length(rows[1]), Vec3Length(rows[2])};
    // A mirrored matrix is not a rotation. With the minus sign on x, the division below flips the
    // first row and leaves a proper rotation for QuaternionRotationMatrix.
    if (Det3(rows[0], rows[1], rows[2]) < 0) scale.x = -scale.x;
    // A collapsed axis would mean dividing by zero. Translation and scale are already filled in
    // when false is returned.
    if (scale.x == 0 || scale.y == 0 || scale.z == 0) {
        rotation = Quat();
        return false;
    }
    Matrix r;
    for (int i = 0; i < 3; ++i) {
        Vec3 row = rows[i] / scale[i];
        r.m[i][0] = row.x;
        r.m[i][1] = row.y;
        r.m[i][2] = row.z;
    }
    rotation = QuaternionRotationMatrix(r);
    return true;
}

// ---- quaternions -----------------------------------------------------------------------------

Quat QuaternionNormalize(const Quat& q) {
    float len = std::sqrt(QuaternionDot(q, q));
    if (!(len > 0)) return Quat();
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

Quat QuaternionMultiply(const Quat& a, const Quat& b) {
    // Hamilton product b * a: with row vectors the first rotation is the right-hand factor.
    return {b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y,
            b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
            b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w,
            b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
}

Quat QuaternionRotationAxis(const Vec3& axis, float angle) {
    Vec3 n = Vec3Normalize(axis);
    if (Vec3LengthSq(n) == 0) return Quat();
    float s = std::sin(angle * 0.5f);
    return {n.x * s, n.y * s, n.z * s, std::cos(angle * 0.5f)};
}

Quat QuaternionRotationMatrix(const Matrix& m) {
    Quat q;
    float trace = m._11 + m._22 + m._33;
    // Each branch divides by four times a component that is not small, since a small divisor would
    // magnify rounding. The identity has trace 3, so s = 4 and w = 1; a half turn about X has
    // trace -1 and takes the second branch with x = 1. The matrix must carry no scale.
    if (trace > 0) {
        float s = std::sqrt(trace + 1) * 2;
        q = {(m._23 - m._32) / s, (m._31 - m._13) / s, (m._12 - m._21) / s, 0.25f * s};
    } else if (m._11 >= m._22 && m._11 >= m._33) {
        float s = std::sqrt(std::max(0.0f, 1 + m._11 - m._22 - m._33)) * 2;
        if (s == 0) return Quat();
        q = {0.25f * s, (m._12 + m._21) / s, (m._13 + m._31) / s, (m._23 - m._32) / s};
    } else if (m._22 >= m._33) {
        float s = std::sqrt(std::max(0.0f, 1 + m._22 - m._11 - m._33)) * 2;
        if (s == 0) return Quat();
        q = {(m._12 + m._21) / s, 0.25f * s, (m._23 + m._32) / s, (m._31 - m._13) / s};
    } else {
        float s = std::sqrt(std::max(0.0f, 1 + m._33 - m._11 - m._22)) * 2;
        if (s == 0) return Quat();
        q = {(m._13 + m._31) / s, (m._23 + m._32) / s, 0.25f * s, (m._12 - m._21) / s};
    }
    return q;
}

Quat QuaternionSlerp(const Quat& a, const Quat& b, float t) {
    Quat e = b;
    float cosom = QuaternionDot(a, b);
    // q and -q are the same rotation, so negating b picks the shorter of the two arcs.
    if (cosom < 0) {
        cosom = -cosom;
        e = {-b.x, -b.y, -b.z, -b.w};
    }
    float s0 = 1 - t, s1 = t;
    // For nearly equal rotations sinom approaches 0 and cannot be divided by, so the linear
    // weights stay in use. Both inputs are expected to be unit quaternions.
    if (cosom < 0.99999f) {
        float omega = std::acos(std::min(cosom, 1.0f));
        float sinom = std::sin(omega);
        s0 = std::sin((1 - t) * omega) / sinom;
        s1 = std::sin(t * omega) / sinom;
    }
    return {s0 * a.x + s1 * e.x, s0 * a.y + s1 * e.y, s0 * a.z + s1 * e.z, s0 * a.w + s1 * e.w};
}

// ---- planes ----------------------------------------------------------------------------------

Plane PlaneFromPointNormal(const Vec3& point, const Vec3& normal) {
    return {normal.x, normal.y, normal.z, -Vec3Dot(point, normal)};
}

Plane PlaneFromPoints(const Vec3& a, const Vec3& b, const Vec3& c) {
    Vec3 n = Vec3Normalize(Vec3Cross(b - a, c - a));
    return PlaneFromPointNormal(a, n);
}

Plane PlaneNormalize(const Plane& p) {
    float len = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
    if (!(len > 0)) return p;
    return {p.a / len, p.b / len, p.c / len, p.d / len};
}

bool PlaneIntersectLine(Vec3& out, const Plane& p, const Vec3& p1, const Vec3& p2) {
    Vec3 dir = p2 - p1;
    float denom = PlaneDotNormal(p, dir);
    if (denom == 0) return false;
    // t is not limited to 0..1, so the line runs on past both points. With the plane y = 0, p1 at
    // y = 4 and p2 at y = 2, t = -4 / -2 = 2, beyond p2.
    float t = -PlaneDotCoord(p, p1) / denom;
    out = p1 + dir * t;
    return true;
}

Plane PlaneTransform(const Plane& p, const Matrix& m) {
    // Here m must already be the inverse transpose of the matrix that moves the points;
    // PlaneTransformBy derives it from the point matrix.
    Vec4 r = Vec4Transform({p.a, p.b, p.c, p.d}, m);
    return {r.x, r.y, r.z, r.w};
}

Plane PlaneTransformBy(const Plane& p, const Matrix& world) {
    Matrix inv;
    MatrixInverse(inv, world);
    return PlaneTransform(p, MatrixTranspose(inv));
}

// ---- the engine's own geometry ---------------------------------------------------------------

void BoxCorners(const TBox& b, Vec3 corners[8]) {
    corners[0] = {b.maxX, b.maxY, b.maxZ};
    corners[1] = {b.minX, b.minY, b.minZ};
    corners[2] = {b.minX, b.maxY, b.maxZ};
    corners[3] = {b.maxX, b.minY, b.maxZ};
    corners[4] = {b.maxX, b.maxY, b.minZ};
    corners[5] = {b.maxX, b.minY, b.minZ};
    corners[6] = {b.minX, b.maxY, b.minZ};
    corners[7] = {b.minX, b.minY, b.maxZ};
}

TBox TransformBox(const TBox& box, const Matrix& m) {
    Vec3 corners[8];
    BoxCorners(box, corners);
    Vec3 lo, hi;
    for (int i = 0; i < 8; ++i) {
        // Adds the translation row by hand and leaves w out, so m is expected to be affine, not a
        // projection.
        Vec3 p = Vec3TransformNormal(corners[i], m) + Vec3{m._41, m._42, m._43};
        lo = i == 0 ? p : Vec3Minimize(lo, p);
        hi = i == 0 ? p : Vec3Maximize(hi, p);
    }
    TBox r;
    r.maxX = hi.x;
    r.minX = lo.x;
    r.maxY = hi.y;
    r.minY = lo.y;
    r.maxZ = hi.z;
    r.minZ = lo.z;
    return r;
}

bool RayTriangle(const Vec3& origin, const Vec3& dir, const Vec3& a, const Vec3& b,
                 const Vec3& c, float& t) {
    Vec3 e1 = b - a, e2 = c - a;
    Vec3 p = Cross(dir, e2);
    float det = Vec3Dot(e1, p);
    Vec3 t0;
    // For a triangle facing the other way det and t0 both change sign, which keeps their ratios
    // and lets the tests below assume a positive det. Both sides can be hit.
    if (det > 0) {
        t0 = origin - a;
    } else {
        t0 = a - origin;
        det = -det;
    }
    // A ray parallel to the triangle, or a triangle without area, gives a det near 0.
    if (det < 0.0001f) return false;
    float u = Vec3Dot(t0, p);
    if (u < 0 || u > det) return false;
    Vec3 q = Cross(t0, e1);
    float v = Vec3Dot(dir, q);
    if (v < 0 || u + v > det) return false;
    // Measured in lengths of dir, so the hit point is origin + dir * t; the sign is left to the
    // caller.
    t = Vec3Dot(e2, q) / det;
    return true;
}

bool RayHitsBox(const TBox& box, const Vec3& origin, const Vec3& dir) {
    Vec3 far = origin + dir * 1000.0f;
    Vec3 maxCorner{box.maxX, box.maxY, box.maxZ};
    Vec3 minCorner{box.minX, box.minY, box.minZ};
    const Plane faces[6] = {
        PlaneFromPointNormal(maxCorner, {-1, 0, 0}), PlaneFromPointNormal(maxCorner, {0, -1, 0}),
        PlaneFromPointNormal(maxCorner, {0, 0, -1}), PlaneFromPointNormal(minCorner, {1, 0, 0}),
        PlaneFromPointNormal(minCorner, {0, 1, 0}),  PlaneFromPointNormal(minCorner, {0, 0, 1}),
    };
    // A hit on a face has one coordinate equal to that face up to rounding, and the strict
    // comparisons below would lose it without this margin.
    const float slack = 0.01f;
    for (const Plane& face : faces) {
        Vec3 hit;
        if (!PlaneIntersectLine(hit, face, origin, far)) continue;
        if (box.minX - slack < hit.x && hit.x < box.maxX + slack && box.minY - slack < hit.y &&
            hit.y < box.maxY + slack && box.minZ - slack < hit.z && hit.z < box.maxZ + slack)
            return true;
    }
    return false;
}

void FrustumFromMatrix(const Matrix& m, Plane planes[6]) {
    auto col = [&m](int k) { return Vec4{m.m[0][k], m.m[1][k], m.m[2][k], m.m[3][k]}; };
    Vec4 c1 = col(0), c2 = col(1), c3 = col(2), c4 = col(3);
    // A point times column k gives its clip coordinate k, so c4 - c1 stands for w - x, which is
    // not negative inside the right edge. The planes are not normalized, so their dot products are
    // not distances.
    const Vec4 v[6] = {c4 - c1, c4 + c1, c4 + c2, c4 - c2, c4 - c3, c4 + c3};
    for (int i = 0; i < 6; ++i) planes[i] = {v[i].x, v[i].y, v[i].z, v[i].w};
}

bool IsBoxInFrustum(const Plane planes[6], const Vec3 corners[8]) {
    for (int i = 0; i < 6; ++i) {
        bool passed = false;
        // One corner on the inner side satisfies a plane, so a box is rejected when all eight lie
        // outside the same plane. A box just outside a frustum edge may still pass.
        for (int k = 0; k < 8 && !passed; ++k) passed = PlaneDotCoord(planes[i], corners[k]) >= 0;
        if (!passed) return false;
    }
    return true;
}

namespace {

// The single-axis matrices of the Euler angles turn the other way round from the row-vector
// rotations: each is the transpose of MatrixRotationX/Y/Z.
Matrix EulerRx(float a) { return MatrixTranspose(MatrixRotationX(a)); }
Matrix EulerRy(float a) { return MatrixTranspose(MatrixRotationY(a)); }
Matrix EulerRz(float a) { return MatrixTranspose(MatrixRotationZ(a)); }

}  // namespace

Matrix EulerToMatrix(float x, float y, float z, int order) {
    // The angles are in degrees. The leftmost factor acts first, so order 0 turns about X, then Y,
    // then Z; an order outside 0..5 gives the default Matrix.
    Matrix rx = EulerRx(x * kDegToRad), ry = EulerRy(y * kDegToRad), rz = EulerRz(z * kDegToRad);
    const Matrix* f[3];
    switch (order) {
        case 0: f[0] = &rx, f[1] = &ry, f[2] = &rz; break;
        case 1: f[0] = &rx, f[1] = &rz, f[2] = &ry; break;
        case 2: f[0] = &ry, f[1] = &rx, f[2] = &rz; break;
        case 3: f[0] = &ry, f[1] = &rz, f[2] = &rx; break;
        case 4: f[0] = &rz, f[1] = &rx, f[2] = &ry; break;
        case 5: f[0] = &rz, f[1] = &ry, f[2] = &rx; break;
        default: return Matrix();
    }
    Matrix tmp, out;
    MatrixMultiply(tmp, *f[0], *f[1]);
    MatrixMultiply(out, tmp, *f[2]);
    return out;
}

// Undoes EulerToMatrix for order 5, where _31 is -sin(y), _32 and _33 are cos(y) times the sine
// and cosine of x, and _21 and _11 the same for z. The matrix must carry no scale.
Vec3 MatrixToEuler(const Matrix& m) {
    // Rounding can push _31 a hair past +-1, where asin has no answer.
    float y = -std::asin(std::clamp(m._31, -1.0f, 1.0f));
    float cy = std::cos(y);
    float x, z;
    if (std::fabs(cy) > 0.0005f) {
        // cy is positive here because asin stays within +-90 degrees, so the division keeps the
        // quadrant for atan2.
        x = std::atan2(m._32 / cy, m._33 / cy);
        z = std::atan2(m._21 / cy, m._11 / cy);
    } else {
        // With y at +-90 degrees, x and z turn about the same axis and cannot be told apart, so x
        // is set to 0 and z takes the whole turn.
        x = 0;
        z = std::atan2(-m._12, m._22);
    }
    Vec3 r{x * kRadToDeg, y * kRadToDeg, z * kRadToDeg};
    for (int i = 0; i < 3; ++i) {
        // Brings the angles into the range from 0 up to but not including 360, so -90 becomes 270.
        if (r[i] < 0) r[i] += 360;
        if (r[i] >= 360) r[i] = 0;  // a tiny negative angle plus 360 rounds to 360 in float
    }
    return r;
}

Matrix CubeFaceView(int face, const Vec3& eye) {
    // Faces run +X, -X, +Y, -Y, +Z, -Z. The two Y faces take an up vector along Z, because Y would
    // be parallel to their view direction.
    static const Vec3 dirs[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    static const Vec3 ups[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
    if (face < 0 || face > 5) face = 0;
    return MatrixLookAtLH(eye, eye + dirs[face], ups[face]);
}
