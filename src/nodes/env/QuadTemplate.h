#pragma once
// The six corners of a unit sprite, two triangles at z = 0 facing -z, with their texture
// coordinates. Particles, billboards and flares scale and turn them towards the camera.
struct TQuadCorner {
    float x, y, u, v;
};

inline constexpr TQuadCorner kQuadTemplate[6] = {
    {-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, -1, 1, 1}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, 1, 0, 0},
};
