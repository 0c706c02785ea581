#pragma once
// What the terrain's editor halves share: the pointer as the editor hands it to
// OnViewportClick. Their fields and file choices go through gui/PanelControls.h.
#include "render/MathTypes.h"

class TScene;

struct TTerraPointer {
    float X = 0, Y = 0;        // fractions of the view, y down
    bool LeftPressed = false;  // went down this frame (a double or triple click too)
    bool LeftHeld = false;
    bool OverGui = false;      // over a panel or window, not the 3D view
    Matrix View, Projection;
};

// The pointer at pixel (x, y) of the view, from the scene's GUI, device and transforms; false
// outside the editors (no GUI) or without a device or transforms to read.
bool ReadTerraPointer(TScene* scene, int x, int y, TTerraPointer& out);
