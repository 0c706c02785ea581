/*
 * Turns one frame of pointer position and button state into changes made directly on the project:
 * its pan, selection, node positions and links. Step keeps the last position to work out the
 * movement, and the caller must use Reset whenever it skips frames. Nothing is recorded for undo
 * here; the caller does that and opens the dialog that Step returns.
 */
#include "animeditor/AnimGraphMouse.h"

#include "animeditor/TAnimProject.h"
#include "gui/GuiManager.h"

namespace {

// The node under the point, else the link marker under it.
void Pick(TAnimProject& p, float gx, float gy) {
    const int node = p.PickNode(gx, gy);
    if (node >= 0) {
        p.SelectedNode = node;
        p.SelectedLink = -1;
        return;
    }
    const TLinkPick link = p.PickLink(gx, gy);
    p.SelectedNode = link.Node;
    p.SelectedLink = link.Link;
}

}  // namespace

EGraphDialog TAnimGraphMouse::Step(TAnimProject& p, int state, float x, float y, bool left, bool right) {
    // After Reset the movement is zero; otherwise a pointer leaving at 0.2 and coming back at 0.8
    // would throw a dragged node 0.6 across the screen.
    const float dx = HaveLast ? x - LastX : 0, dy = HaveLast ? y - LastY : 0;
    LastX = x;
    LastY = y;
    HaveLast = true;
    const float gx = x - p.PanX, gy = y - p.PanY;
    const int count = static_cast<int>(p.Nodes.size());

    // Panning returns before the switch so the left button does not also drag a node, and it drops
    // the link so that letting go does not add one.
    if (left && right) {
        p.PanX += dx;
        p.PanY += dy;
        p.LinkSource = p.LinkTarget = -1;
        return EGraphDialog::None;
    }
    switch (state) {
        case GuiManager::kLeftPressed:
            Pick(p, gx, gy);
            break;
        case GuiManager::kLeftHeld:
            if (p.SelectedNode >= 0 && p.SelectedNode < count && p.SelectedLink < 0) {
                p.Nodes[p.SelectedNode].x += dx;
                p.Nodes[p.SelectedNode].y += dy;
            }
            break;
        case GuiManager::kRightPressed:
            p.LinkSource = p.PickNode(gx, gy, true);
            p.LinkTarget = -1;
            break;
        case GuiManager::kRightHeld:
            if (p.LinkSource >= 0) p.LinkTarget = p.PickNode(gx, gy, false, p.LinkSource);
            break;
        case GuiManager::kRightReleased:
            if (p.LinkSource >= 0 && p.LinkTarget >= 0) p.AddLink(p.LinkSource, p.LinkTarget);
            p.LinkSource = p.LinkTarget = -1;
            break;
        case GuiManager::kDoubleClicked: {
            Pick(p, gx, gy);
            if (p.SelectedNode < 0) break;
            const TAnimNodeRecord& node = p.Nodes[p.SelectedNode];
            if (p.SelectedLink < 0) {
                if (node.LogicNode) {
                    p.LogicLink = node.Links.empty() ? -1 : 0;
                    return EGraphDialog::LogicNode;
                }
                p.SelectedEvent = -1;
                return EGraphDialog::AnimNode;
            }
            const int target = p.FindNode(node.Links[p.SelectedLink].Target);
            // A link that leads to a logic node or to a missing target has no dialog.
            if (target >= 0 && !p.Nodes[target].LogicNode) return EGraphDialog::Link;
            break;
        }
        default:
            break;
    }
    return EGraphDialog::None;
}
