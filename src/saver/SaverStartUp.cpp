// The saver's start-up, written once for every mode: the packed configuration, the command
// line, the device layer and the windows (CreateSaverWindow); the user's settings
// (ApplyUserSettings); then, for a run that plays the scene on screen or off it, the device, the
// managers, the loading picture and the scene (StartScene). The preview opens the device the
// same way (OpenDevice).
#include "saver/CSaverShell.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "packed/DataFiles.h"
#include "platform/Log.h"
#include "platform/window/Displays.h"
#include "platform/window/Window.h"
#include "platform/window/WindowMessages.h"
#include "render/Math.h"
#include "render/RenderDevice.h"
#include "saver/SaverShellShared.h"
#include "scene/TScene.h"
#include "sound/CSoundManager.h"

namespace {

constexpr const char* kSceneFile = "Data\\Scene.xml";

}  // namespace

// Defaults keeps the built-in and packed layers by themselves. Settings starts as a copy, and the
// user's file and the command line later change just that copy.
void CSaverShell::ReadConfiguration() {
    TPackedConfigResult read = ReadPackedConfig(Defaults, RegistryPath, Texts);
    if (!read.Settings) Log().Write("%s", "No Data\\cfg\\settings.txt in the packed data: built-in settings are used");
    if (!read.Texts) Log().Write("%s", "No Data\\cfg\\text.txt in the packed data: the texts stay empty");
    Settings = Defaults;
}

// Takes the run from command line to windows in a fixed order: log, packed settings, display
// source, device layer, instance lock, windows. StartAllowed carries the verdict; when it ends up
// false, no monitor list or window is made.
void CSaverShell::CreateSaverWindow(const TSaverCommand& command) {
    Command = command;
    Mode = command.Mode;
    ParentWindow = command.ParentWindow;

    // The log opens before the packed files are read, so a broken one is reported.
    LogEnabled = !command.LogPath.empty();
    Log().Enabled = LogEnabled ? 1 : 0;
    if (LogEnabled && Mode != SaverMode::ChangePassword) Log().Open(command.LogPath.c_str());
    // Notes from reading the command line were held back until the log was open, so that they
    // reach it.
    for (const std::string& note : command.Notes) SaverProblem(note.c_str());
    if (command.DaemonWindow)
        Log().Write("Mode: %s in the daemon's window 0x%lx", SaverModeName(Mode), command.ParentWindow);
    else if (Mode == SaverMode::Preview)
        Log().Write("Mode: %s in window 0x%lx", SaverModeName(Mode), command.ParentWindow);
    else
        Log().Write("Mode: %s", SaverModeName(Mode));

    ReadConfiguration();

    StartAllowed = true;
    // The display source has to be chosen before InitD3D below, which would otherwise run against
    // the real displays.
    if (Mode == SaverMode::Record) {
        // Off-screen frames have no display; the usual mode list stands in for one.
        SetDisplaySource(VirtualDisplays);
    } else if (Mode != SaverMode::Config) {
        InstallWindowMessages();
    }
    // InitD3D returns 0 on success. The Config and ChangePassword modes skip it and stay allowed
    // to start.
    if (Mode != SaverMode::Config && Mode != SaverMode::ChangePassword)
        StartAllowed = Services.Device.InitD3D() == 0;

    // Record and ChangePassword take no lock and can run beside a saver that is already active.
    if (StartAllowed && Mode != SaverMode::Record && Mode != SaverMode::ChangePassword) {
        // Every run the daemon starts in a window of its own is separate (one per display).
        std::string lock = kSaverWindowClass;
        // Window 4096 gives the lock "Tavik Morvalen-window-4096", so runs in different windows do
        // not block each other.
        if (Command.DaemonWindow) lock += "-window-" + std::to_string(ParentWindow);
        if (!Guard.Acquire(lock.c_str())) {
            SaverProblem("another copy of the saver is already running");
            StartAllowed = false;
        }
    }
    if (!StartAllowed) return;

    OnBeforeWindows();
    BuildMonitorList();
    if (Mode == SaverMode::Preview || Mode == SaverMode::FullScreen || Mode == SaverMode::Test) {
        if (!CreateWindows()) SaverProblem("Cannot create Saver Window!");
        Log().Write("Create Saver Window complete");
    }
}

