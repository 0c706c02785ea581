/*
 * Draws an animation project in one pass over its node list, reading it and never changing it.
 * Links go down first, then their markers, then the nodes, so each layer covers the one before and
 * a box hides the line ends that meet at its centre. Node positions are in graph space, and the
 * project's pan is added to get screen fractions. Selection and the link being drawn only change
 * the fill colours and add one line.
 */
#include "animeditor/AnimGraphDraw.h"

#include <cmath>

#include "animeditor/TAnimProject.h"

namespace {

using namespace AnimGraphColors;
using namespace AnimGraphSizes;

// Sizes are fractions of a 4:3 screen; turning happens in its pixels so a square stays square.
constexpr float kAspect = 0.75f;

void Outline(IGraphCanvas& canvas, const float (*p)[2], int n, uint32_t color) {
    for (int i = 0; i < n; ++i) canvas.Line(p[i][0], p[i][1], p[(i + 1) % n][0], p[(i + 1) % n][1], color);
}

// The 45 degree offset stands the square on a corner when angle is 0. The half height is first
// scaled to width units, 0.0205 * 0.5 * 0.75 = 0.0076875, which equals the half width 0.015375 *
// 0.5. Turning therefore works on a true square, and dividing y by kAspect afterwards returns to
// screen fractions.
void Marker(IGraphCanvas& canvas, float x, float y, float angle, uint32_t fill) {
    const float turn = angle + 0.78539816f;
    const float c = std::cos(turn), s = std::sin(turn);
    const float hw = kMarkerWidth * 0.5f, hh = kMarkerHeight * 0.5f * kAspect;
    const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    float p[4][2];
    for (int i = 0; i < 4; ++i) {
        p[i][0] = x + corners[i][0] * c - corners[i][1] * s;
        p[i][1] = y + (corners[i][0] * s + corners[i][1] * c) / kAspect;
    }
    canvas.Fill(p, 4, fill);
    Outline(canvas, p, 4, kOutline);
}

}  // namespace

void DrawAnimGraph(const TAnimProject& project, IGraphCanvas& canvas, float pointerX, float pointerY) {
    const float px = project.PanX, py = project.PanY;
    const auto& nodes = project.Nodes;
    const int count = static_cast<int>(nodes.size());

    // LinkSource is an index that may be -1, so both ends of the range are checked before it is
    // used.
    if (project.LinkSource >= 0 && project.LinkSource < count) {
        const TAnimNodeRecord& s = nodes[project.LinkSource];
        canvas.Line(s.x + px, s.y + py, pointerX, pointerY, kLink);
    }
    for (int i = 0; i < count; ++i) {
        if (nodes[i].LogicNode) continue;
        for (const TAnimLinkRecord& link : nodes[i].Links) {
            // Links name their target, so it is looked up on each draw; a link whose target is not
            // found gets no line.
            const int t = project.FindNode(link.Target);
            if (t >= 0) canvas.Line(nodes[i].x + px, nodes[i].y + py, nodes[t].x + px, nodes[t].y + py, kLink);
        }
    }
    for (int i = 0; i < count; ++i) {
        if (nodes[i].LogicNode) continue;
        for (int l = 0; l < static_cast<int>(nodes[i].Links.size()); ++l) {
            float mx, my, angle;
            if (!project.LinkMarker(i, l, mx, my, angle)) continue;
            const bool picked = project.SelectedNode == i && project.SelectedLink == l;
            // A picked marker keeps the picked colour even when it is also the node's default
            // link.
            const uint32_t fill = picked ? kMarkerPicked : nodes[i].DefLink == l ? kMarkerDefault : kMarker;
            Marker(canvas, mx + px, my + py, angle, fill);
        }
    }
    for (int i = 0; i < count; ++i) {
        const TAnimNodeRecord& n = nodes[i];
        const float x = n.x + px, y = n.y + py;
        // When a link is picked, SelectedNode is its owner, so SelectedLink must be negative for
        // the node itself to light up.
        const bool picked = project.SelectedNode == i && project.SelectedLink < 0;
        const uint32_t fill = picked ? kNodePicked
                              : (i == project.LinkSource || i == project.LinkTarget) ? kNodeLinking
                                                                                       : kNode;
        const float h = canvas.TextHeight();
        if (n.LogicNode) {
            const float hw = kDiamondWidth * 0.5f, hh = kDiamondHeight * 0.5f;
            const float p[4][2] = {{x, y - hh}, {x + hw, y}, {x, y + hh}, {x - hw, y}};
            canvas.Fill(p, 4, fill);
            Outline(canvas, p, 4, kOutline);
            canvas.Text(n.Name, x - canvas.TextWidth(n.Name) * 0.5f, y - h * 0.5f, kLabel);
        } else {
            const float hw = kBoxWidth * 0.5f, hh = kBoxHeight * 0.5f;
            const float p[4][2] = {{x - hw, y - hh}, {x + hw, y - hh}, {x + hw, y + hh}, {x - hw, y + hh}};
            canvas.Fill(p, 4, fill);
            Outline(canvas, p, 4, kOutline);
            const bool start = project.IsStart(i);
            // A start node carries two rows, the name one text height above the centre and "Start"
            // just below it; other names are centred on half a text height.
            const float textY = start ? y - h : y - h * 0.5f;
            canvas.Text(n.Name, x - hw + 0.004f, textY, kLabel);
            if (start) canvas.Text("Start", x - hw + 0.004f, y, kLabel);
        }
    }
}
