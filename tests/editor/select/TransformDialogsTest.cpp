/*
 * Tests the move, rotate and scale dialogs by typing into their fields, raising widget events and
 * running frames. Open fills the fields from the manipulator, Process takes edits and buttons back
 * into it, and Cancel restores what it held on opening. The manipulator here belongs to the
 * fixture, not to the scene, so no node is involved.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "editor/select/CTransformDialogs.h"
#include "editor/select/ManipulatorMath.h"
#include "gui/GUI_EditBox.h"
#include "SelectionRig.h"

namespace {

class TransformDialogs : public selecttest::SelectionRig {
protected:
    void Frame() {
        Dialogs.Process(M, Gui);
        // Has to follow Process: it clears the event, which would otherwise be handled again in
        // the next frame.
        NextFrame();
    }
    void Enter(const char* field, const char* text) {
        Type(field, text);
        Event(field, GUI_EV_ENTER);
        Frame();
    }
    TManipulator M;
    CTransformDialogs Dialogs;
};

TEST_F(TransformDialogs, FieldsParseOnlyAsAWholeNumber) {
    // Blanks around the number and a complete exponent are fine. A lone sign, an unfinished
    // exponent, trailing letters, nan and a value too large for a float such as 1e60 are refused.
    struct Case {
        const char* text;
        bool ok;
        float value;
    } cases[] = {{"10", true, 10},    {"-4.5", true, -4.5f}, {" 2 ", true, 2}, {"1e2", true, 100},
                 {"", false, 0},      {"-", false, 0},       {"1e", false, 0}, {"3x", false, 0},
                 {"nan", false, 0},   {"1e60", false, 0}};
    for (const Case& c : cases) {
        float v = -99;
        EXPECT_EQ(CTransformDialogs::ParseField(c.text, v), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_FLOAT_EQ(v, c.value) << c.text;
        }
    }
}

TEST_F(TransformDialogs, MoveTakesEditedFieldsAndOffsets) {
    M.Position = {1.23456f, 2, 3};
    Dialogs.Open(CTransformDialogs::kMove, M, Gui);
    EXPECT_TRUE(Gui.IsVisible("IDD_NODEMOVE"));
    EXPECT_EQ(Text("IDNDM_pX"), "1.23");
    EXPECT_EQ(Text("IDNDM_oX"), "0");
    Frame();
    EXPECT_FLOAT_EQ(M.Position.x, 1.23456f);  // shown rounded, not taken back rounded

    // Half typed: the position stays until the field holds a number.
    Type("IDNDM_pY", "-");
    Frame();
    EXPECT_FLOAT_EQ(M.Position.y, 2);
    Type("IDNDM_pY", "-4.5");
    Frame();
    EXPECT_FLOAT_EQ(M.Position.y, -4.5f);

    Enter("IDNDM_oX", "10");
    // The offset is added to the full value, not to the 1.23 on show, which would give 11.23. The
    // offset field then returns to 0 so that it is not applied twice.
    EXPECT_NEAR(M.Position.x, 11.23456f, 1e-5f);
    EXPECT_EQ(Text("IDNDM_oX"), "0");
    EXPECT_EQ(Text("IDNDM_pX"), "11.23");

    // Undoes both the typed y and the x offset, back to the values at opening.
    Event("IDNDM_Cancel", GUI_EV_LEFT_UP);
    Frame();
    EXPECT_FLOAT_EQ(M.Position.x, 1.23456f);
    EXPECT_FLOAT_EQ(M.Position.y, 2);
    EXPECT_FALSE(Gui.IsVisible("IDD_NODEMOVE"));
    EXPECT_EQ(Dialogs.OpenDialog(), CTransformDialogs::kNone);
}

TEST_F(TransformDialogs, OkKeepsTheEdit) {
    Dialogs.Open(CTransformDialogs::kMove, M, Gui);
    Enter("IDNDM_oZ", "-2");
    Event("IDNDM_Ok", GUI_EV_LEFT_UP);
    Frame();
    EXPECT_FLOAT_EQ(M.Position.z, -2);
    EXPECT_FALSE(Gui.IsVisible("IDD_NODEMOVE"));
}

TEST_F(TransformDialogs, RotateCancelRestoresTheExactMatrix) {
    M.Rotation = RotateDegrees(Matrix::Identity(), 12.5f, -33, 71);
    const Matrix before = M.Rotation;
    Dialogs.Open(CTransformDialogs::kRotate, M, Gui);
    Enter("IDNDR_oX", "15");
    Enter("IDNDR_oY", "40");
    Enter("IDNDR_oZ", "-7");
    // Makes sure the offsets really turned the object, or the comparison after Cancel would prove
    // nothing.
    EXPECT_NE(std::memcmp(M.Rotation.Data(), before.Data(), sizeof(float) * 16), 0);
    Event("IDNDR_Cancel", GUI_EV_LEFT_UP);
    Frame();
    // Compared byte for byte: turning back by the opposite angles would leave rounding errors, so
    // the saved matrix itself has to come back.
    EXPECT_EQ(std::memcmp(M.Rotation.Data(), before.Data(), sizeof(float) * 16), 0);
}

TEST_F(TransformDialogs, RotateOffsetTurnsByMinusTheDegrees) {
    Dialogs.Open(CTransformDialogs::kRotate, M, Gui);
    Enter("IDNDR_oX", "90");
    Matrix expected = MatrixRotationX(DegToRad(-90));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(M.Rotation.m[r][c], expected.m[r][c], 1e-5f);
    // The angle shown has the opposite sign to the matrix turn: a turn of -90 about x reads as 90.
    EXPECT_EQ(Text("IDNDR_pX"), "90.00");
    EXPECT_EQ(Text("IDNDR_oX"), "0");
}

TEST_F(TransformDialogs, RotateAnglesEnteredAreTheAnglesShown) {
    // Enter on the angle fields as shown must not turn the object: the angles are rebuilt in
    // the order they are read out.
    struct Case {
        Vec3 angles;
    } cases[] = {{{30, 40, 50}}, {{350, 10, 120}}, {{0, 80, 0}}, {{200, 0, 15}}};
    for (const Case& c : cases) {
        Dialogs.Open(CTransformDialogs::kRotate, M, Gui);
        char text[3][32];
        for (int i = 0; i < 3; ++i) std::snprintf(text[i], sizeof text[i], "%g", c.angles[i]);
        Type("IDNDR_pX", text[0]);
        Type("IDNDR_pY", text[1]);
        // X and Y were only typed; this one Enter must take all three angles together.
        Enter("IDNDR_pZ", text[2]);
        Vec3 shown = RotationToDegrees(M.Rotation);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(shown[i], c.angles[i], 1e-2f) << i;
        const Matrix entered = M.Rotation;
        Event("IDNDR_pX", GUI_EV_ENTER);  // again, the fields untouched
        Frame();
        // The fields show two decimals, so each angle may be off by 0.005 degrees, about 0.0001
        // radians. That is why the match is close rather than exact.
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(M.Rotation.m[r][k], entered.m[r][k], 1e-3f);
        Dialogs.Close(Gui);
    }
}

TEST_F(TransformDialogs, ScaleFollowsTheObjectsAxes) {
    Dialogs.Open(CTransformDialogs::kScale, M, Gui);  // ScaleAxes 0: y and z follow x
    EXPECT_EQ(Gui.GetStyle("IDNDS_pY"), GUI_EditBox::kReadOnly);
    EXPECT_EQ(Gui.GetStyle("IDNDS_pZ"), GUI_EditBox::kReadOnly);
    Type("IDNDS_pX", "3");
    Frame();
    EXPECT_FLOAT_EQ(M.ScaleXYZ.x, 3);
    EXPECT_FLOAT_EQ(M.ScaleXYZ.y, 3);
    EXPECT_FLOAT_EQ(M.ScaleXYZ.z, 3);
    EXPECT_EQ(Text("IDNDS_pY"), "3.00");
    // Zero is raised to the smallest scale, 0.01, and the axes that follow x get the same value.
    Type("IDNDS_pX", "0");
    Frame();
    EXPECT_FLOAT_EQ(M.ScaleXYZ.z, 0.01f);
    Dialogs.Close(Gui);

    M.ScaleXYZ = {1, 1, 1};
    M.ScaleAxes = 1;
    Dialogs.Open(CTransformDialogs::kScale, M, Gui);
    // With ScaleAxes 1, y has a scale of its own and can be edited, while z still follows x.
    EXPECT_EQ(Gui.GetStyle("IDNDS_pY"), GUI_EditBox::kReal);
    Type("IDNDS_oX", "1");
    Type("IDNDS_oY", "-5");
    // One Enter applies the offsets together: x becomes 1 + 1 = 2, and y would be 1 - 5 = -4 but
    // stops at 0.01.
    Enter("IDNDS_oZ", "7");
    EXPECT_FLOAT_EQ(M.ScaleXYZ.x, 2);
    EXPECT_FLOAT_EQ(M.ScaleXYZ.y, 0.01f);
    EXPECT_FLOAT_EQ(M.ScaleXYZ.z, 2);  // follows x, the z offset ignored
    EXPECT_EQ(Text("IDNDS_oY"), "0");
    Dialogs.Close(Gui);

    // With ScaleAxes 2 each axis stands alone, so z goes to 4 while x stays at 2. Cancel then
    // returns z to 2, its value at this opening.
    M.ScaleAxes = 2;
    Dialogs.Open(CTransformDialogs::kScale, M, Gui);
    Type("IDNDS_pZ", "4");
    Frame();
    EXPECT_FLOAT_EQ(M.ScaleXYZ.z, 4);
    EXPECT_FLOAT_EQ(M.ScaleXYZ.x, 2);
    Event("IDNDS_Cancel", GUI_EV_LEFT_UP);
    Frame();
    EXPECT_FLOAT_EQ(M.ScaleXYZ.z, 2);
}

TEST_F(TransformDialogs, NothingOpensOnADisabledManipulator) {
    M.Enabled = false;
    Dialogs.Open(CTransformDialogs::kMove, M, Gui);
    EXPECT_EQ(Dialogs.OpenDialog(), CTransformDialogs::kNone);
    EXPECT_FALSE(Gui.IsVisible("IDD_NODEMOVE"));
}

// Every name the dialogs poll is in the layout file exactly once.
TEST_F(TransformDialogs, LayoutHoldsEveryFieldOnce) {
    // A multiset keeps duplicates, so a name used twice in the layout counts as 2 and fails the
    // check.
    std::multiset<std::string> names;
    // Held in a std::function because the lambda calls itself to go down into child widgets.
    std::function<void(Base_Widget*)> walk = [&](Base_Widget* w) {
        for (int i = 0; i < w->GetChildCount(); ++i) {
            Base_Widget* c = w->ChildAt(i);
            names.insert(c->GetName());
            walk(c);
        }
    };
    // The fixture's GUI also holds the node editor layout, so a new one is loaded with the
    // transform file alone.
    GuiManager fresh;
    fresh.InitGui(nullptr, nullptr, nullptr);
    ASSERT_TRUE(CGuiDescription(fresh).LoadWindowFile(selecttest::kTransformLayout));
    walk(&fresh.Root());
    for (const char* prefix : {"IDNDM", "IDNDR", "IDNDS"}) {
        for (const char* field : {"_pX", "_pY", "_pZ", "_oX", "_oY", "_oZ", "_Ok", "_Cancel"}) {
            std::string name = std::string(prefix) + field;
            EXPECT_EQ(names.count(name), 1u) << name;
        }
    }
    for (const char* window : {"IDD_NODEMOVE", "IDD_NODEROTATE", "IDD_NODESCALE"}) {
        EXPECT_EQ(names.count(window), 1u) << window;
        // Loading must leave the windows hidden; they appear only when a dialog is opened.
        EXPECT_FALSE(fresh.IsVisible(window));
    }
}

}  // namespace
