/*
 * Runs an application from settings file to teardown around one window, or an off-screen buffer,
 * and one render device. Init reads the options and prepares the window; Run then makes the device
 * and managers, starts the scene and loops: events, the once-a-second tick, a frame, pacing.
 * Closing is a request: Destroy sets a flag that the loop turns into DestroySequence. The scene
 * belongs to the caller and only borrows the managers, so its services are set once the device is
 * ready and cleared before the managers go.
 */
#include "app/ICore.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/window/Displays.h"
#include "scene/TScene.h"

namespace {

ICore* g_Core = nullptr;

}  // namespace

ICore* ICore::Current() { return g_Core; }

// Members are built in the order the header declares them, not the order listed here. Device must
// stay declared before Buffers and Textures, and those with Effects before MeshRenderer and
// PostProcess, which are handed them. The device itself is made later, in CreateDevice.
ICore::ICore(TScene& scene, IGfxBackend& backend)
    : Scene(scene),
      Device(backend),
      Buffers(Device),
      Textures(Device),
      MeshRenderer(Device, Buffers, &Textures),
      PostProcess(Device, Textures, Effects, Buffers) {
    g_Core = this;
}

ICore::~ICore() {
    // The scene outlives the core: its nodes must let go of the objects dying here.
    SetSceneServices(true);
    // With two cores, the end of the older one leaves the newer one current.
    if (g_Core == this) g_Core = nullptr;
}

void ICore::DefaultProc(const TWindowEvent&) {}
void ICore::SaveSettings(FILE*) {}
void ICore::LoadSettings(FILE*) {}

