#pragma once
// The graph's share of the mouse, once per frame: panning with both buttons, picking and
// dragging with the left, drawing a link with the right, and the double click that asks for a
// node's or a link's dialog.
class TAnimProject;

enum class EGraphDialog { None, AnimNode, Link, LogicNode };

class TAnimGraphMouse {
public:
    // guiState is the GUI manager's button state; left and right are the buttons as the input
    // layer holds them (the GUI's state machine cannot tell both held); x, y screen fractions.
    // Returns the dialog a double click asks for.
    EGraphDialog Step(TAnimProject& project, int guiState, float x, float y, bool left, bool right);
    // Forgets the last position (the pointer was over the GUI or a dialog was open).
    void Reset() { HaveLast = false; }

private:
    float LastX = 0, LastY = 0;
    bool HaveLast = false;
};
