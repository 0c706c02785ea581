#pragma once
// The editor's picture of a path while it is selected: the curve as a line strip (50 samples a
// segment), the handle lines from each anchor to its control points, every point as a small box
// (the selected one, anchors and control points in their own colours) and the preview cursor.
#include <vector>

#include "mesh/EditorMesh.h"
#include "nodes/logic/BezierPath.h"
#include "render/RenderDevice.h"

constexpr uint32_t kPathCurveColor = 0xFFFFFFFF;
constexpr uint32_t kPathSelectedPointColor = 0xAAFF00FF;
constexpr uint32_t kPathAnchorColor = 0xAA00FFFF;
constexpr uint32_t kPathControlColor = 0xAA00FF00;
constexpr uint32_t kPathCursorColor = 0xAAFFFF00;
constexpr uint32_t kPathTargetColor = 0xAAFF8000;  // a path camera's look-at target
constexpr int kPathCurveSamples = 50;

template <class PointT>
void DrawPathEditor(CRenderDevice& device, const TBezierPath<PointT>& path, int selectedPoint, const Vec3& cursor) {
    CMarkerShapes& markers = device.Markers();
    std::vector<Vec3> curve;
    std::vector<Vec3> handles;
    for (int s = 0; s < path.SegmentCount; ++s) {
        for (int j = 0; j < kPathCurveSamples; ++j)
            curve.push_back(path.At(s, 1.0f - float(j) / float(kPathCurveSamples - 1)));
        Vec3 p[4];
        path.Segment(s, p);
        handles.insert(handles.end(), {p[0], p[1], p[3], p[2]});
    }
    // Segments are sampled from their end back to their start; drawn as one strip per segment so
    // the jump from one segment's start to the next one's end is not drawn.
    for (int s = 0; s < path.SegmentCount; ++s)
        markers.DrawWorldLines(curve.data() + s * kPathCurveSamples, kPathCurveSamples, true, kPathCurveColor);
    markers.DrawWorldLines(handles.data(), static_cast<uint32_t>(handles.size()), false, kPathControlColor);

    int shown = path.Looped ? path.PointCount - 1 : path.PointCount;
    for (int i = 0; i < shown; ++i) {
        uint32_t color = i == selectedPoint ? kPathSelectedPointColor
                         : path.IsAnchor(i) ? kPathAnchorColor
                                            : kPathControlColor;
        const Vec3& p = path.Points[i].Pos;
        markers.DrawMarkerBox(p.x, p.y, p.z, 0.25f, color);
    }
    markers.DrawMarkerBox(cursor.x, cursor.y, cursor.z, 0.35f, kPathCursorColor);
}