bool ICore::WriteSettingsFile() {
    const char* path = Options.SettingsFile;
    if (!path || !*path) return true;
    // Written beside and moved over, so a failed write never leaves half a file.
    const std::string temp = std::string(path) + ".tmp";
    FILE* f = fopen(temp.c_str(), "wb");
    bool ok = f != nullptr;
    if (f) {
        SaveSettings(f);
        ok = fflush(f) == 0 && !ferror(f);
        // fclose comes first in the test so the file is closed even after a failed write; it can
        // also report a write error itself.
        ok = fclose(f) == 0 && ok;
    }
    std::error_code ec;
    if (ok) std::filesystem::rename(temp, path, ec);
    if (!ok || ec) {
        Log().Write("Cant write %s", path);
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

bool ICore::Init(const TCoreOptions& options) {
    // The option strings are copied as pointers, so they must live until DestroySequence, which
    // still reads SettingsFile and VideoFile. LoadSettings runs below before there is a window or
    // device.
    Options = options;
    if (const char* path = Options.SettingsFile; path && *path) {
        if (FILE* f = fopen(path, "rb")) {
            LoadSettings(f);
            fclose(f);
        } else if (FILE* out = fopen(path, "wb")) {
            SaveSettings(out);
            fclose(out);
        }
    }
    if (!Options.Offscreen) {
        if (!Window.Create(Options.Title, Options.Width, Options.Height)) {
            fprintf(stderr, "No window could be opened (no display?)\n");
            return false;
        }
    } else {
        SetDisplaySource([] { return VirtualDisplays(); });
    }
    if (Options.LogFile && *Options.LogFile) Log().Open(Options.LogFile);
    if (Device.InitD3D() != 0) return false;
    const bool haveVideoFile = Options.VideoFile && *Options.VideoFile && FileExists(Options.VideoFile);
    if (haveVideoFile) Device.Video().LoadVideoSettings(Options.VideoFile);
    // An editor starts in a window until the user chooses otherwise.
    if (!haveVideoFile || Options.Offscreen) Device.Video().Settings.Windowed = 1;
    Device.OffscreenWidth = uint32_t(Options.Width > 0 ? Options.Width : 800);
    Device.OffscreenHeight = uint32_t(Options.Height > 0 ? Options.Height : 600);
    return true;
}

// May be called before Run, which calls it again: once DeviceMade is set it returns true at once.
// The managers follow the device because they need what it holds, the textures its back-buffer
// format and the effects its Gfx. Services go to the scene last, when SoundStarted is settled.
bool ICore::CreateDevice() {
    if (DeviceMade) return true;
    if (Device.CreateDevice(HasWindow() ? &Window : nullptr) != 0) return false;
    DeviceMade = true;
    Mouse.Width = float(Device.PresentParams.Width);
    Mouse.Height = float(Device.PresentParams.Height);
    if (HasWindow()) {
        int w = 0, h = 0;
        Window.GetClientSize(w, h);
        if (w > 0 && h > 0) {
            Mouse.Width = float(w);
            Mouse.Height = float(h);
        }
    }
    Mouse.X = Mouse.Y = 0.2f;
    Mouse.PixelX = 0.2f * Mouse.Width;
    Mouse.PixelY = 0.2f * Mouse.Height;
    Textures.Init(Device.PresentParams.BackBufferFormat);
    Effects.SetDevice(Device.Gfx());
    Effects.LoadAll();
    Meshes.SetDevice(&MeshRenderer);
    if (Options.Sound) {
        SoundStarted = Sound.Init();
        if (!SoundStarted) Log().Write("%s", "No sound output: the editor runs silently");
    }
    PostProcess.Init();
    Gui.InitGui(&Device, &Textures, &Buffers);
    Gui.SetInput(&Input);
    SetSceneServices(false);
    Log().Write("Create D3D_Device Complete");
    return true;
}

void ICore::SetSceneServices(bool clear) {
    if (clear) {
        Scene.SetServices({});
        return;
    }
    TSceneServices s;
    s.Transforms = &Device.Transforms();
    s.Device = &Device;
    s.Buffers = &Buffers;
    s.Textures = &Textures;
    s.Effects = &Effects;
    s.Meshes = &Meshes;
    s.Clips = &Clips;
    s.MeshRenderer = &MeshRenderer;
    // Null when sound is switched off or did not start.
    s.Sound = SoundStarted ? &Sound : nullptr;
    s.PostProcess = &PostProcess;
    s.Input = &Input;
    s.Gui = &Gui;
    Scene.SetServices(s);
}

void ICore::StartScene() { Scene.Init(); }

int ICore::Run() {
    if (!CreateDevice()) {
        fprintf(stderr, "Cannot create an OpenGL 3.3 device\n");
        Log().Close();
        return 1;
    }
    SetupRenderStates();
    if (!InitApplication()) {
        DestroySequence();
        // A refused start never returns 0, even when no exit code was set.
        return ExitCode ? ExitCode : 1;
    }
    StartScene();
    Input.Init(HasWindow() ? &Window : nullptr, false);
    // Read after StartScene, so loading time is not counted into the first step.
    LastTime = ClockMilliseconds();
    LastTickMs = LastEventMs = LastTime;
    LoopStarted = true;
    // The editors draw their own cursor.
    // The window is shown by now: drawing starts whether or not the window system reports an
    // activation (some never do without a window manager).
    Active = true;
    Limiter.SetMaxFPS(Options.MaxFPS);
    while (!Destroyed) {
        PumpEvents([this](const TWindowEvent& e) { HandleEvent(e); });
        // Checked before the frame so a close event draws nothing more, and again after it so a
        // quit does not wait for pacing.
        if (QuitPending) {
            DestroySequence();
            break;
        }
        if (ClockMilliseconds() - LastTickMs >= 1000) {
            // Advancing by 1000 rather than to the present keeps the ticks from drifting: a tick
            // noticed at 1016 ms leaves 16 ms counted towards the next.
            LastTickMs += 1000;
            // A long stall does not owe the counter a burst of ticks.
            if (ClockMilliseconds() - LastTickMs >= 1000) LastTickMs = ClockMilliseconds();
            SecondTick();
        }
        if (Active && LoopStarted) Frame();
        if (Options.MaxFrames > 0 && FramesDrawn >= uint64_t(Options.MaxFrames)) Destroy(ExitCode);
        if (QuitPending) {
            DestroySequence();
            break;
        }
        PaceFrame();
    }
    return ExitCode;
}

void ICore::PaceFrame() {
    const bool idle = !Focused || ClockMilliseconds() - LastEventMs >= Options.IdleAfterMs;
    const int fps = idle && Options.IdleFPS > 0 ? Options.IdleFPS : Options.MaxFPS;
    // 60 frames a second means 16666 microseconds, so a limiter still holding the idle time is set
    // back, and one already there is left alone.
    if (fps > 0 && (fps != Options.MaxFPS || Limiter.FrameMicroseconds() != 1000000u / uint64_t(fps)))
        Limiter.SetMaxFPS(fps);
    else if (fps <= 0)
        Limiter.SetMaxFPS(0);
    Limiter.Wait();
}

// Only records the wish, so it can be called from inside an event or a frame; Run tears down at
// its next check.
void ICore::Destroy(int exitCode) {
    ExitCode = exitCode;
    QuitPending = true;
}

void ICore::HandleEvent(const TWindowEvent& e) {
    // Input gets every event first, even the close events that return early below.
    Input.HandleEvent(e);
    switch (e.Type) {
        case WindowEventType::Quit:
        case WindowEventType::Close:
            if (OnCloseRequest()) Destroy(ExitCode);
            return;
        case WindowEventType::FocusGained:
            Active = true;
            Focused = true;
            Input.AcquireKeyboard(true);
            Input.AcquireMouse(true);
            LastEventMs = ClockMilliseconds();
            break;
        case WindowEventType::FocusLost:
            // Active stays set, so drawing goes on, at the idle rate PaceFrame picks.
            Focused = false;
            break;
        case WindowEventType::Exposed:
            // Shown for the first time: drawing may start.
            Active = true;
            break;
        case WindowEventType::Resized:
            // The frame is scaled to the window at present; the mouse follows the new size.
            if (e.Width > 0 && e.Height > 0) {
                Mouse.Width = float(e.Width);
                Mouse.Height = float(e.Height);
                // The 0..1 position is kept and the pixels follow: X 0.5 goes from pixel 400 to
                // 512 when the width grows from 800 to 1024.
                Mouse.PixelX = Mouse.X * Mouse.Width;
                Mouse.PixelY = Mouse.Y * Mouse.Height;
            }
            break;
        case WindowEventType::MouseMove:
        case WindowEventType::MouseDown:
        case WindowEventType::MouseUp:
            LastEventMs = ClockMilliseconds();
            // A frozen mouse keeps its position, though moving it still counts as activity.
            if (Active && LoopStarted && !MouseFrozen) {
                Mouse.PixelX = float(e.X);
                Mouse.PixelY = float(e.Y);
                Mouse.X = Mouse.Width > 0 ? Mouse.PixelX / Mouse.Width : 0.0f;
                Mouse.Y = Mouse.Height > 0 ? Mouse.PixelY / Mouse.Height : 0.0f;
            }
            break;
        case WindowEventType::KeyDown:
        case WindowEventType::KeyUp:
        case WindowEventType::MouseWheel:
        case WindowEventType::TextInput:
            LastEventMs = ClockMilliseconds();
            break;
        default:
            break;
    }
    DefaultProc(e);
}

void ICore::SecondTick() {
    FramesPerSecond = FrameCounter;
    FrameCounter = 0;
}

// Input, GUI and editor steps come first and run even while the device is lost; the clock, the
// scene and the drawing follow only when it is usable and no reset is pending.
void ICore::Frame() {
    if (!Device.Gfx()) return;
    Input.ReadMouse();
    Input.ReadKeyboard();
    Gui.Update(Mouse.X, Mouse.Y, true);
    EditorInput();
    ProcessMouse();
    Gui.DispatchKeys();
    EditorFrame();
    ProcessKeys();
    ProcessPanels();
    RefreshPanels();
    EditorDialogs();
    if (!Device.Gfx() || QuitPending) return;
    if (Device.TestCooperativeLevel() != 0) {
        OnDeviceLost();
        return;
    }
    if (ResetPending) {
        RestoreDevice();
        return;
    }
    // The difference of two readings, signed: a clock that wraps still gives the true step, one
    // that runs backwards gives 0.
    const uint32_t now = ClockMilliseconds();
    // A last reading of 4294967290 and a present one of 10 give a step of 16.
    int32_t step = int32_t(now - LastTime);
    if (step < 0) step = 0;
    LastTime = now;
    TotalTimeMs += uint64_t(step);
    const float elapsed = float(step);
    // Seconds for the textures and the scene, 0.016 for a 16 ms step; Move takes the milliseconds.
    const float dt = elapsed * 0.001f;
    Textures.Update(dt);
    Scene.Update(dt);
    if (SoundStarted) Sound.Update();
    Move(elapsed);
    Render();
    ++FramesDrawn;
}

void ICore::RestoreDevice() {
    ResetPending = false;
    Log().Write("Restoring device.");
    PostProcess.Release();
    Input.Release();
    if (Device.ResetDevice(HasWindow() ? &Window : nullptr) != 0) {
        Log().Write("%s", "The device could not be reset");
        Destroy(1);
        return;
    }
    Input.Init(HasWindow() ? &Window : nullptr, false);
    SetupRenderStates();
    Device.RecreateQueries();
    OnDeviceRestored();
    float w = float(Device.PresentParams.Width), h = float(Device.PresentParams.Height);
    if (HasWindow()) {
        int cw = 0, ch = 0;
        Window.GetClientSize(cw, ch);
        if (cw > 0 && ch > 0) w = float(cw), h = float(ch);
    }
    Mouse.Width = w;
    Mouse.Height = h;
    Mouse.PixelX = Mouse.X * w;
    Mouse.PixelY = Mouse.Y * h;
    PostProcess.Init();
    Device.ApplyBrightness();
    Log().Write("Restore state to complete.");
    Log().Write("%s", "");
    // The time the reset took is not counted as a scene step.
    LastTime = ClockMilliseconds();
}

void ICore::ShutdownSound() {
    if (SoundStarted) Sound.Shutdown();
    SoundStarted = false;
}

// Runs once. OnDestroy still finds the scene, sound and managers alive; after it, users go before
// what they use, ending with the device, the window and the log.
void ICore::DestroySequence() {
    if (Destroyed) return;
    Destroyed = true;
    WriteSettingsFile();
    // Init forces windowed mode off-screen; saving that would overwrite the user's choice.
    if (DeviceMade && Options.VideoFile && *Options.VideoFile && !Options.Offscreen)
        Device.Video().SaveVideoSettings(Options.VideoFile);
    OnDestroy();
    // The nodes let go of sounds, meshes and textures before their managers do.
    Scene.Clear();
    SetSceneServices(true);
    ShutdownSound();
    Input.Release();
    Gui.SetInput(nullptr);
    if (DeviceMade) {
        Gui.Release();
        PostProcess.Release();
        Meshes.SetDevice(nullptr);
        Effects.Release();
        Textures.FreeAll();
        Buffers.Release();
        Device.Release();
        DeviceMade = false;
    }
    if (CursorHidden) ShowSystemCursor(true);
    CursorHidden = false;
    Window.Destroy();
    if (FramesDrawn) Log().Write("%llu frames drawn", static_cast<unsigned long long>(FramesDrawn));
    Log().Close();
}
