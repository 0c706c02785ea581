#pragma once
// What the selection step needs of one frame's mouse, keyboard and camera, so the step runs the
// same from the editor's frame loop and from a headless test.
#include "render/MathTypes.h"

class CInput;
class GuiManager;

struct TEditorMouse {
    float X = 0, Y = 0;    // fractions of the client area, y down (ICore's normalised mouse)
    int PixelX = 0, PixelY = 0;  // the same in pixels, for the nodes' OnViewportClick
    float DX = 0, DY = 0;        // movement of the frame, input units
    bool LeftHeld = false;
    bool LeftPressed = false;   // went down this frame (the GUI's button machine)
    bool RightPressed = false;  // went down this frame
    bool Ctrl = false;
    bool Shift = false;
    bool OverGui = false;
    Matrix View;
    Matrix Projection;
};

// The frame's mouse block from ICore's Mouse (normalised x, y, pixel x, y, client width and
// height, 2.25), the input layer, the GUI manager (button machine, whether the mouse is over a
// widget or a modal window is open) and the camera.
TEditorMouse MakeEditorMouse(const float mouse[7], const CInput& input, GuiManager& gui,
                             const Matrix& view, const Matrix& projection);
