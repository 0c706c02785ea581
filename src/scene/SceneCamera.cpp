/*
 * Turns the camera's position and angles into a view matrix, and a field of view into a
 * projection.
 */
#include "scene/SceneCamera.h"

#include <cmath>

#include "render/Math.h"

Vec3 SceneCameraDirection(const TSceneCamera& c) {
    float yaw = DegToRad(c.Yaw), pitch = DegToRad(c.Pitch);
    return {std::cos(pitch) * std::cos(yaw), std::sin(pitch), std::cos(pitch) * std::sin(yaw)};
}

Matrix SceneCameraView(const TSceneCamera& c) {
    Vec3 eye{c.X, c.Y, c.Z};
    return MatrixLookAtLH(eye, eye + SceneCameraDirection(c), Vec3{0, 1, 0});
}

Matrix CameraProjection(float fov) {
    if (!(fov >= 1.0f)) fov = 1.0f;  // also catches NaN
    if (fov > 179.0f) fov = 179.0f;
    Matrix m;
    // For fov 90, _11 is 1 / tan(45 degrees) = 1 and _22 is 1 / tan(33.75 degrees), about 1.5.
    m._11 = 1.0f / std::tan(fov * 0.017453292f / 2);
    m._22 = 1.0f / std::tan(fov * 0.01308997f / 2);
    m._33 = 1.0001667f;
    m._34 = 1.0f;
    m._43 = -0.050008334f;
    m._44 = 1.0f;
    return m;
}
