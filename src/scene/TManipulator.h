#pragma once
// The editor's manipulator as the scene holds it: a position, a rotation and three scale
// factors that the selected node or modifier copies its transform into (PushToManipulator) and
// takes back from every frame (PullFromManipulator). It lives with the scene, not the editor,
// because nodes reach it through their Scene pointer; the handles, hit tests, drags and drawing
// that change it are the editor's (src/editor/select/).
#include "render/MathTypes.h"

struct TManipulator {
    static constexpr float kMinScale = 0.01f;
    enum : int { kMove = 0, kRotate = 1, kScale = 2 };

    int Mode = kMove;
    bool Enabled = true;
    Vec3 Position{0, 0, 0};
    Matrix Rotation;
    Vec3 ScaleXYZ{1, 1, 1};
    // Independent scale axes of the selected object: 0 uniform (y and z follow x), 1 x and y
    // (z follows x), 2 all three. Set by the object when it pushes, 0 again on deselection.
    int ScaleAxes = 0;
    // Handle length unit, recomputed every frame so the handles keep their size on screen.
    float Size = 5;
    bool Grabbed[3] = {false, false, false};
    // The first frame of a drag only records where the mouse met the planes.
    bool Dragging = false;
    Vec3 LastHit[3];
    int RotateSign = 1;

    // The grabbed axis 0..2, or -1.
    int GrabbedAxis() const { return Grabbed[0] ? 0 : Grabbed[1] ? 1 : Grabbed[2] ? 2 : -1; }
    void CancelDrag() {
        Grabbed[0] = Grabbed[1] = Grabbed[2] = false;
        Dragging = false;
    }
    // Back to the defaults (a new scene, a reset editor).
    void Reset() { *this = TManipulator(); }
};
