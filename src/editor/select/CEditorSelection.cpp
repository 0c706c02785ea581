/*
 * Keeps the editor's selected node or modifier, the scene's manipulator and the node panel in
 * step. Select pushes the new selection's values into the manipulator and remembers them; OnMouse
 * lets drags change the manipulator and pulls the values back only when they differ from the
 * remembered ones. Code that pushes values must therefore call RememberManipulator afterwards, or
 * the push would look like a user's change. Tools, dialogs and keys act on the same manipulator,
 * and most editing stops while the scene runs. A node must be passed to Forget while it is still
 * alive.
 */
#include "editor/select/CEditorSelection.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "editor/select/ManipulatorMath.h"
#include "gui/GUI_Button.h"
#include "gui/GuiManager.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/gfx/GfxTypes.h"
#include "platform/window/KeyCodes.h"
#include "render/Input.h"
#include "render/Math.h"
#include "render/RenderDevice.h"
#include "scene/TNode.h"
#include "scene/TNode_Desc.h"
#include "scene/TScene.h"
#include "scene/TTypeRegistry.h"

namespace {

// The order is fixed by the tool numbers: the button at index i belongs to tool i + 1.
const char* const kToolButtons[3] = {"IDCP_Move", "IDCP_Rotate", "IDCP_Scale"};

// Gives "" instead of null for a missing node, description or name, so callers can use the result
// as text directly.
const char* TypeNameOf(TNode* node) {
    TNode_Desc* desc = node ? node->GetDesc() : nullptr;
    const char* name = desc ? desc->GetTypeName() : nullptr;
    return name ? name : "";
}

const char* TypeNameOf(TNode_GFX* modifier) {
    TNode_GFX_Desc* desc = modifier ? modifier->GetDesc() : nullptr;
    const char* name = desc ? desc->GetTypeName() : nullptr;
    return name ? name : "";
}

bool Clicked(GuiManager& gui, const char* name) {
    return gui.WasEvent(name, GUI_EV_LEFT_UP) || gui.WasEvent(name, GUI_EV_ENTER);
}

// A handle colour (A, R, G, B) at an intensity 0..1.
uint32_t HandleColor(int r, int g, int b, float intensity) {
    // Truncates: 255 at intensity 0.5 is 127.5 and becomes 127, so dim red is 0xFF7F0000. Alpha
    // stays full, as the dimming is done in the colour alone.
    auto c = [intensity](int v) { return static_cast<uint32_t>(v * intensity) & 0xFFu; };
    return 0xFF000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}

}  // namespace

// Leaves Scene.Selected as it is. SetTool comes last because it writes the manipulator's mode,
// which has to hold after the manipulator's own reset.
void CEditorSelection::Reset() {
    Scene.Manipulator.Reset();
    Picking.Clear();
    Copied = false;
    Dialogs.Close(Gui);
    SetTool(kToolMove);
}

// True when the node ends up with the name, including when it already had it; false for an empty
// or taken name, and the callers then put the old name back into the field. Nodes and controllers
// share one set of names: with "Lamp" present, another node cannot become "lamp".
bool CEditorSelection::Rename(TNode* node, const char* name) {
    if (!node || !name || !name[0]) return false;
    if (std::strcmp(node->GetName(), name) == 0) return true;
    // Another node of either list with the name in any letter case; the node itself may change
    // the letter case of its own name.
    bool taken = false;
    for (const auto* list : {&Scene.Objects, &Scene.Controllers})
        for (const auto& n : *list)
            if (n.get() != node && EqualNoCase(n->GetName(), name)) taken = true;
    if (taken) {
        Log().Write("The name %s is taken by another node; %s keeps its name", name, node->GetName());
        return false;
    }
    node->SetName(name);
    return true;
}

