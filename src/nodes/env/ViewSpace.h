#pragma once
// View-space helpers of the nodes drawn around the camera (sky box, sun, flares).
#include <cmath>
#include <limits>

#include "render/MathTypes.h"

// The view's rotation only: the camera at the origin.
inline Matrix ViewRotation(const Matrix& view) {
    Matrix m = view;
    m._41 = m._42 = m._43 = 0;
    m._44 = 1;
    return m;
}

// The far clipping distance of a left-handed perspective projection; infinity for anything else
// (orthographic, infinite far plane), where nothing needs to be pulled in.
inline float FarPlaneOf(const Matrix& projection) {
    const float q = projection._33;
    if (projection._34 != 1.0f || !(q > 1.0f)) return std::numeric_limits<float>::infinity();
    const float zn = -projection._43 / q;
    const float zf = q * zn / (q - 1.0f);
    return zf > 0 && std::isfinite(zf) ? zf : std::numeric_limits<float>::infinity();
}
