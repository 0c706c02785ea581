#pragma once
// The editor's marker shapes: shaded spheres, sphere bands and boxes, circles, world lines and
// screen lines, drawn untextured over the render device's graphics device. Each draw puts back
// the states and the world transform it changed.
#include <cstdint>

#include "platform/gfx/GfxDevice.h"
#include "render/MathTypes.h"

class TTransformState;

class CMarkerShapes {
public:
    // Draws go through `transforms`, whose listener hands the matrices to the device.
    explicit CMarkerShapes(TTransformState& transforms) : Transforms(transforms) {}
    CMarkerShapes(const CMarkerShapes&) = delete;
    CMarkerShapes& operator=(const CMarkerShapes&) = delete;

    // Makes the marker buffers on a new device; false when one could not be made (the others
    // stay usable). The device must stay until Detach.
    bool Attach(IGfxDevice* device);
    // Forgets the device and its buffers, which went with it. Draws then do nothing.
    void Detach();

    void DrawSphere(float x, float y, float z, float radius, uint32_t color);
    // The band of a sphere of radius `length` around world's origin between two polar angles in
    // degrees measured from world's -Y axis (0 the bottom pole, 180 the top), turned by world.
    void DrawCone(const Matrix& world, float length, float fromAngle, float toAngle, uint32_t color);
    void DrawCircle(float x, float y, float z, float radius, int plane, uint32_t nearColor,
                    uint32_t farColor, bool split);
    // Fractions of the viewport.
    void DrawScreenLine(float x0, float y0, float x1, float y1, uint32_t color);
    void DrawScreenRect(float x, float y, float w, float h, uint32_t color);
    // A box of edge `size` centred on (x, y, z), shaded like the sphere.
    void DrawMarkerBox(float x, float y, float z, float size, uint32_t color);
    // World-space lines in one colour, depth-tested: a strip through the points, or (strip
    // false) separate segments between pairs of points.
    void DrawWorldLines(const Vec3* points, uint32_t count, bool strip, uint32_t color);

    // Vertex counts of the marker buffers.
    static constexpr uint32_t kSphereVertices = 540;
    static constexpr uint32_t kConeVertices = 540;
    static constexpr uint32_t kScreenLineVertices = 10;
    static constexpr uint32_t kCircleVertices = 80;
    static constexpr uint32_t kMarkerBoxVertices = 72;

private:
    void DrawShaded(GfxId buffer, uint32_t triangles, const Matrix& world, uint32_t color);

    TTransformState& Transforms;
    IGfxDevice* Device = nullptr;
    GfxId SphereBuffer = 0;
    GfxId ConeBuffer = 0;
    GfxId ScreenLineBuffer = 0;
    GfxId CircleBuffer = 0;
    GfxId MarkerBoxBuffer = 0;
};