// Leaves the old selection completely before entering the new one. The old node's panel is hidden
// and a name still being typed is applied to it, which has to happen before FillNodeFields
// overwrites the field.
void CEditorSelection::Select(TNode* node, TNode_GFX* modifier) {
    TManipulator& m = Scene.Manipulator;
    // A dialog opened on the old selection would write its fields into the new one.
    Dialogs.Close(Gui);
    if (TNode* old = Scene.Selected) {
        const char* typed = Gui.GetText("IDNE_NAME");
        if (typed && typed[0]) {
            char name[256];
            CopyText(name, typed);
            if (!Rename(old, name)) Gui.SetText("IDNE_NAME", old->GetName());
        }
        old->SetSelected(false);
        old->ShowPanel(false);
        m.ScaleAxes = 0;
    }
    if (TNode_GFX* old = Scene.SelectedModifier) {
        old->SetSelected(false);
        old->ShowPanel(false);
    }
    // A modifier is kept only together with the node that owns it; otherwise the node alone is
    // selected.
    if (modifier && modifier->Owner != node) modifier = nullptr;
    Scene.Selected = node;
    Scene.SelectedModifier = node ? modifier : nullptr;
    // A handle still held from the old selection would go on dragging the new one.
    m.CancelDrag();
    FillNodeFields(node, modifier);
    if (node) {
        // A selected modifier always gets the handles; a node selected by itself gets them only if
        // it is movable.
        m.Enabled = true;
        node->SetScene(&Scene);
        if (modifier) {
            modifier->ShowPanel(true);
            modifier->SetSelected(true);
            modifier->SetScene(&Scene);
            modifier->PushToManipulator();
        } else {
            node->ShowPanel(true);
            node->SetSelected(true);
            node->SetScene(&Scene);
            if (node->Movable) node->PushToManipulator();
            else m.Enabled = false;
        }
    }
    // Takes the values just pushed as the baseline, so the next OnMouse does not pull them back as
    // an edit.
    RememberManipulator();
    if (OnSelectionChanged) OnSelectionChanged(node, modifier);
}

// Reloads the manipulator from the selection after the selection's values were changed elsewhere,
// and renews the baseline with it.
void CEditorSelection::RefreshManipulator() {
    if (TNode_GFX* modifier = Scene.SelectedModifier) modifier->PushToManipulator();
    else if (TNode* node = Scene.Selected; node && node->Movable) node->PushToManipulator();
    RememberManipulator();
}

void CEditorSelection::RememberManipulator() {
    const TManipulator& m = Scene.Manipulator;
    PulledPosition = m.Position;
    PulledRotation = m.Rotation;
    PulledScale = m.ScaleXYZ;
}

// Compares bits, not values: there is no tolerance, so the smallest drag counts, and a NaN that
// stays the same does not count as a change.
bool CEditorSelection::ManipulatorChanged() const {
    const TManipulator& m = Scene.Manipulator;
    return std::memcmp(&PulledPosition, &m.Position, sizeof(Vec3)) != 0 ||
           std::memcmp(PulledRotation.Data(), m.Rotation.Data(), sizeof(float) * 16) != 0 ||
           std::memcmp(&PulledScale, &m.ScaleXYZ, sizeof(Vec3)) != 0;
}

// Rebuilds both lists from scratch. The first offers the modifier types that fit the node's type,
// below a caption at index 0; the second shows the node's own stack.
void CEditorSelection::FillNodeFields(TNode* node, TNode_GFX* modifier) {
    Gui.ClearItems("IDNE_GFXSel");
    Gui.ClearItems("IDNE_GFXLIST");
    if (!node) {
        Gui.SetText("IDNE_NAME", "");
        return;
    }
    const TTypeRegistry& types = Scene.Types();
    const char* typeName = TypeNameOf(node);
    Gui.AddItem("IDNE_GFXSel", "Modificators");
    for (int i = 0; i < types.ModifierTypeCount(); ++i) {
        TNode_GFX_Desc* desc = types.ModifierTypeAt(i);
        if (desc && types.ModifierFits(typeName, desc->GetTypeName())) Gui.AddItem("IDNE_GFXSel", desc->GetTypeName());
    }
    Gui.SetSelectedIndex("IDNE_GFXSel", 0);
    int chosen = -1;
    int index = 0;
    // The stack is listed last modifier first, with the node's type as the bottom row. With three
    // modifiers, row 0 is Modifiers[2], row 2 is Modifiers[0] and row 3 is the node; if no
    // modifier is chosen, index has reached 3 and selects that row.
    for (size_t k = node->Modifiers.size(); k-- > 0; ++index) {
        Gui.AddItem("IDNE_GFXLIST", TypeNameOf(node->Modifiers[k].get()));
        if (node->Modifiers[k].get() == modifier) chosen = index;
    }
    Gui.AddItem("IDNE_GFXLIST", typeName);
    Gui.SetSelectedIndex("IDNE_GFXLIST", chosen >= 0 ? chosen : index);
    Gui.SetText("IDNE_NAME", node->GetName());
    Gui.SetValue("IDNE_Active", node->ActiveOnStartUp ? 1 : 0);
    Gui.SetValue("IDNE_Show", node->ShowOnStartUp ? 1 : 0);
}

