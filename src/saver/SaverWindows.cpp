// The saver's displays and windows, and how its windows answer their input.
#include "saver/CSaverShell.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/window/Displays.h"
#include "platform/window/Events.h"
#include "platform/window/KeyCodes.h"
#include "platform/window/Window.h"
#include "saver/SaverShellShared.h"

void CSaverShell::BuildMonitorList() {
    MonitorCount = 0;
    std::vector<TDisplayInfo> displays = ListDisplays();
    for (size_t i = 0; i < displays.size() && MonitorCount < kMaxMonitors; ++i) {
        const TDisplayInfo& d = displays[i];
        TMonitorEntry& m = Monitors[MonitorCount];
        m = TMonitorEntry();
        snprintf(m.DeviceName, sizeof m.DeviceName, "DISPLAY%zu", i + 1);
        m.DeviceString = d.Name;
        m.Attached = d.Desktop.Width > 0 && d.Desktop.Height > 0;
        m.Rect[0] = d.X;
        m.Rect[1] = d.Y;
        m.Rect[2] = d.X + d.Desktop.Width;
        m.Rect[3] = d.Y + d.Desktop.Height;
        m.Display = static_cast<int>(i);
        ++MonitorCount;
    }
    if (MonitorCount == 0 && DisplayFallback) {
        // Without a display list there is still the one display everybody has.
        TMonitorEntry& m = Monitors[0];
        m = TMonitorEntry();
        CopyText(m.DeviceName, "DISPLAY");
        m.Attached = true;
        m.Display = 0;
        MonitorCount = 1;
    }
}

bool CSaverShell::CreateWindows() {
    Windows.clear();
    MainWindow = nullptr;
    auto adopt = [&](unsigned long id) {
        if (id == 0) {
            Log().Write("%s", "No window id to draw into");
            return;
        }
        auto w = std::make_unique<CWindow>();
        if (w->CreateFrom(id)) Windows.push_back(std::move(w));
        else {
            char text[96];
            snprintf(text, sizeof text, "window 0x%lx does not exist or cannot be drawn into", id);
            SaverProblem(text);
        }
    };
    switch (Mode) {
        case SaverMode::Preview:
            adopt(ParentWindow);
            break;
        case SaverMode::FullScreen:
            if (Command.DaemonWindow) {
                adopt(ParentWindow);
                break;
            }
            for (int i = 0; i < MonitorCount; ++i) {
                if (!Monitors[i].Attached) continue;
                auto w = std::make_unique<CWindow>();
                if (!w->CreateFullscreen(kSaverWindowClass, Monitors[i].Display)) continue;
                Monitors[i].Window = w.get();
                Windows.push_back(std::move(w));
            }
            break;
        case SaverMode::Test: {
            auto w = std::make_unique<CWindow>();
            if (w->Create(kSaverWindowClass, 600, 400)) {
                w->SetPosition(50, 50);
                Windows.push_back(std::move(w));
            }
            break;
        }
        default:
            break;
    }
    if (Windows.empty()) return false;
    MainWindow = Windows.front().get();
    for (auto& w : Windows) w->Raise();
    // The scene is drawn on the first display; the others show black, not what was there.
    for (auto& w : Windows)
        if (w.get() != MainWindow) w->PaintBlack();
    ShowSystemCursor(false);
    CursorHidden = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Input

bool CSaverShell::IsOwnWindow(uint32_t windowId) const {
    for (const auto& w : Windows)
        if (w->Id() == windowId) return true;
    return false;
}

void CSaverShell::HandleEvent(const TWindowEvent& e) {
    if (e.Type == WindowEventType::Quit || e.Type == WindowEventType::Close) {
        QuitRequested = true;
        return;
    }
    if (e.Type == WindowEventType::Exposed)
        for (auto& w : Windows)
            if (w.get() != MainWindow && w->Id() == e.WindowId) w->PaintBlack();
    // In the daemon's window the daemon watches the input and ends the run with a signal.
    if (Command.DaemonWindow || Mode == SaverMode::Record) return;
    bool test = Mode == SaverMode::Test;
    switch (e.Type) {
        case WindowEventType::KeyDown: {
            // Alt and F10 are the system's keys, which never end a saver.
            if (e.Key == DIK_LMENU || e.Key == DIK_RMENU || e.Key == DIK_F10) break;
            if (e.Key == DIK_SPACE || !test) CloseRequest();
            break;
        }
        case WindowEventType::MouseDown:
            if (!test && e.Button >= 0 && e.Button <= 2) CloseRequest();
            break;
        case WindowEventType::FocusLost:
            // Focus moving between the saver's own windows comes as a loss and a gain together.
            if (!test) FocusLostPending = true;
            break;
        case WindowEventType::FocusGained:
            if (IsOwnWindow(e.WindowId)) FocusRegained = true;
            break;
        case WindowEventType::MouseMove:
            if (Mode == SaverMode::Preview || !Settings.ExitOnMouseMove) break;
            if (--MouseMovesLeft < 0) CloseRequest();
            break;
        default:
            break;
    }
}

void CSaverShell::CloseRequest() {
    // The screen locker checks passwords on this system, so a close request always ends.
    Shutdown();
}