// Later steps win: the user's file over the packed settings, then OnBeforeStart, then the command
// line. The display mode is worked out last, from the final values.
void CSaverShell::ApplyUserSettings() {
    // The result can be ignored, because a missing or broken file leaves the packed settings in
    // place.
    ReadUserSettings(SettingsPath().c_str(), Settings);
    OnBeforeStart();
    if (Command.ShowFPS) Settings.ShowFPS = true;
    // The daemon's settings dialog passes these on every start: they win over the file.
    if (Command.ClockHours == 0) Settings.ShowTime = false;
    // A negative ClockHours leaves both clock settings as they were; 24 selects the 24-hour style
    // and other positive numbers the 12-hour one.
    if (Command.ClockHours > 0) {
        Settings.ShowTime = true;
        Settings.DigClock24H = Command.ClockHours == 24;
    }
    if (Command.NoSound) Settings.EnableMusic = Settings.EnableSFX = false;
    // Negative means not given, so a volume of 0 can still be asked for.
    if (Command.Volume >= 0) Settings.MasterVolume = Command.Volume;
    CRenderDevice& device = Services.Device;
    // Negative sizes are raised to 0 first, since -1 as an unsigned number would be 4294967295.
    device.Video().SetMode(uint32_t(std::max(Settings.Width, 0)), uint32_t(std::max(Settings.Height, 0)),
                   uint32_t(std::max(Settings.BitCount, 0)), uint32_t(std::max(Settings.FSAA, 0)));
    // SetMode may settle on something other than what was asked, so the outcome is copied back and
    // Settings agrees with the device.
    const TVideoSettings& chosen = device.Video().Settings;
    Settings.Width = int(chosen.Width);
    Settings.Height = int(chosen.Height);
    Settings.BitCount = chosen.Format == FMT_A8R8G8B8 || chosen.Format == FMT_X8R8G8B8 ? 32 : 16;
    Settings.FSAA = int(chosen.MultiSampleType);
}

// ---------------------------------------------------------------------------------------------
// The device, the managers and the scene

bool CSaverShell::StartScene() {
    // The device comes first because the textures and the scene are loaded through services it
    // sets up. A failure here is the one that stops the start.
    if (!PrepareDevice()) return false;
    LoadGlyphTextures();
    OnMediaReady();
    // The result is deliberately unused: without a readable scene the saver runs on with an empty
    // one.
    LoadScene();
    Services.Scene.StartRunning();
    Log().Write("All Data Was Loaded.");
    return true;
}

// Fixes windowed or full-screen mode and the size, creates the device and readies the texture
// manager. Failure is the message to report when creation fails, as callers differ in what they
// tell the user.
bool CSaverShell::OpenDevice(const char* failure) {
    CRenderDevice& device = Services.Device;
    // A daemon's window belongs to someone else, so it is drawn in windowed mode even in a
    // FullScreen run.
    bool ownFullScreen = Mode == SaverMode::FullScreen && !Command.DaemonWindow && MainWindow;
    if (Mode == SaverMode::Record) {
        // Recording takes its frame size from the command line, and it must be set before
        // CreateDevice.
        device.Video().Settings.Windowed = 1;
        device.OffscreenWidth = uint32_t(Command.RecordWidth);
        device.OffscreenHeight = uint32_t(Command.RecordHeight);
    } else if (ownFullScreen) {
        device.Video().Settings.Windowed = 0;
        if (Settings.UseDesktopSettings) {
            int w = 0, h = 0;
            // With desktop settings the window's own size replaces the stored width and height,
            // while bit depth and samples still come from Settings.
            MainWindow->GetClientSize(w, h);
            device.Video().SetMode(uint32_t(w), uint32_t(h), uint32_t(Settings.BitCount), uint32_t(Settings.FSAA));
            // The window covers the display without changing its mode, so the back buffer
            // follows the desktop's size whatever its shape.
            if (w > 0 && h > 0) {
                device.Video().Settings.Width = uint32_t(w);
                device.Video().Settings.Height = uint32_t(h);
            }
        }
    } else {
        device.Video().Settings.Windowed = 1;
    }
    if (device.CreateDevice(MainWindow) != 0) {
        SaverProblem(failure);
        return false;
    }
    if (Mode == SaverMode::Test && MainWindow) {
        // The device made the window its usual size; the test window keeps its own.
        MainWindow->SetSize(600, 400);
        MainWindow->SetPosition(50, 50);
    }

    Services.Textures.SetUsePackedData(true);
    // Must follow CreateDevice, as it needs the back buffer format the device ended up with.
    Services.Textures.Init(device.PresentParams.BackBufferFormat);
    return true;
}