// One call handles one mouse state, and the step numbers in the comments are not the order of
// execution: the copy, step 3, runs before the pull, step 2. The two early returns keep clicks
// meant for the running scene or for a selection's own mode away from picking.
void CEditorSelection::OnMouse(const TEditorMouse& mouse) {
    TManipulator& m = Scene.Manipulator;
    const bool running = Scene.IsSceneRunning();
    const bool handles = Scene.Selected && m.Enabled && !running;

    // 1. The manipulator: take hold of a handle on a press, drag it while the button is held.
    if (!mouse.OverGui || m.GrabbedAxis() >= 0) {
        // Reached over the GUI as well while a handle is held, so a drag begun in the view
        // survives crossing a panel and still ends on release. It also ends when the scene starts
        // or the handles go away.
        if (!handles || !mouse.LeftHeld) {
            m.CancelDrag();
        } else {
            // Must precede the hit test, so that the handles tested have the size that fits the
            // current camera.
            m.Size = ManipulatorSize(m.Position, mouse.View, mouse.Projection);
            // A press with Ctrl is left for picking in step 6.
            if (m.GrabbedAxis() < 0 && mouse.LeftPressed && !mouse.Ctrl) {
                THandleHit hit = HitHandles(m, mouse.X, mouse.Y, mouse.View, mouse.Projection);
                if (hit.Axis >= 0) {
                    m.Grabbed[hit.Axis] = true;
                    m.Dragging = false;
                    if (m.Mode == TManipulator::kRotate) m.RotateSign = hit.RotateSign;
                }
            }
            // Not an else: the call that takes hold of a handle also makes the first drag step.
            if (m.GrabbedAxis() >= 0) {
                if (m.Mode == TManipulator::kRotate) DragRotate(m, mouse.DX, mouse.DY);
                else DragMoveOrScale(m, MouseRay(mouse.X, mouse.Y, mouse.View, mouse.Projection));
            }
        }
    }

    // 3 (before 2, so the copy takes the place the drag gives it). Shift-drag copies once.
    const bool grabbed = m.GrabbedAxis() >= 0;
    // Copied stays set for as long as the handle is held, so holding Shift through a long drag
    // makes one copy. It is cleared below once no handle is held and the mouse is off the GUI.
    if (grabbed && !mouse.OverGui && mouse.LeftHeld && mouse.Shift && !Copied && !running) {
        Copied = true;
        if (CopySelected) CopySelected();
    }
    if (!grabbed && !mouse.OverGui) Copied = false;

    // 2. The selection takes the manipulator's values, when they changed: a node changed by
    // other means (its panel, an undo) keeps that change.
    if (Scene.Selected && !running && ManipulatorChanged()) {
        if (Scene.SelectedModifier) Scene.SelectedModifier->PullFromManipulator();
        else Scene.Selected->PullFromManipulator();
        // Without a new baseline the same change would be pulled again on the next call and would
        // overwrite later edits from the panel.
        RememberManipulator();
    }

    // 4. While running the clicks go to the controllers.
    if (running) {
        for (auto& controller : Scene.Controllers) controller->OnViewportClick(mouse.PixelX, mouse.PixelY);
        return;
    }

    // 5. A selection running a mode of its own in the view takes the click.
    if (TNode_GFX* modifier = Scene.SelectedModifier) {
        // Called with each mouse state that gets this far, not just on a press.
        modifier->OnViewportClick(mouse.PixelX, mouse.PixelY);
        if (modifier->Running) return;
    } else if (TNode* node = Scene.Selected) {
        node->OnViewportClick(mouse.PixelX, mouse.PixelY);
        if (node->TypeFlag) return;
    }

    // 6. Ctrl+click picking.
    if (mouse.LeftPressed && mouse.Ctrl && !mouse.OverGui && !grabbed) PickAt(mouse);
}

// If Click returns false the current selection stays; otherwise the picked node goes through
// Select, with its rename and panel changes.
void CEditorSelection::PickAt(const TEditorMouse& mouse) {
    TNode* picked = nullptr;
    if (!Picking.Click(Scene, mouse.X, mouse.Y, mouse.View, mouse.Projection, picked)) return;
    Select(picked);
}

// Makes the three toggles act as one group and sets the matching mode, which counts from 0: tool 2
// presses the button at index 1 and gives Mode 1. A number out of range changes nothing, and a
// running drag is dropped because it belongs to the old mode.
void CEditorSelection::SetTool(int tool) {
    if (tool < kToolMove || tool > kToolScale) return;
    Tool = tool;
    for (int i = 0; i < 3; ++i) Gui.SetValue(kToolButtons[i], i + 1 == tool ? 1 : 0);
    Scene.Manipulator.Mode = tool - 1;
    Scene.Manipulator.CancelDrag();
}

// Does nothing without a selection that can be manipulated, so a right click on a tool may switch
// the tool and open no dialog.
void CEditorSelection::OpenDialog(int tool) {
    if (!Scene.Selected || !Scene.Manipulator.Enabled) return;
    Dialogs.Open(tool, Scene.Manipulator, Gui);
}

