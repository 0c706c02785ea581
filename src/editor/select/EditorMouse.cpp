/*
 * Gathers one frame's mouse, keys and camera into a plain TEditorMouse. Held state and movement
 * come from the input layer, while presses come from the GUI's mouse state, so a held button does
 * not count as a new press each frame.
 */
#include "editor/select/EditorMouse.h"

#include "gui/GuiManager.h"
#include "platform/window/KeyCodes.h"
#include "render/Input.h"

TEditorMouse MakeEditorMouse(const float mouse[7], const CInput& input, GuiManager& gui,
                             const Matrix& view, const Matrix& projection) {
    TEditorMouse m;
    m.X = mouse[0];
    m.Y = mouse[1];
    m.PixelX = static_cast<int>(mouse[2]);
    m.PixelY = static_cast<int>(mouse[3]);
    m.DX = input.MouseDX();
    m.DY = input.MouseDY();
    m.LeftHeld = input.MouseButton(0);
    int32_t state = gui.GetMouseState();
    // A double or triple click is a press too: the second click of a pick cycle comes quickly.
    m.LeftPressed = state == GuiManager::kLeftPressed || state == GuiManager::kDoubleClicked ||
                    state == GuiManager::kTripleClicked;
    m.RightPressed = state == GuiManager::kRightPressed;
    // Either the left or the right key counts.
    m.Ctrl = input.KeyDown(DIK_LCONTROL) || input.KeyDown(DIK_RCONTROL);
    m.Shift = input.KeyDown(DIK_LSHIFT) || input.KeyDown(DIK_RSHIFT);
    m.OverGui = gui.IsOverGui(m.X, m.Y);
    m.View = view;
    m.Projection = projection;
    return m;
}
