#pragma once
// The one view the engine renders from: a position and two angles. The editor's free flight
// moves it, the scene file saves it ("xc", "yc", "zc", "alpha", "betta"), and camera nodes
// overwrite it while they are in charge. The application turns it into the view matrix.
#include "render/MathTypes.h"

struct TSceneCamera {
    float X = 0, Y = 0, Z = 0;
    float Yaw = 0;    // degrees, in the x-z plane from +x towards +z
    float Pitch = 0;  // degrees, positive upwards
};

// Unit view direction (cos Pitch cos Yaw, sin Pitch, cos Pitch sin Yaw).
Vec3 SceneCameraDirection(const TSceneCamera& camera);
// Left-handed look-at from the eye along the view direction, y up.
Matrix SceneCameraView(const TSceneCamera& camera);

// The projection every camera node and the director use: horizontal field of view fov
// (degrees), vertical 0.75 x fov, near 0.05, far 300, and m44 = 1 (not the usual 0). A field
// of view outside 1..179 degrees is clamped there, so data can never make the matrix infinite.
Matrix CameraProjection(float fovDegrees);