// Everything between an open device and the loading picture: managers, sound, scene services,
// volumes, brightness and render states. Without a device it returns false before touching the
// rest.
bool CSaverShell::PrepareDevice() {
    CRenderDevice& device = Services.Device;
    if (!OpenDevice(Mode == SaverMode::Record ? "Cannot draw off-screen: no OpenGL 3.3 device (EGL with Mesa is needed)"
                                              : "Cannot create the graphics device"))
        return false;
    if (Services.PrepareManagers) Services.PrepareManagers();
    // A recording never starts sound output. When Init fails the start goes on without sound.
    if (Services.Sound && Mode != SaverMode::Record) {
        Services.Sound->use_packed_data = true;
        SoundStarted = Services.Sound->Init();
        if (!SoundStarted) Log().Write("%s", "No sound output: the saver runs silently");
    }
    // A copy of the shell's node services is completed with the device, buffers and sound. It goes
    // to the scene before LoadScene runs, so nodes find it in place.
    TSceneServices nodes = Services.Nodes;
    nodes.Transforms = &device.Transforms();
    nodes.Device = &device;
    nodes.Buffers = &Services.Buffers;
    nodes.Sound = Services.Sound;
    Services.Scene.SetServices(nodes);
    ApplyVolumes();
    // The dialog offers 10..200 %; a file with other values must not wrap the ramp around.
    device.Video().Settings.Brightness = std::clamp(Settings.Gamma, 10, 200);
    device.ApplyBrightness();
    DeviceReady = true;

    Log().Write("Create D3D_Device Complete");
    // DrawLoadingScreen depends on the alpha comparison and texture stages set here, so this order
    // matters.
    InitRenderStates();
    Log().Write("Init D3D_Device Complete");
    DrawLoadingScreen();
    return true;
}

// Settings can hold volumes outside 0 to 100, since the packed file is not range-checked; they are
// clamped here. Switched-off music or effects get volume 0: a MusicVolume of 80 with EnableMusic
// false sends 0.
void CSaverShell::ApplyVolumes() {
    CSoundManager* sound = Services.Sound;
    if (!sound) return;
    auto clamp = [](int v) { return v < 0 ? 0 : v > 100 ? 100 : v; };
    sound->SetMasterVolume(clamp(Settings.MasterVolume));
    sound->SetMusicVolume(Settings.EnableMusic ? clamp(Settings.MusicVolume) : 0);
    sound->SetEffectsVolume(Settings.EnableSFX ? clamp(Settings.SoundVolume) : 0);
}

