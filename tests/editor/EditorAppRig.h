#pragma once
// The scene editor off-screen (the recording back end unless a test asks for GL), driven by GUI events as a user's clicks make them.
#include <gtest/gtest.h>

#include "app/Engine.h"
#include "editor/C_App.h"
#include "platform/gfx/RecordingDevice.h"

template <class Backend>
class EditorRig : public ::testing::Test {
protected:
    void SetUp() override {
        TCoreOptions o;
        o.Offscreen = true;
        o.Sound = false;
        o.SettingsFile = o.VideoFile = o.LogFile = "";
        o.Width = 320;
        o.Height = 240;
        ASSERT_TRUE(App.Init(o));
        ASSERT_TRUE(App.CreateDevice());
        ASSERT_TRUE(App.InitApplication());
        App.StartScene();
    }
    void TearDown() override { App.Scene.Clear(); }
    void Notify(const char* name, int32_t code) {
        Base_Widget* w = App.Gui.Find(name);
        ASSERT_NE(w, nullptr) << name;
        App.Gui.Update(0, 0, false);  // a new frame: the last frame's event is gone
        App.Gui.Notify(w, code);
        App.ProcessPanels();
    }
    void Click(const char* name) { Notify(name, GUI_EV_LEFT_UP); }

    Backend Gfx;
    TEditorCommandLine Line;
    C_App App{Engine().Scene, Gfx, Line};
};

class EditorApp : public EditorRig<CRecordingBackend> {};