void CEditorSelection::ProcessPanels() {
    if (Scene.IsSceneRunning()) return;
    for (int i = 0; i < 3; ++i) {
        if (Clicked(Gui, kToolButtons[i])) SetTool(i + 1);
        // A toggle flips itself on a press; the tool, not the press, says which one is down.
        else if (Gui.WasEvent(kToolButtons[i], GUI_EV_LEFT_DOWN)) Gui.SetValue(kToolButtons[i], i + 1 == Tool ? 1 : 0);
        else if (Gui.WasEvent(kToolButtons[i], GUI_EV_RIGHT_UP)) {
            SetTool(i + 1);
            OpenDialog(i + 1);
        }
    }
    // Enter applies the name at once; a name typed without Enter is applied when the selection
    // changes.
    if (Scene.Selected && Gui.WasEvent("IDNE_NAME", GUI_EV_ENTER)) {
        char name[256];
        CopyText(name, Gui.GetText("IDNE_NAME"));
        if (!Rename(Scene.Selected, name)) Gui.SetText("IDNE_NAME", Scene.Selected->GetName());
    }
}

void CEditorSelection::ProcessKeys(const CInput& input) {
    // Keys typed into a modal entry are text, not commands.
    if (Scene.IsSceneRunning() || Gui.GetModal() != GuiManager::kNoModal) return;
    // The chain runs one command per call, the first match winning: Ctrl+Q goes before Ctrl+W if
    // both are pressed.
    bool ctrl = input.KeyDown(DIK_LCONTROL) || input.KeyDown(DIK_RCONTROL);
    if (ctrl && input.KeyPressed(DIK_Q)) SetTool(kToolMove);
    else if (ctrl && input.KeyPressed(DIK_W)) SetTool(kToolRotate);
    else if (ctrl && input.KeyPressed(DIK_E)) SetTool(kToolScale);
    else if (input.KeyPressed(DIK_F11)) OpenDialog(Tool);
}

// Call it before the node is destroyed: Select still calls methods of the old selection to hide
// its panel and clear its mark. Picking is told even when the node is not selected.
void CEditorSelection::Forget(const TNode* node) {
    if (!node) return;
    Picking.Forget(node);
    if (Scene.Selected == node) {
        // The name field belongs to the node going away: nothing to rename.
        Gui.SetText("IDNE_NAME", "");
        Select(nullptr);
    }
}

void CEditorSelection::Draw(CRenderDevice& device) {
    TManipulator& m = Scene.Manipulator;
    if (!Scene.Selected || !m.Enabled || Scene.IsSceneRunning()) return;
    const TTransformState& t = device.Transforms();
    // Recomputed here as well, since the camera may have moved without a mouse call.
    m.Size = ManipulatorSize(m.Position, t.GetView(), t.GetProjection());
    const bool rotate = m.Mode == TManipulator::kRotate;
    Matrix inv;
    MatrixInverse(inv, t.GetView());
    // The inverse of the view matrix holds the camera's world position in its fourth row.
    const Vec3 eye{inv._41, inv._42, inv._43};
    static const int kColors[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (float intensity : {0.5f, 1.0f}) {
        // The dim pass shows the handles through geometry; the bright one only where visible.
        if (intensity < 1) device.SetRenderState(RS_ZENABLE, 0);
        for (int axis = 0; axis < 3; ++axis) {
            std::vector<Vec3> points = HandleSegments(m, axis, rotate);
            if (rotate) {
                std::vector<Vec3> near;
                // The points are a line list, two for each segment, so pairs are kept or dropped
                // as a whole and the ring shows only its part near the eye.
                for (size_t k = 0; k + 1 < points.size(); k += 2)
                    if (IsNearSegment(points[k], points[k + 1], m.Position, eye)) {
                        near.push_back(points[k]);
                        near.push_back(points[k + 1]);
                    }
                points.swap(near);
            }
            const int* c = kColors[axis];
            uint32_t color = m.Grabbed[axis] ? HandleColor(255, 255, 0, intensity) : HandleColor(c[0], c[1], c[2], intensity);
            device.Markers().DrawWorldLines(points.data(), static_cast<uint32_t>(points.size()), false, color);
        }
        // Depth testing is back on before the bright pass, which relies on it to hide covered
        // handles, and stays on for whatever is drawn next.
        if (intensity < 1) device.SetRenderState(RS_ZENABLE, 1);
    }
}

// Values a dialog writes into the manipulator reach the selection through the comparison in
// OnMouse, not here.
void CEditorSelection::ProcessDialogs() { Dialogs.Process(Scene.Manipulator, Gui); }
