#pragma once
// The selection step on a headless GUI: the node editor and control panel fields the selection
// uses (a small layout written here) and the transform dialogs from the data tree.
#include <gtest/gtest.h>

#include <string>

#include "TestFiles.h"
#include "editor/select/CEditorSelection.h"
#include "gui/GuiDescription.h"
#include "gui/GuiManager.h"
#include "platform/Clock.h"
#include "SelectTypes.h"

namespace selecttest {

inline const char* kNodeEditorLayout = R"(Window IDD_NODEED 0 0 300 400 "Node"
begin
    EditBox IDNE_NAME 10 30 200 24 ""
    CheckBox IDNE_Active 10 60 100 22 "Active"
    CheckBox IDNE_Show 10 90 100 22 "Show"
    ComboBox IDNE_GFXSel 10 120 200 24 "Modifiers"
    ListBox IDNE_GFXLIST 10 150 200 100 "List"
end
Window IDD_ControlPanel 400 0 300 60 "Control"
begin
    Button IDCP_Move 10 30 60 26 1 2 "Move"
    Button IDCP_Rotate 80 30 60 26 1 2 "Rotate"
    Button IDCP_Scale 150 30 60 26 1 2 "Scale"
end
)";

inline const char* kTransformLayout = "Data/Editor/Transform_GUI.txt";

class SelectionRig : public SceneFixture {
protected:
    void SetUp() override {
        SetClockSource([this] { return Now; });
        Gui.InitGui(nullptr, nullptr, nullptr);
        CGuiDescription loader(Gui);
        ASSERT_TRUE(loader.LoadWindowFile(Dir.Write("NodeEditor.txt", kNodeEditorLayout).c_str()));
        ASSERT_TRUE(loader.LoadWindowFile(kTransformLayout));
        Selection.Reset();
    }
    void TearDown() override { SetClockSource({}); }

    // A new frame: the last event is gone.
    void NextFrame() {
        Gui.Update(0.99f, 0.99f, false);
        Now += 16;
    }
    // The event a widget reports this frame.
    void Event(const char* name, int32_t code) {
        Base_Widget* w = Gui.Find(name);
        ASSERT_NE(w, nullptr) << name;
        Gui.Notify(w, code);
    }
    void Type(const char* name, const char* text) { Gui.SetText(name, text); }
    std::string Text(const char* name) { return Gui.GetText(name); }

    TEditorMouse MouseAt(float x, float y) {
        TEditorMouse m;
        m.X = x;
        m.Y = y;
        m.PixelX = int(x * 640);
        m.PixelY = int(y * 480);
        m.View = View;
        m.Projection = Projection;
        return m;
    }

    uint32_t Now = 5000;
    TempDir Dir;
    GuiManager Gui;
    CEditorSelection Selection{Scene, Gui};
};

}  // namespace selecttest
