#pragma once
// The numeric move, rotate and scale dialogs ("IDD_NODEMOVE", "IDD_NODEROTATE",
// "IDD_NODESCALE", laid out in Data/Editor/Transform_GUI.txt). Each remembers the manipulator's
// value when it opens, edits it from its fields every frame, and gives it back on Cancel.
#include "scene/TManipulator.h"

class GuiManager;

class CTransformDialogs {
public:
    enum : int { kNone = 0, kMove = 1, kRotate = 2, kScale = 3 };
    static constexpr const char* kMoveDialog = "IDD_NODEMOVE";
    static constexpr const char* kRotateDialog = "IDD_NODEROTATE";
    static constexpr const char* kScaleDialog = "IDD_NODESCALE";

    // Opens the dialog of tool 1 (move), 2 (rotate) or 3 (scale) on the manipulator; nothing
    // when the manipulator is disabled or the tool is unknown. An open dialog closes first.
    void Open(int tool, TManipulator& m, GuiManager& gui);
    // The open dialog's frame: edited value fields into the manipulator (a field that does not
    // parse as a whole leaves its value as it was), Enter in the fields, Ok and Cancel.
    void Process(TManipulator& m, GuiManager& gui);
    // Closes without restoring (deselection); the manipulator keeps what the fields made of it.
    void Close(GuiManager& gui);
    int OpenDialog() const { return Current; }

    // Parses a whole field as a real number ("%f" with nothing but blanks after it). False for
    // "", "-", "1e", "3x" and for values that are not finite.
    static bool ParseField(const char* text, float& out);

private:
    void ShowFields(const TManipulator& m, GuiManager& gui);
    void SetField(GuiManager& gui, int i, float value);
    void ResetOffsets(GuiManager& gui);
    // The value field i holds when the author changed it since the dialog last wrote it and it
    // parses.
    bool FieldEdited(GuiManager& gui, int i, float& value);

    int Current = kNone;
    Vec3 SavedPosition;
    Matrix SavedRotation;
    Vec3 SavedScale{1, 1, 1};
    char Shown[3][64] = {};  // what the dialog last wrote into the value fields
};