// Sets the baseline that drawing code starts from. Blocks that change a state, such as the
// overlay, return blending and depth testing to agreed values themselves.
void CSaverShell::InitRenderStates() {
    CRenderDevice& d = Services.Device;
    d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    d.SetRenderState(RS_DESTBLEND, BLEND_ONE);
    d.SetTextureStageState(1, TSS_TEXCOORDINDEX, 0);
    float fogStart = 0.0f, fogEnd = 2200.0f;
    uint32_t bits = 0;
    // Render states are 32-bit integers, so the float's bits are copied unchanged: 2200.0f is
    // passed as 0x45098000. A plain conversion would pass the integer 2200, which reads as a tiny
    // float.
    memcpy(&bits, &fogStart, 4);
    d.SetRenderState(RS_FOGSTART, bits);
    memcpy(&bits, &fogEnd, 4);
    d.SetRenderState(RS_FOGEND, bits);
    d.SetRenderState(RS_FOGVERTEXMODE, FOG_NONE);
    d.SetRenderState(RS_FOGTABLEMODE, FOG_LINEAR);
    d.SetRenderState(RS_FOGCOLOR, 0xFFA0A0A0);
    // Stage 0 multiplies texture and vertex colour, alpha included. Stage 1 multiplies its own
    // texture into that colour and leaves alpha alone; it uses the first set of texture
    // coordinates.
    d.SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    d.SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    d.SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    d.SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    d.SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
    d.SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    d.SetTextureStageState(1, TSS_COLORARG1, TA_TEXTURE);
    d.SetTextureStageState(1, TSS_COLOROP, TOP_MODULATE);
    d.SetTextureStageState(1, TSS_COLORARG2, TA_CURRENT);
    d.SetTextureStageState(1, TSS_ALPHAOP, TOP_DISABLE);
    // Where alpha testing is on, pixels with alpha below 48 of 255 are dropped.
    d.SetRenderState(RS_ALPHAREF, 48);
    d.SetRenderState(RS_ALPHAFUNC, CMP_GREATEREQUAL);
    for (uint32_t s = 0; s < 3; ++s) {
        d.SetSamplerState(s, SAMP_MINFILTER, TEXF_LINEAR);
        d.SetSamplerState(s, SAMP_MIPFILTER, TEXF_LINEAR);
        d.SetSamplerState(s, SAMP_MAGFILTER, TEXF_LINEAR);
        // Samplers 0 and 1 repeat their texture; sampler 2 holds the edge texels.
        uint32_t address = s < 2 ? TADDRESS_WRAP : TADDRESS_CLAMP;
        d.SetSamplerState(s, SAMP_ADDRESSU, address);
        d.SetSamplerState(s, SAMP_ADDRESSV, address);
    }
    d.SetRenderState(RS_DITHERENABLE, 1);
    d.SetRenderState(RS_SPECULARENABLE, 0);
    d.SetRenderState(RS_NORMALIZENORMALS, 1);
    d.SetRenderState(RS_SHADEMODE, SHADE_GOURAUD);
    d.SetRenderState(RS_ZENABLE, ZB_TRUE);
    d.SetRenderState(RS_LIGHTING, 0);
    d.Transforms().SetWorld(Matrix());
    Matrix projection;
    // The angles are half the field of view in radians: 20.25 and 16.5 degrees, so 40.5 across and
    // 33 up and down. _33 and _43 map depths from about 0.05 to 300 onto 0 to 1, and _34 with _44
    // puts the view depth into w for the perspective divide.
    projection._11 = 1.0f / std::tan(0.35342917f);
    projection._22 = 1.0f / std::tan(0.28797933f);
    projection._33 = 1.0001667f;
    projection._34 = 1.0f;
    projection._43 = -0.050008334f;
    projection._44 = 0.0f;
    d.Transforms().SetProjection(projection);
    for (uint32_t s = 0; s < 4; ++s) {
        d.SetSamplerState(s, SAMP_MAGFILTER, TEXF_LINEAR);
        d.SetSamplerState(s, SAMP_MINFILTER, TEXF_LINEAR);
    }
    // Depth testing ends switched off here; DrawLoadingScreen, called next by PrepareDevice,
    // leaves it on.
    d.SetRenderState(RS_ZENABLE, ZB_FALSE);
    d.SetRenderState(RS_LIGHTING, 0);
}

// Empties the scene first, so each failure path leaves an empty scene and SceneLoaded false
// instead of remains of an earlier one.
bool CSaverShell::LoadScene() {
    TScene& scene = Services.Scene;
    scene.Clear();
    SceneLoaded = false;
    std::vector<uint8_t> bytes;
    if (!ReadDataFile(kSceneFile, true, bytes)) {
        SaverProblem("Data\\Scene.xml is not in the packed data: the scene stays empty. Append a packed Data "
                     "folder to the program (tavik-pack create data.rar Data; tavik-pack append PROGRAM data.rar "
                     "OUT), put it beside it as PROGRAM.data, or play a plain folder with --data DIR");
        return false;
    }
    TSceneLoadReport report;
    // Zero means success. A load that stops part way may already have added nodes, hence the
    // second Clear.
    if (scene.LoadSceneText(reinterpret_cast<const char*>(bytes.data()), bytes.size(), &report) != 0) {
        SaverProblem("Data\\Scene.xml cannot be read: the scene stays empty");
        scene.Clear();
        return false;
    }
    // Unknown node types do not fail the load; the rest of the scene still plays.
    for (const std::string& type : report.UnknownTypes)
        Log().Write("Scene: node type %s is not known here; the node is left out", type.c_str());
    SceneLoaded = true;
    return true;
}

