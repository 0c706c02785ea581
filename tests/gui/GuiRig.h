#pragma once
// A GUI manager without a device, fed through the input layer as the frame loop feeds it: window
// events in, one Update and key dispatch per frame, a test clock for double clicks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "gui/GuiManager.h"
#include "platform/Clock.h"
#include "platform/window/Events.h"
#include "platform/window/KeyCodes.h"
#include "render/Input.h"

namespace guitest {

class GuiRig : public ::testing::Test {
protected:
    void SetUp() override {
        SetClockSource([this] { return Now; });
        Input.Init(nullptr, false);
        Gui.InitGui(nullptr, nullptr, nullptr);
        Gui.SetInput(&Input);
    }
    void TearDown() override {
        Gui.SetInput(nullptr);
        Input.Release();
        SetClockSource({});
    }

    void Button(int button, bool down) {
        TWindowEvent e;
        e.Type = down ? WindowEventType::MouseDown : WindowEventType::MouseUp;
        e.Button = button;
        Input.HandleEvent(e);
    }
    void Key(int code, bool down) {
        TWindowEvent e;
        e.Type = down ? WindowEventType::KeyDown : WindowEventType::KeyUp;
        e.Key = code;
        Input.HandleEvent(e);
    }
    void TypeText(const char* utf8) {
        TWindowEvent e;
        e.Type = WindowEventType::TextInput;
        snprintf(e.Text, sizeof e.Text, "%s", utf8);
        Input.HandleEvent(e);
    }
    // One frame at (x, y); what arrived since the last one is read first.
    void Frame(float x, float y, uint32_t ms = 16) {
        Input.ReadKeyboard();
        Input.ReadMouse();
        Gui.Update(x, y, true);
        Gui.DispatchKeys();
        Now += ms;
    }
    // Press in one frame, release in the next; the events of both frames are returned as
    // "name:code" separated by spaces.
    std::string Click(float x, float y) {
        Button(0, true);
        Frame(x, y);
        std::string events = Last();
        Button(0, false);
        Frame(x, y);
        return events + " " + Last();
    }
    void PressKey(int code) {
        Key(code, true);
        Key(code, false);
        Frame(0, 0);
    }
    std::string Last() const { return std::string(Gui.LastEventName()) + ":" + std::to_string(Gui.LastEventCode()); }

    // The middle of a widget on screen.
    static void Centre(const Base_Widget* w, float& x, float& y) {
        TGuiRect r = w->GetAbsoluteRect();
        x = r.x + r.width / 2;
        y = r.y + r.height / 2;
    }

    Base_Widget* Make(const char* type, Base_Widget* parent, const char* name, float x, float y, float w, float h) {
        return Gui.CreateWidgetIn(parent ? parent : &Gui.Root(), type, name, x, y, w, h);
    }

    uint32_t Now = 100000;
    CInput Input;
    GuiManager Gui;
};

}  // namespace guitest
