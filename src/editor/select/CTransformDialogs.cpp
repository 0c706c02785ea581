/*
 * Runs one numeric transform dialog at a time against the manipulator. Open saves the
 * manipulator's values and fills the fields. Process then reads the fields each frame and writes
 * to the manipulator until Ok, Cancel or the window's own button ends it. Current picks both the
 * row of widget names and the branch of Process, so it has to be set before any field is touched.
 * Shown holds the text last written to each value field, which is how typing is told from the
 * dialog's own output.
 */
#include "editor/select/CTransformDialogs.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/select/ManipulatorMath.h"
#include "gui/GUI_EditBox.h"
#include "gui/GuiManager.h"
#include "platform/Text.h"
#include "render/Math.h"

namespace {

struct TDialogNames {
    const char* Window;
    const char* P[3];
    const char* O[3];
    const char* Ok;
    const char* Cancel;
};

// Indexed by the tool number, so the rows must stay in the order of kMove, kRotate, kScale. Row 0
// is empty because kNone has no window.
const TDialogNames kNames[4] = {
    {},
    {"IDD_NODEMOVE", {"IDNDM_pX", "IDNDM_pY", "IDNDM_pZ"}, {"IDNDM_oX", "IDNDM_oY", "IDNDM_oZ"}, "IDNDM_Ok", "IDNDM_Cancel"},
    {"IDD_NODEROTATE", {"IDNDR_pX", "IDNDR_pY", "IDNDR_pZ"}, {"IDNDR_oX", "IDNDR_oY", "IDNDR_oZ"}, "IDNDR_Ok", "IDNDR_Cancel"},
    {"IDD_NODESCALE", {"IDNDS_pX", "IDNDS_pY", "IDNDS_pZ"}, {"IDNDS_oX", "IDNDS_oY", "IDNDS_oZ"}, "IDNDS_Ok", "IDNDS_Cancel"},
};

bool Clicked(GuiManager& gui, const char* name) {
    return gui.WasEvent(name, GUI_EV_LEFT_UP) || gui.WasEvent(name, GUI_EV_ENTER);
}

// An offset field: what parses, else nothing to add.
float Offset(GuiManager& gui, const char* name) {
    float v = 0;
    return CTransformDialogs::ParseField(gui.GetText(name), v) ? v : 0.0f;
}

float AtLeastMin(float v) { return std::max(TManipulator::kMinScale, v); }

}  // namespace

bool CTransformDialogs::ParseField(const char* text, float& out) {
    if (!text) return false;
    char* end = nullptr;
    errno = 0;
    float v = std::strtof(text, &end);
    // strtof reads "1e" as 1 and stops at the "e", so the check for leftover text further down is
    // what rejects it. Text with no number at all leaves end at the start.
    if (end == text || errno == ERANGE || !std::isfinite(v)) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return false;
    out = v;
    return true;
}

void CTransformDialogs::SetField(GuiManager& gui, int i, float value) {
    char text[64];
    std::snprintf(text, sizeof(text), "%4.2f", value);
    gui.SetText(kNames[Current].P[i], text);
    // Reads the text back from the GUI instead of keeping the local buffer, so FieldEdited
    // compares like with like even if the field holds it differently.
    CopyText(Shown[i], gui.GetText(kNames[Current].P[i]));
}

void CTransformDialogs::ShowFields(const TManipulator& m, GuiManager& gui) {
    Vec3 v = Current == kMove ? m.Position : Current == kRotate ? RotationToDegrees(m.Rotation) : m.ScaleXYZ;
    for (int i = 0; i < 3; ++i) SetField(gui, i, v[i]);
}

void CTransformDialogs::ResetOffsets(GuiManager& gui) {
    for (const char* name : kNames[Current].O) gui.SetText(name, "0");
}

bool CTransformDialogs::FieldEdited(GuiManager& gui, int i, float& value) {
    const char* text = gui.GetText(kNames[Current].P[i]);
    // A field still showing what the dialog wrote is not an edit: taking it back would round the
    // value to the two decimals shown.
    if (std::strcmp(text, Shown[i]) == 0) return false;
    // A half-typed entry such as "-" does not parse, so the caller leaves the manipulator alone
    // until the text is a whole number.
    return ParseField(text, value);
}

void CTransformDialogs::Open(int tool, TManipulator& m, GuiManager& gui) {
    if (tool < kMove || tool > kScale || !m.Enabled) return;
    // Must come before the values are saved: Cancel in the new dialog then goes back to what the
    // previous dialog left, not to what it started from.
    if (Current != kNone) Close(gui);
    Current = tool;
    SavedPosition = m.Position;
    SavedRotation = m.Rotation;
    SavedScale = m.ScaleXYZ;
    const TDialogNames& names = kNames[Current];
    // Sets every field editable first, because an earlier opening may have left scale fields
    // read-only for an object with fewer scale axes.
    for (const char* name : names.P) gui.SetStyle(name, GUI_EditBox::kReal);
    for (const char* name : names.O) gui.SetStyle(name, GUI_EditBox::kReal);
    if (Current == kScale) {
        if (m.ScaleAxes == 0) gui.SetStyle(names.P[1], GUI_EditBox::kReadOnly);
        if (m.ScaleAxes < 2) gui.SetStyle(names.P[2], GUI_EditBox::kReadOnly);
    }
    ShowFields(m, gui);
    ResetOffsets(gui);
    gui.Show(names.Window, true);
    gui.SetOnTop(names.Window, true);
}

