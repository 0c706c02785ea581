#pragma once
// The screensaver shell: the application a packed screensaver runs. It reads its settings and
// texts from the packed data, chooses the run mode from the command line, keeps a second copy
// out, opens the windows of the mode, prepares the device and the managers, shows the loading
// picture, loads "Data\Scene.xml" from the packed data and plays it until input (or the
// daemon's signal) ends the run, drawing the clock and the frame rate over the scene.
//
// The engine objects are handed in (TSaverServices), never reached through globals, so the
// shell runs on the engine's objects in the programs and on its own ones in tests. CSSWrapper
// and CSSWrapper_KOLM are the two shells built on it; they differ in their settings location and
// in how strictly they take the display list.
//
// The methods are spread by concern: CSaverShell.cpp (dispatch, configuration mode),
// SaverStartUp.cpp, SaverWindows.cpp, SaverLoop.cpp, SaverOverlayDraw.cpp, SaverRecording.cpp.
#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "saver/ISaverTextures.h"
#include "scene/TSceneServices.h"
#include "saver/SaverCommandLine.h"
#include "saver/SaverOverlay.h"
#include "saver/SaverDialogLayout.h"
#include "saver/SaverSettings.h"
#include "saver/CSingleInstance.h"

class CBufferManager;
class CRenderDevice;
class CSoundManager;
class CWindow;
class TScene;
struct TWindowEvent;

struct TSaverServices {
    TScene& Scene;
    CRenderDevice& Device;
    CBufferManager& Buffers;
    ISaverTextures& Textures;
    CSoundManager* Sound = nullptr;  // null: the saver runs silently
    // After the device exists: switch the other managers (effects, meshes, clips) to the packed
    // data and hand them the device. Before the device goes: release what they hold.
    std::function<void()> PrepareManagers;
    std::function<void()> ReleaseManagers;
    // What the scene's nodes load and draw with besides the above (effects, meshes, clips, the
    // mesh renderer, textures); the shell adds the device, buffers and sound once the device
    // exists and hands the whole set to the scene.
    TSceneServices Nodes;
};

struct TMonitorEntry {
    char DeviceName[128] = {};
    std::string DeviceString;
    bool Attached = false;
    int Rect[4] = {};  // left, top, right, bottom on the desktop
    int Display = -1;  // the window layer's display number
    CWindow* Window = nullptr;
};

constexpr int kMaxMonitors = 9;

// Set by SIGTERM and SIGINT; the loop ends in order at its next turn.
extern volatile std::sig_atomic_t g_SaverSignal;
// Installs the handlers (the daemon ends a hack with SIGTERM).
void InstallSaverSignalHandlers();

class CSaverShell {
public:
    CSaverShell(const TSaverServices& services, const char* registryPath, bool displayFallback);
    virtual ~CSaverShell();
    CSaverShell(const CSaverShell&) = delete;
    CSaverShell& operator=(const CSaverShell&) = delete;

    // Start-up: the packed settings and texts, the command line, the log, the device layer, the
    // single-instance guard and the windows of the mode.
    void CreateSaverWindow(const TSaverCommand& command);
    // Runs the chosen mode to its end. 0, or 1 when a recording could not be made.
    int Run();

    // ---- the steps, for the programs and for tests ----
    // Reads the packed configuration over the defaults (the defaults copy, then live).
    void ReadConfiguration();
    // The user's file for the current registry path.
    std::string SettingsPath() const;
    void BuildMonitorList();
    bool CreateWindows();
    bool PrepareDevice();
    void LoadGlyphTextures();
    // Empties the scene and loads "Data\Scene.xml" from the packed data; false when missing or
    // unreadable (the scene stays empty).
    bool LoadScene();
    // One frame of the loop: measures the time since the last one and advances by it.
    bool FrameStep();
    // The time the loop gives a frame on screen: the command line's, else the settings'
    // MaxFPS; 0 = no limit.
    uint64_t FrameMicroseconds() const;
    // Advances by seconds and draws; false without a device.
    bool AdvanceFrame(float seconds);
    // Handles one window event the way the saver window answers its messages.
    void HandleEvent(const TWindowEvent& event);
    // The one-second tick of the frame counter.
    void SecondTick();
    void Shutdown();

