#pragma once
// The base of the two editors: the engine window, the engine objects made for the run (device,
// managers, input, GUI), the frame in its fixed order, timing, the frames-per-second counter,
// device recovery, "game.ini" and frame pacing. An application fills the steps in by overriding
// the virtual operations.
//
// The editors' own steps of the frame (selection input, per-frame work, dialogs) are hooks of
// their own, so the core never reaches into the editor room. The core can run without a window
// (Offscreen): it then draws into an off-screen back buffer, which is how batch previews and
// tests drive it; with the recording back end the whole frame runs with no GPU at all.
#include <cstdint>
#include <cstdio>
#include <string>

#include "gui/GuiManager.h"
#include "mesh/CClipLoader.h"
#include "mesh/CMeshManager.h"
#include "mesh/CMeshRenderer.h"
#include "platform/FrameLimiter.h"
#include "platform/window/Events.h"
#include "platform/window/Window.h"
#include "render/BufferManager.h"
#include "render/CEffectManager.h"
#include "render/CPostProcess.h"
#include "render/CTextureManager.h"
#include "render/Input.h"
#include "render/RenderDevice.h"
#include "sound/CSoundManager.h"

class TScene;

// The mouse as the GUI and the scene editor get it every frame.
struct TCoreMouse {
    float X = 0.2f, Y = 0.2f;            // 0..1 of the client area
    float PixelX = 160, PixelY = 120;
    float Width = 800, Height = 600;     // client size in pixels
    float Constant = 2.25f;
    // The seven values in that order, as the GUI and the selection step take them.
    void CopyTo(float out[7]) const {
        out[0] = X, out[1] = Y, out[2] = PixelX, out[3] = PixelY, out[4] = Width, out[5] = Height, out[6] = Constant;
    }
};

struct TCoreOptions {
    const char* Title = "Tavik";
    int Width = 800, Height = 600;
    // No window: frames go to an off-screen back buffer of Width x Height.
    bool Offscreen = false;
    // Frame pacing: the limit while the user works, and the lower one when nothing has happened
    // for IdleAfterMs (no input, no focus). 0 = unlimited.
    int MaxFPS = 60;
    int IdleFPS = 15;
    uint32_t IdleAfterMs = 3000;
    // Stop after this many frames (0 = run until closed): batch previews and tests.
    int MaxFrames = 0;
    // Sound output; tests and batch runs go without.
    bool Sound = true;
    const char* SettingsFile = "game.ini";
    const char* VideoFile = "video.ini";
    const char* LogFile = "Log.txt";
};

class ICore {
public:
    ICore(TScene& scene, IGfxBackend& backend);
    virtual ~ICore();
    ICore(const ICore&) = delete;
    ICore& operator=(const ICore&) = delete;

    // The one core of the process (the last constructed), or null.
    static ICore* Current();

    // ---- operations, in their fixed order ----
    // Every window event not consumed by the core's own handling.
    virtual void DefaultProc(const TWindowEvent& event);
    virtual void SaveSettings(FILE* file);
    virtual void LoadSettings(FILE* file);
    // SaveSettings into the settings file now, written beside and moved over; false (and a log
    // line) when it cannot be written. Nothing to do without a settings file.
    bool WriteSettingsFile();
    // Settings file, window, log, video settings. False when no window can be opened.
    virtual bool Init(const TCoreOptions& options);
    // The device and, in order, the texture, buffer, effect, mesh and sound managers and the
    // post-processing chain. False when there is no device.
    virtual bool CreateDevice();
    virtual void SetupRenderStates() {}
    virtual bool InitApplication() { return true; }
    // Until the window is closed (or MaxFrames); returns the exit code.
    virtual int Run();
    virtual void OnDeviceLost() {}
    virtual void RestoreDevice();
    virtual void OnDeviceRestored() {}
    virtual void Frame();
    virtual void ProcessKeys() {}
    virtual void ProcessMouse() {}
    virtual void ProcessPanels() {}
    virtual void RefreshPanels() {}
    virtual void Move(float elapsedMs) { (void)elapsedMs; }
    virtual void Render() {}
    virtual void OnDestroy() {}
    virtual void ShutdownSound();

    // ---- the editors' steps (after the base operations) ----
    // The scene is started: the base empties its lists (an editor builds its panels here).
    virtual void StartScene();
    // Frame steps 4, 7 and 9: selection input, per-frame editor work, transform dialogs.
    virtual void EditorInput() {}
    virtual void EditorFrame() {}
    virtual void EditorDialogs() {}
    // The window's close button or the session's quit: true lets the window close. An editor
    // asks about unsaved work here.
    virtual bool OnCloseRequest() { return true; }

    // Closes the window at the end of this frame: the destroy sequence runs and Run returns.
    void Destroy(int exitCode = 0);
    // Handles one window event as the window procedure does (tests feed events through here).
    void HandleEvent(const TWindowEvent& event);
    // The timer tick: the frame counter becomes the frames-per-second value.
    void SecondTick();
    // Asks for RestoreDevice at the next frame (new video settings).
    void RequestDeviceReset() { ResetPending = true; }

    // ---- state ----
    float FramesPerSecond = 0;
    float FrameCounter = 0;
    TCoreMouse Mouse;
    uint32_t LastTime = 0;      // clock milliseconds at the previous frame
    uint64_t TotalTimeMs = 0;   // milliseconds the frames have advanced in all
    uint64_t FramesDrawn = 0;
    bool Active = false;
    bool LoopStarted = false;
    bool MouseFrozen = false;
    bool Destroyed = false;

    TScene& Scene;
    TCoreOptions Options;
    CWindow Window;
    CRenderDevice Device;
    CBufferManager Buffers;
    CTextureManager Textures;
    CEffectManager Effects;
    CMeshManager Meshes;
    CClipLoader Clips;
    CMeshRenderer MeshRenderer;
    CSoundManager Sound;
    CPostProcess PostProcess;
    CInput Input;
    GuiManager Gui;
    CFrameLimiter Limiter;

protected:
    bool HasWindow() const { return Window.IsOpen(); }
    // Hands the engine objects to the scene's nodes (and takes them away with clear).
    void SetSceneServices(bool clear);
    // The destroy sequence of the window: settings saved, OnDestroy, sound and input released.
    void DestroySequence();
    // Pacing for the next frame: the working limit, or the idle one.
    void PaceFrame();
    // The editors' pointer sprite ("Cur.BMP" with its coverage "Cur_alpha.BMP"; the window
    // system's cursor is hidden over the engine window): made once after the device, drawn over
    // the GUI at the mouse when there is a window (EditorCursor.cpp).
    bool MakeCursor();
    void DrawCursor();

    int ExitCode = 0;
    bool QuitPending = false;
    bool ResetPending = false;
    bool DeviceMade = false;
    bool SoundStarted = false;
    bool CursorHidden = false;
    uint32_t LastTickMs = 0;
    uint32_t LastEventMs = 0;
    bool Focused = true;
    GfxId CursorTexture = 0;
    int CursorQuad = -1;
    float CursorWidth = 0, CursorHeight = 0;
};
