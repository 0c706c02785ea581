#pragma once
// A scene whose nodes reach a headless GUI holding the editor's layout and every panel file, and
// an input layer fed key by key: node panels driven the way a user's clicks and keys drive them.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/Engine.h"
#include "editor/C_App.h"
#include "gui/GuiDescription.h"
#include "gui/GuiManager.h"
#include "platform/window/Events.h"
#include "render/Input.h"
#include "scene/TScene.h"

namespace paneltest {

class PanelRig : public ::testing::Test {
protected:
    void SetUp() override {
        Gui.InitGui(nullptr, nullptr, nullptr);
        CGuiDescription reader(Gui);
        ASSERT_TRUE(reader.LoadWindowFile(C_App::kLayoutFile));
        for (const auto& entry : std::filesystem::directory_iterator("Data/Editor/Node GUI"))
            ASSERT_TRUE(reader.LoadPanelFile(entry.path().string().c_str(), "IDD_NODEED")) << entry.path();
        Input.Init(nullptr, false);
        TSceneServices s;
        s.Gui = &Gui;
        s.Input = &Input;
        Scene.SetServices(s);
    }
    void TearDown() override {
        Scene.Clear();
        Scene.SetServices({});
        Input.Release();
    }

    template <class T>
    T* Create(const char* type, const char* name = nullptr) {
        auto* n = dynamic_cast<T*>(Scene.CreateNode(type));
        EXPECT_NE(n, nullptr) << type;
        if (n && name) n->SetName(name);
        return n;
    }
    template <class T>
    T* AddModifier(TNode* owner, const char* type) {
        TNode_GFX* m = Engine().Types.CreateModifier(type);
        m->AttachTo(owner);
        owner->AddModifier(std::unique_ptr<TNode_GFX>(m));
        return dynamic_cast<T*>(m);
    }

    // The GUI event a click or Enter on the named widget makes.
    void Event(const char* name, int32_t code) {
        Base_Widget* w = Gui.Find(name);
        ASSERT_NE(w, nullptr) << name;
        Gui.Notify(w, code);
    }
    void Click(const char* name) { Event(name, GUI_EV_LEFT_UP); }
    void Type(const char* name, const char* text) { Gui.SetText(name, text); }
    void Enter(const char* name, const char* text) {
        Gui.SetText(name, text);
        Event(name, GUI_EV_ENTER);
    }
    void Slide(const char* name, int value) {
        Gui.SetValue(name, value);
        Event(name, GUI_EV_VALUE);
    }
    void Choose(const char* name, int index, int32_t code) {
        Gui.SetSelectedIndex(name, index);
        Event(name, code);
    }
    // A key pressed and released since the last frame, read as the frame loop reads it.
    void PressKey(int code) {
        for (bool down : {true, false}) {
            TWindowEvent e;
            e.Type = down ? WindowEventType::KeyDown : WindowEventType::KeyUp;
            e.Key = code;
            Input.HandleEvent(e);
        }
        Input.ReadKeyboard();
    }

    GuiManager Gui;
    CInput Input;
    TScene Scene{Engine().Types};
};

}  // namespace paneltest
