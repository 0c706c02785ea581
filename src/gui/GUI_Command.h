#pragma once
// Widgets report their events to one command object instead of calling back into the
// application; the application polls the manager's last event with GuiManager::WasEvent.
#include <cstdint>

class Base_Widget;
class GuiManager;

// Event codes a widget reports.
enum : int32_t {
    GUI_EV_LEFT_DOWN = 1,
    GUI_EV_LEFT_UP = 2,
    GUI_EV_RIGHT_DOWN = 3,
    GUI_EV_RIGHT_UP = 4,
    GUI_EV_ENTER = 5,
    GUI_EV_LEFT_KEY = 6,
    GUI_EV_RIGHT_KEY = 7,
    GUI_EV_VALUE = 8,
    GUI_EV_SELECTION = 9,
    GUI_EV_COMBO = 10,
    GUI_EV_DOUBLE_CLICK = 11,
    GUI_EV_TEXT_ENTERED = 12,
};

class GUI_Command {
public:
    virtual ~GUI_Command() = default;
    virtual void Notify(Base_Widget* widget, int32_t code) = 0;
};

// Records the event in the process-wide manager (GuiManager::Current); nothing without one.
class CCommand : public GUI_Command {
public:
    void Notify(Base_Widget* widget, int32_t code) override;
};