    // ---- hooks ----
    virtual void OnBeforeStart() {}
    virtual void OnSettingsWritten() {}
    virtual void OnBeforeSettingsRead() {}
    virtual void OnDialogControlsReady() {}
    virtual void OnBeforeWindows() {}
    virtual void InitRenderStates();
    virtual void DrawLoadingScreen();
    virtual int OnMediaReady() { return 0; }
    virtual void ApplyCamera(float seconds);
    virtual void RenderFrame();
    virtual int OnShutdown() { return 0; }
    // The configuration dialog's layout: the full one; the second shell's is smaller.
    virtual const TDialogLayout& ConfigLayout() const;

    void DrawOverlay();
    // Seconds after local midnight shown by the clock.
    std::function<int()> ClockSource;

    // ---- state ----
    TSaverCommand Command;
    SaverMode Mode = SaverMode::Config;
    unsigned long ParentWindow = 0;
    TMonitorEntry Monitors[kMaxMonitors];
    int MonitorCount = 0;
    bool StartAllowed = false;
    bool QuitRequested = false;
    bool LogEnabled = false;
    char RegistryPath[kRegistryPathSize] = {};
    TSaverSettings Defaults;
    TSaverSettings Settings;
    TSaverTexts Texts;
    std::vector<std::unique_ptr<CWindow>> Windows;
    CWindow* MainWindow = nullptr;
    bool DisplayFallback = true;

    TOverlayLayout Layout;
    uint8_t OverlayColor[3] = {255, 255, 255};
    TSaverTexture GlyphTextures[kGlyphSlots];
    TSaverTexture LoaderTextures[5];
    int Quad = -1;
    int FramesThisSecond = 0;
    int ShownFPS = 0;
    uint64_t FramesDrawn = 0;  // in this run
    TFrameClock FrameClock;
    uint32_t LastTickMs = 0;
    int MouseMovesLeft = 65;
    bool DeviceReady = false;
    bool SceneLoaded = false;
    bool FocusLostPending = false;
    bool FocusRegained = false;

protected:
    TSaverServices Services;

private:
    // The user's file over the packed settings, the shell's hook and the command line, and the
    // device's mode taken from them (and written back as the device settled it).
    void ApplyUserSettings();
    // The start of a run that plays the scene, on screen or recorded: the device, the managers,
    // the loading picture, the digits, the scene and its start. False without a device.
    bool StartScene();
    // The device in the mode's window setting and the textures on the packed data; false (and
    // the failure reported) without a device.
    bool OpenDevice(const char* failure);
    int RunSaver();
    int RunRecording();
    int RecordVideo();
    void RunPreview();
    // 1 when the settings file was to be made and could not be written.
    int RunConfig();
    // The configuration dialog in a window of its own; -1 when no window or device can be
    // had (the caller shows the settings as text). 1 when OK could not write the settings.
    int RunConfigDialog();
    bool IsOwnWindow(uint32_t windowId) const;
    void CloseRequest();
    void ApplyVolumes();
    void DrawQuad(float x, float y, float w, float h, uint32_t color);

    CSingleInstance Guard;
    bool SoundStarted = false;
    bool CursorHidden = false;
};

// The shell of the Tavik screensaver ("Software\Tavik\Morvalen").
class CSSWrapper : public CSaverShell {
public:
    explicit CSSWrapper(const TSaverServices& services);
};

// The second shell ("Software\Orvessa\Test"): the display list has no fallback, so a system
// that reports no display gets no full-screen window.
class CSSWrapper_KOLM : public CSaverShell {
public:
    explicit CSSWrapper_KOLM(const TSaverServices& services);
    const TDialogLayout& ConfigLayout() const override;
};

// Runs shell variant 2 (CSSWrapper) or 3 (CSSWrapper_KOLM) on the given services with the
// process's arguments and environment. Returns the process exit code.
int RunSaverShell(int variant, const TSaverServices& services, int argc, char** argv);