void CTransformDialogs::Close(GuiManager& gui) {
    if (Current == kNone) return;
    gui.Show(kNames[Current].Window, false);
    Current = kNone;
}

void CTransformDialogs::Process(TManipulator& m, GuiManager& gui) {
    if (Current == kNone) return;
    const TDialogNames& names = kNames[Current];
    // Closing the window this way keeps the edits, as Ok does. Cancel alone restores the saved
    // values.
    if (!gui.IsVisible(names.Window)) {  // closed by its own window button
        Current = kNone;
        return;
    }
    if (Clicked(gui, names.Cancel)) {
        m.Position = SavedPosition;
        m.Rotation = SavedRotation;
        m.ScaleXYZ = SavedScale;
        Close(gui);
        return;
    }
    if (Clicked(gui, names.Ok)) {
        Close(gui);
        return;
    }
    bool offsetEnter = false;
    // Enter in one offset field applies all three offsets together.
    for (const char* name : names.O) offsetEnter = offsetEnter || gui.WasEvent(name, GUI_EV_ENTER);
    Vec3 offset{Offset(gui, names.O[0]), Offset(gui, names.O[1]), Offset(gui, names.O[2])};

    if (Current == kMove) {
        for (int i = 0; i < 3; ++i) {
            float v;
            // Applied every frame without waiting for Enter, so the object follows the typing. An
            // offset is added after this: with 12 typed over 10 and an offset of 3, Enter gives
            // 15.
            if (FieldEdited(gui, i, v)) m.Position[i] = v;
        }
        if (offsetEnter) {
            m.Position += offset;
            ShowFields(m, gui);
            ResetOffsets(gui);
        }
        return;
    }

    if (Current == kRotate) {
        if (offsetEnter) {
            // Negated because the fields show a turn by minus their angle, so a positive offset
            // raises the shown angle.
            m.Rotation = RotateDegrees(m.Rotation, -offset.x, -offset.y, -offset.z);
            ShowFields(m, gui);
            ResetOffsets(gui);
            return;
        }
        bool valueEnter = false;
        for (const char* name : names.P) valueEnter = valueEnter || gui.WasEvent(name, GUI_EV_ENTER);
        // Unlike move and scale, typed angles wait for Enter, since the three together define one
        // matrix.
        if (!valueEnter) return;
        // Starts from the current angles, so a field that does not parse keeps its present angle.
        Vec3 angles = RotationToDegrees(m.Rotation);
        for (int i = 0; i < 3; ++i) {
            float v;
            if (ParseField(gui.GetText(names.P[i]), v)) angles[i] = v;
        }
        // Rebuilt in the order the fields are read out (z, then y, then x, each turned by minus
        // its angle), so angles entered are the angles shown and Enter on them as shown leaves
        // the object as it is; x, then y, then z would turn it for any two angles together.
        m.Rotation = EulerToMatrix(angles.x, angles.y, angles.z, 5);
        ShowFields(m, gui);
        return;
    }

    // Scale: the axes the object does not scale on their own follow x, in the fields as well.
    float v;
    // Values below kMinScale are raised to it, so typing 0 never gives a zero or negative scale.
    if (FieldEdited(gui, 0, v)) m.ScaleXYZ.x = AtLeastMin(v);
    if (m.ScaleAxes >= 1 && FieldEdited(gui, 1, v)) m.ScaleXYZ.y = AtLeastMin(v);
    if (m.ScaleAxes >= 2 && FieldEdited(gui, 2, v)) m.ScaleXYZ.z = AtLeastMin(v);
    if (offsetEnter) {
        m.ScaleXYZ.x = AtLeastMin(m.ScaleXYZ.x + offset.x);
        if (m.ScaleAxes >= 1) m.ScaleXYZ.y = AtLeastMin(m.ScaleXYZ.y + offset.y);
        if (m.ScaleAxes >= 2) m.ScaleXYZ.z = AtLeastMin(m.ScaleXYZ.z + offset.z);
    }
    // ScaleAxes 0 makes y and z copy x, 1 leaves only z copying it, and 2 keeps all three
    // separate. This comes after the edits and offsets so the copies take the final x.
    if (m.ScaleAxes == 0) m.ScaleXYZ.y = m.ScaleXYZ.x;
    if (m.ScaleAxes < 2) m.ScaleXYZ.z = m.ScaleXYZ.x;
    if (offsetEnter) {
        ShowFields(m, gui);
        ResetOffsets(gui);
        return;
    }
    for (int i = 1; i < 3; ++i) {
        bool follows = (i == 1 && m.ScaleAxes == 0) || (i == 2 && m.ScaleAxes < 2);
        if (!follows) continue;
        char text[64];
        std::snprintf(text, sizeof(text), "%4.2f", m.ScaleXYZ[i]);
        // Writes a following field only when its text differs. Typing 2 in x with ScaleAxes 0 puts
        // "2.00" in y and z once, and later frames leave them alone.
        if (std::strcmp(text, gui.GetText(names.P[i])) != 0) SetField(gui, i, m.ScaleXYZ[i]);
    }
}
