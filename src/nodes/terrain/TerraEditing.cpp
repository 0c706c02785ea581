/*
 * Takes one snapshot of the pointer for a brush stroke, with its position as a fraction of the
 * viewport, and returns false when the GUI, device or transforms are absent or the viewport is
 * empty.
 */
#include "nodes/terrain/TerraEditing.h"

#include "gui/GuiManager.h"
#include "render/Input.h"
#include "render/RenderDevice.h"
#include "render/TransformState.h"
#include "scene/TScene.h"

bool ReadTerraPointer(TScene* scene, int x, int y, TTerraPointer& out) {
    const TSceneServices& s = ServicesOf(scene);
    if (!s.Gui || !s.Device || !s.Transforms) return false;
    uint32_t vx = 0, vy = 0, width = 0, height = 0;
    s.Device->GetViewport(vx, vy, width, height);
    if (width == 0 || height == 0) return false;
    out.X = float(x) / float(width);
    out.Y = float(y) / float(height);
    const int32_t state = s.Gui->GetMouseState();
    out.LeftPressed = state == GuiManager::kLeftPressed || state == GuiManager::kDoubleClicked ||
                      state == GuiManager::kTripleClicked;
    // The input device decides when there is one; otherwise the GUI state does, where a fresh
    // press also counts as held.
    out.LeftHeld = s.Input ? s.Input->MouseButton(0) : (out.LeftPressed || state == GuiManager::kLeftHeld);
    out.OverGui = s.Gui->GetModal() != GuiManager::kNoModal || s.Gui->IsOverGui(out.X, out.Y);
    out.View = s.Transforms->GetView();
    out.Projection = s.Transforms->GetProjection();
    return true;
}
