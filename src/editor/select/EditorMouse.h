#pragma once
// What the selection step needs of one frame's mouse, keyboard and camera, so the step runs the
// same from the editor's frame loop and from a headless test.
#include "render/MathTypes.h"

class CInput;
class GuiManager;

struct TEditorMouse {
    float X = 0, Y = 0;    // fractions of the client area, y down (ICore's normalised mouse)
    float DX = 0, DY = 0;  // movement of the frame, input units
    bool LeftHeld = false;
    bool LeftPressed = false;   // went down this frame (the GUI's button machine)
    bool RightPressed = false;  // went down this frame
    bool Ctrl = false;
    bool Shift = false;
    bool OverGui = false;
    Matrix View;
    Matrix Projection;
};

// The frame's mouse block from the input layer, the GUI manager (button machine and whether the
// mouse is over a widget) and the camera. mouseX and mouseY are ICore's normalised position.
TEditorMouse MakeEditorMouse(float mouseX, float mouseY, const CInput& input, GuiManager& gui,
                             const Matrix& view, const Matrix& projection);
