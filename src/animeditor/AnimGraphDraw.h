#pragma once
// The picture of an animation project: lines between nodes, a turned square marking each link,
// boxes for animation nodes, diamonds for logic nodes, names and the start mark, in screen
// fractions. It is drawn onto a canvas so the picture can be checked without a device; the
// editor's canvas draws through the render device and the GUI font.
#include <cstdint>

class TAnimProject;

class IGraphCanvas {
public:
    virtual ~IGraphCanvas() = default;
    virtual void Line(float x0, float y0, float x1, float y1, uint32_t color) = 0;
    // A convex polygon, filled.
    virtual void Fill(const float (*points)[2], int count, uint32_t color) = 0;
    // Text with its top left corner at (x, y), in the label size.
    virtual void Text(const char* text, float x, float y, uint32_t color) = 0;
    virtual float TextWidth(const char* text) const = 0;
    virtual float TextHeight() const = 0;
};

namespace AnimGraphColors {
constexpr uint32_t kBackground = 0xFF2B4442;
constexpr uint32_t kOutline = 0xFFFFFFFF;
constexpr uint32_t kLink = 0xFFFFFFFF;
constexpr uint32_t kMarkerPicked = 0xFF27D5D5;
constexpr uint32_t kMarkerDefault = 0xFFA5A527;
constexpr uint32_t kMarker = 0xFF279595;
constexpr uint32_t kNodePicked = 0xFF37B549;
constexpr uint32_t kNodeLinking = 0xFF67B9B5;
constexpr uint32_t kNode = 0xFF276529;
constexpr uint32_t kLabel = 0xFFFFFFFF;
}  // namespace AnimGraphColors

namespace AnimGraphSizes {
constexpr float kBoxWidth = 0.09375f;
constexpr float kBoxHeight = 0.055f;
constexpr float kDiamondWidth = 0.0703125f;
constexpr float kDiamondHeight = 0.09375f;
constexpr float kMarkerWidth = 0.015375f;
constexpr float kMarkerHeight = 0.0205f;
}  // namespace AnimGraphSizes

// Draws the graph; while a link is being drawn (project.LinkSource set) a line runs from the
// source to the pointer at (pointerX, pointerY), screen fractions.
void DrawAnimGraph(const TAnimProject& project, IGraphCanvas& canvas, float pointerX, float pointerY);
