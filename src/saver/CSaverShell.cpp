#include "saver/CSaverShell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

#include "image/Image.h"
#include "image/ImageFile.h"
#include "nodes/logic/TNode_CameraTrack.h"
#include "nodes/logic/TNode_SaverController.h"
#include "nodes/logic/TNode_StaticCamera.h"
#include "packed/DataFiles.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/window/Displays.h"
#include "platform/window/Events.h"
#include "platform/window/KeyCodes.h"
#include "platform/window/Window.h"
#include "platform/window/WindowMessages.h"
#include "render/BufferManager.h"
#include "render/Math.h"
#include "render/RenderDevice.h"
#include "scene/SceneCamera.h"
#include "scene/TScene.h"
#include "sound/CSoundManager.h"
#include "sound/TNode_Music.h"
#include "sound/TNode_Sound.h"

volatile std::sig_atomic_t g_SaverSignal = 0;

namespace {

// The name of the saver's windows, also the name of its single-instance lock.
constexpr const char* kWindowClass = "Tavik Morvalen";
constexpr const char* kSceneFile = "Data\\Scene.xml";
constexpr const char* kDigitFolder = "Data\\Digits\\";
constexpr const char* kLoaderFolder = "Data\\Notification\\";
constexpr const char* kPreviewPicture = "Data/Bitmap/Preview.bmp";
constexpr const char* kLoaderFiles[5] = {"Loader.jpg", "loader_ld.tga", "loader_lu.tga", "loader_rd.tga",
                                         "loader_ru.tga"};

void OnSignal(int signal) { g_SaverSignal = signal; }

const char* Env(const char* name) { return getenv(name); }

int LocalClockSeconds() {
    time_t now = time(nullptr);
    struct tm local {};
    if (!localtime_r(&now, &local)) return 0;
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

// Both in the log and on the error output: a saver run by a daemon has no one reading its log.
void Problem(const char* text) {
    Log().Write("%s", text);
    fprintf(stderr, "tavik-saver: %s\n", text);
}

}  // namespace

void InstallSaverSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

CSaverShell::CSaverShell(const TSaverServices& services, const char* registryPath, bool displayFallback)
    : DisplayFallback(displayFallback), Services(services) {
    CopyText(RegistryPath, registryPath);
    ClockSource = LocalClockSeconds;
}

CSaverShell::~CSaverShell() {
    Shutdown();
    Windows.clear();
}

// ---------------------------------------------------------------------------------------------
// Start-up

void CSaverShell::ReadConfiguration() {
    TPackedConfigResult read = ReadPackedConfig(Defaults, RegistryPath, Texts);
    if (!read.Settings) Log().Write("%s", "No Data\\cfg\\settings.txt in the packed data: built-in settings are used");
    if (!read.Texts) Log().Write("%s", "No Data\\cfg\\text.txt in the packed data: the texts stay empty");
    Settings = Defaults;
}

std::string CSaverShell::SettingsPath() const { return UserSettingsPath(RegistryPath, Env); }

void CSaverShell::CreateSaverWindow(const TSaverCommand& command) {
    Command = command;
    Mode = command.Mode;
    ParentWindow = command.ParentWindow;

    // The log opens before the packed files are read, so a broken one is reported.
    LogEnabled = !command.LogPath.empty();
    Log().Enabled = LogEnabled ? 1 : 0;
    if (LogEnabled && Mode != SaverMode::ChangePassword) Log().Open(command.LogPath.c_str());
    for (const std::string& note : command.Notes) Problem(note.c_str());
    Log().Write("Mode: %s", SaverModeName(Mode));

    ReadConfiguration();

    StartAllowed = true;
    if (Mode == SaverMode::Record) {
        // Off-screen frames have no display; the usual mode list stands in for one.
        SetDisplaySource(VirtualDisplays);
    } else if (Mode != SaverMode::Config) {
        InstallWindowMessages();
    }
    if (Mode != SaverMode::Config && Mode != SaverMode::ChangePassword)
        StartAllowed = Services.Device.InitD3D() == 0;

    if (StartAllowed && Mode != SaverMode::Record && Mode != SaverMode::ChangePassword) {
        // Every run the daemon starts in a window of its own is separate (one per display).
        std::string lock = kWindowClass;
        if (Command.DaemonWindow) lock += "-window-" + std::to_string(ParentWindow);
        if (!Guard.Acquire(lock.c_str())) {
            Log().Write("%s", "Another copy of the saver is running");
            StartAllowed = false;
        }
    }
    if (!StartAllowed) return;

    OnBeforeWindows();
    BuildMonitorList();
    if (Mode == SaverMode::Preview || Mode == SaverMode::FullScreen || Mode == SaverMode::Test) {
        if (!CreateWindows()) Problem("Cannot create Saver Window!");
        Log().Write("Create Saver Window complete");
    }
}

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
                if (!w->CreateFullscreen(kWindowClass, Monitors[i].Display)) continue;
                Monitors[i].Window = w.get();
                Windows.push_back(std::move(w));
            }
            break;
        case SaverMode::Test: {
            auto w = std::make_unique<CWindow>();
            if (w->Create(kWindowClass, 600, 400)) {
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
    ShowSystemCursor(false);
    CursorHidden = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Dispatch

int CSaverShell::Run() {
    if (!StartAllowed) return 0;
    switch (Mode) {
        case SaverMode::Config:
            RunConfig();
            return 0;
        case SaverMode::ChangePassword:
            ShowMessage("The screen locker of this system keeps the password; the saver has none of its own.",
                        Texts.Get(SaverText::OptionsCaption)[0] ? Texts.Get(SaverText::OptionsCaption) : kWindowClass,
                        MessageIcon::Info);
            return 0;
        default:
            break;
    }

    ReadUserSettings(SettingsPath().c_str(), Settings);
    OnBeforeStart();
    if (Command.ShowFPS) Settings.ShowFPS = true;

    CRenderDevice& device = Services.Device;
    device.Video().SetMode(uint32_t(std::max(Settings.Width, 0)), uint32_t(std::max(Settings.Height, 0)),
                   uint32_t(std::max(Settings.BitCount, 0)), uint32_t(std::max(Settings.FSAA, 0)));
    const TVideoSettings& chosen = device.Video().Settings;
    Settings.Width = int(chosen.Width);
    Settings.Height = int(chosen.Height);
    Settings.BitCount = chosen.Format == FMT_A8R8G8B8 || chosen.Format == FMT_X8R8G8B8 ? 32 : 16;
    Settings.FSAA = int(chosen.MultiSampleType);

    int result = Mode == SaverMode::Record ? RunRecording() : RunSaver();
    Shutdown();
    Windows.clear();
    MainWindow = nullptr;
    return result;
}

void CSaverShell::RunConfig() {
    std::string path = SettingsPath();
    ReadUserSettings(path.c_str(), Settings);
    OnBeforeSettingsRead();
    OnBeforeStart();
    Log().Write("Read settings from reg complete.");
    if (path.empty()) {
        printf("Neither XDG_CONFIG_HOME nor HOME is set: the saver keeps no settings of its own.\n");
        return;
    }
    if (!FileExists(path.c_str())) {
        if (WriteUserSettings(path.c_str(), Settings)) {
            OnSettingsWritten();
            Log().Write("Write settings to reg complete.");
        }
    }
    printf("The saver's settings are kept in %s:\n\n%s", path.c_str(), UserSettingsText(Settings).c_str());
}

// ---------------------------------------------------------------------------------------------
// The run

bool CSaverShell::PrepareDevice() {
    CRenderDevice& device = Services.Device;
    bool ownFullScreen = Mode == SaverMode::FullScreen && !Command.DaemonWindow && MainWindow;
    if (Mode == SaverMode::Record) {
        device.Video().Settings.Windowed = 1;
        device.OffscreenWidth = uint32_t(Command.RecordWidth);
        device.OffscreenHeight = uint32_t(Command.RecordHeight);
    } else if (ownFullScreen) {
        device.Video().Settings.Windowed = 0;
        if (Settings.UseDesktopSettings) {
            int w = 0, h = 0;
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
        Problem(Mode == SaverMode::Record ? "Cannot draw off-screen: no OpenGL 3.3 device (EGL with Mesa is needed)"
                                          : "Cannot create the graphics device");
        return false;
    }
    if (Mode == SaverMode::Test && MainWindow) {
        // The device made the window its usual size; the test window keeps its own.
        MainWindow->SetSize(600, 400);
        MainWindow->SetPosition(50, 50);
    }

    Services.Textures.SetUsePackedData(true);
    Services.Textures.Init(device.PresentParams.BackBufferFormat);
    if (Services.PrepareManagers) Services.PrepareManagers();
    if (Services.Sound && Mode != SaverMode::Record) {
        Services.Sound->use_packed_data = true;
        SoundStarted = Services.Sound->Init();
        if (!SoundStarted) Log().Write("%s", "No sound output: the saver runs silently");
    }
    ApplyVolumes();
    // The dialog offers 10..200 %; a file with other values must not wrap the ramp around.
    device.Video().Settings.Brightness = std::clamp(Settings.Gamma, 10, 200);
    device.ApplyBrightness();
    DeviceReady = true;

    Log().Write("Create D3D_Device Complete");
    InitRenderStates();
    Log().Write("Init D3D_Device Complete");
    DrawLoadingScreen();
    return true;
}

void CSaverShell::ApplyVolumes() {
    CSoundManager* sound = Services.Sound;
    if (!sound) return;
    auto clamp = [](int v) { return v < 0 ? 0 : v > 100 ? 100 : v; };
    sound->SetMasterVolume(clamp(Settings.MasterVolume));
    sound->SetMusicVolume(Settings.EnableMusic ? clamp(Settings.MusicVolume) : 0);
    sound->SetEffectsVolume(Settings.EnableSFX ? clamp(Settings.SoundVolume) : 0);
}

void CSaverShell::InitRenderStates() {
    CRenderDevice& d = Services.Device;
    d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    d.SetRenderState(RS_DESTBLEND, BLEND_ONE);
    d.SetTextureStageState(1, TSS_TEXCOORDINDEX, 0);
    float fogStart = 0.0f, fogEnd = 2200.0f;
    uint32_t bits = 0;
    memcpy(&bits, &fogStart, 4);
    d.SetRenderState(RS_FOGSTART, bits);
    memcpy(&bits, &fogEnd, 4);
    d.SetRenderState(RS_FOGEND, bits);
    d.SetRenderState(RS_FOGVERTEXMODE, FOG_NONE);
    d.SetRenderState(RS_FOGTABLEMODE, FOG_LINEAR);
    d.SetRenderState(RS_FOGCOLOR, 0xFFA0A0A0);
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
    d.SetRenderState(RS_ALPHAREF, 48);
    d.SetRenderState(RS_ALPHAFUNC, CMP_GREATEREQUAL);
    for (uint32_t s = 0; s < 3; ++s) {
        d.SetSamplerState(s, SAMP_MINFILTER, TEXF_LINEAR);
        d.SetSamplerState(s, SAMP_MIPFILTER, TEXF_LINEAR);
        d.SetSamplerState(s, SAMP_MAGFILTER, TEXF_LINEAR);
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
    d.SetRenderState(RS_ZENABLE, ZB_FALSE);
    d.SetRenderState(RS_LIGHTING, 0);
}

void CSaverShell::DrawQuad(float x, float y, float w, float h, uint32_t color) {
    if (!Services.Buffers.ScreenQuad(Quad, x, y, w, h, color, 0, 0, 1, 1, 0)) return;
    Services.Buffers.SetStream(0, Quad);
    Services.Device.DrawPrimitive(PT_TRIANGLESTRIP, 0, 2);
}

void CSaverShell::DrawLoadingScreen() {
    CRenderDevice& d = Services.Device;
    if (Quad < 0 && !Services.Buffers.CreateVertexBuffer(Quad, kFormatScreen28, 4))
        Log().Write("%s", "Cannot create the overlay quad");
    for (int i = 0; i < 5; ++i) LoaderTextures[i] = Services.Textures.Load(kLoaderFiles[i], kLoaderFolder);
    Log().Write("Load Loading Texture complete.");
    struct Corner {
        int Texture;
        float X, Y;
    };
    const Corner corners[4] = {{2, 0, 0}, {1, 0, 0.8333333f}, {4, 0.75f, 0}, {3, 0.75f, 0.8333333f}};
    for (int pass = 0; pass < 2; ++pass) {
        d.Clear(CLEAR_ZBUFFER, 0, 1.0f);
        d.BeginScene();
        d.SetRenderState(RS_ZENABLE, ZB_FALSE);
        Services.Textures.Bind(0, LoaderTextures[0].Index);
        DrawQuad(0, 0, 1, 1, 0xFFFFFFFF);
        d.SetRenderState(RS_ALPHABLENDENABLE, 1);
        d.SetRenderState(RS_ALPHAREF, 1);
        d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        d.SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
        for (const Corner& c : corners) {
            Services.Textures.Bind(0, LoaderTextures[c.Texture].Index);
            DrawQuad(c.X, c.Y, 0.25f, 0.1666667f, 0xFFFFFFFF);
        }
        d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        d.SetRenderState(RS_DESTBLEND, BLEND_ONE);
        d.SetRenderState(RS_ALPHABLENDENABLE, 0);
        d.SetRenderState(RS_ZENABLE, ZB_TRUE);
        d.EndScene();
        d.Present();
    }
    Services.Textures.Bind(0, -1);
    Log().Write("Draw Loading Screen complete.");
    Log().Write("Unload Loading Data complete.");
    Log().Write("%s", "");
}

void CSaverShell::LoadGlyphTextures() {
    for (int i = 0; i < kGlyphSlots; ++i) GlyphTextures[i] = Services.Textures.Load(kGlyphFiles[i], kDigitFolder);
    Log().Write("Load Digit textures complete");
}

bool CSaverShell::LoadScene() {
    TScene& scene = Services.Scene;
    scene.Clear();
    scene.Transforms = &Services.Device.Transforms();
    scene.RenderDevice = &Services.Device;
    SceneLoaded = false;
    std::vector<uint8_t> bytes;
    if (!ReadDataFile(kSceneFile, true, bytes)) {
        Problem("Data\\Scene.xml is not in the packed data: the scene stays empty");
        return false;
    }
    TSceneLoadReport report;
    if (scene.LoadSceneText(reinterpret_cast<const char*>(bytes.data()), bytes.size(), &report) != 0) {
        Problem("Data\\Scene.xml cannot be read: the scene stays empty");
        scene.Clear();
        return false;
    }
    for (const std::string& type : report.UnknownTypes)
        Log().Write("Scene: node type %s is not known here; the node is left out", type.c_str());
    HandSoundToNodes();
    SceneLoaded = true;
    return true;
}

void CSaverShell::HandSoundToNodes() {
    CSoundManager* sound = Services.Sound;
    if (!sound) return;
    for (auto& node : Services.Scene.Objects) {
        if (auto* music = dynamic_cast<TNode_Music*>(node.get())) {
            if (music->SoundManager) continue;
            music->SoundManager = sound;
            // Its streams were not opened while it had no manager.
            std::string start = music->StartFile, loop = music->LoopFile;
            music->SetFiles(start.c_str(), loop.c_str());
        } else if (auto* effect = dynamic_cast<TNode_Sound*>(node.get())) {
            if (!effect->SoundManager) effect->SoundManager = sound;
        }
    }
}

int CSaverShell::RunSaver() {
    if (!MainWindow) {
        Problem("No saver window: nothing to draw into");
        return 0;
    }
    if (Mode == SaverMode::Preview) {
        RunPreview();
        return 0;
    }
    if (!PrepareDevice()) return 0;
    LoadGlyphTextures();
    OnMediaReady();
    LoadScene();
    Services.Scene.StartRunning();
    Log().Write("All Data Was Loaded.");

    QuitRequested = false;
    LastFrameMs = float(ClockMilliseconds());
    LastTickMs = ClockMilliseconds();
    while (!QuitRequested) {
        PumpEvents([this](const TWindowEvent& e) { HandleEvent(e); });
        if (FocusLostPending && !FocusRegained) CloseRequest();
        FocusLostPending = FocusRegained = false;
        if (g_SaverSignal) {
            Log().Write("Signal %d: the saver ends", int(g_SaverSignal));
            Shutdown();
        }
        if (QuitRequested) break;
        if (ClockMilliseconds() - LastTickMs >= 1000) {
            LastTickMs += 1000;
            SecondTick();
        }
        FrameStep();
    }
    return 0;
}

void CSaverShell::RunPreview() {
    CRenderDevice& d = Services.Device;
    d.Video().Settings.Windowed = 1;
    if (d.CreateDevice(MainWindow) != 0) {
        Problem("Cannot create the graphics device for the preview");
        return;
    }
    Services.Textures.SetUsePackedData(true);
    Services.Textures.Init(d.PresentParams.BackBufferFormat);
    DeviceReady = true;
    if (Quad < 0) Services.Buffers.CreateVertexBuffer(Quad, kFormatScreen28, 4);
    TSaverTexture picture = Services.Textures.Load(kPreviewPicture, "");
    if (picture.Index < 0) Log().Write("%s", "No preview picture: the preview stays black");
    auto paint = [&] {
        d.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f);
        if (picture.Index >= 0) {
            d.BeginScene();
            d.SetRenderState(RS_ZENABLE, ZB_FALSE);
            d.SetRenderState(RS_LIGHTING, 0);
            Services.Textures.Bind(0, picture.Index);
            DrawQuad(0, 0, 1, 1, 0xFFFFFFFF);
            Services.Textures.Bind(0, -1);
            d.EndScene();
        }
        d.Present();
    };
    QuitRequested = false;
    uint32_t lastPaint = ClockMilliseconds();
    paint();
    while (!QuitRequested) {
        bool repaint = false;
        PumpEvents([&](const TWindowEvent& e) {
            if (e.Type == WindowEventType::Exposed || e.Type == WindowEventType::Resized) repaint = true;
            HandleEvent(e);
        });
        if (FocusLostPending && !FocusRegained) CloseRequest();
        FocusLostPending = FocusRegained = false;
        if (g_SaverSignal) Shutdown();
        if (QuitRequested) break;
        // A still picture needs no frame loop; the window is painted again when asked, and
        // now and then for windows that never say.
        if (repaint || ClockMilliseconds() - lastPaint >= 500) {
            paint();
            lastPaint = ClockMilliseconds();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int CSaverShell::RunRecording() {
    const std::string& folder = Command.RecordFolder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) {
        Problem(("Cannot make the folder " + folder).c_str());
        return 1;
    }
    if (!PrepareDevice()) return 1;
    LoadGlyphTextures();
    OnMediaReady();
    LoadScene();
    Services.Scene.StartRunning();
    Log().Write("All Data Was Loaded.");

    int base = Command.RecordClockSeconds >= 0 ? Command.RecordClockSeconds : LocalClockSeconds();
    uint64_t simulatedMs = 0;
    ClockSource = [&] { return base + int((simulatedMs / 1000) % 86400); };
    uint64_t lastTick = 0;

    const GfxCreateParams& params = Services.Device.PresentParams;
    int width = int(params.Width), height = int(params.Height);
    std::string cameraPath = folder + "/camera.txt";
    FILE* cameras = fopen(cameraPath.c_str(), "w");
    if (cameras) fprintf(cameras, "# frame seconds x y z yaw pitch camera\n");
    TImage image;
    int written = 0;
    for (int frame = 0; frame < Command.RecordFrames && !g_SaverSignal; ++frame) {
        float seconds = float(Command.RecordStepMs) * 0.001f;
        simulatedMs += uint64_t(Command.RecordStepMs);
        if (simulatedMs - lastTick >= 1000) {
            lastTick += 1000 * ((simulatedMs - lastTick) / 1000);
            SecondTick();
        }
        if (!AdvanceFrame(seconds)) break;
        if (!image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, uint32_t(width), uint32_t(height), 1, 1) ||
            !Services.Device.Gfx()->ReadFrontBuffer(0, 0, width, height, image.LevelData(0, 0))) {
            Problem("Cannot read the frame back");
            break;
        }
        char name[64];
        snprintf(name, sizeof name, "/frame_%04d.png", frame);
        if (!SaveImageFile((folder + name).c_str(), image)) {
            Problem(("Cannot write " + folder + name).c_str());
            break;
        }
        ++written;
        if (cameras) {
            const TSceneCamera& c = Services.Scene.SceneCamera;
            const char* camera = "-";
            for (const auto& n : Services.Scene.Controllers)
                if (auto* director = dynamic_cast<TNode_SaverController*>(n.get()))
                    if (director->Current >= 0 && director->Current < int(director->Playlist.size())) {
                        const TPlaylistEntry& e = director->Playlist[size_t(director->Current)];
                        TNode* node = e.Kind == 0 ? static_cast<TNode*>(e.Path) : static_cast<TNode*>(e.Fixed);
                        if (node && node->Name[0]) camera = node->Name;
                    }
            fprintf(cameras, "%d %.3f %.4f %.4f %.4f %.3f %.3f %s\n", frame, double(simulatedMs) / 1000.0,
                    double(c.X), double(c.Y), double(c.Z), double(c.Yaw), double(c.Pitch), camera);
        }
    }
    if (cameras) fclose(cameras);
    ClockSource = LocalClockSeconds;
    if (written < Command.RecordFrames) {
        Problem("The recording stopped early");
        printf("Recorded %d of %d frames (%dx%d) to %s\n", written, Command.RecordFrames, width, height, folder.c_str());
        return 1;
    }
    printf("Recorded %d frames (%dx%d) to %s\n", written, width, height, folder.c_str());
    return 0;
}

bool CSaverShell::FrameStep() {
    if (!Services.Device.Gfx()) return false;
    float now = float(ClockMilliseconds());
    float elapsed = now - LastFrameMs;
    if (elapsed < 0) elapsed = 0;
    LastFrameMs = now;
    return AdvanceFrame(elapsed * 0.001f);
}

bool CSaverShell::AdvanceFrame(float seconds) {
    CRenderDevice& d = Services.Device;
    if (!d.Gfx()) return false;
    if (d.TestCooperativeLevel() != 0) return true;
    Services.Textures.Update(seconds);
    Services.Scene.Update(seconds);
    if (Services.Sound) Services.Sound->Update();
    ApplyCamera(seconds);
    RenderFrame();
    ++FramesThisSecond;
    return true;
}

void CSaverShell::SecondTick() {
    ShownFPS = FramesThisSecond;
    FramesThisSecond = 0;
}

void CSaverShell::ApplyCamera(float) {
    Services.Device.Transforms().SetView(SceneCameraView(Services.Scene.SceneCamera));
}

void CSaverShell::RenderFrame() {
    CRenderDevice& d = Services.Device;
    d.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF0000FF, 1.0f);
    d.BeginScene();
    d.SetRenderState(RS_LIGHTING, 0);
    d.SetRenderState(RS_ALPHABLENDENABLE, 0);
    d.SetRenderState(RS_ZENABLE, ZB_TRUE);
    d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    d.SetRenderState(RS_DESTBLEND, BLEND_ONE);
    d.SetRenderState(RS_ALPHAREF, 5);
    Services.Scene.Render();
    DrawOverlay();
    d.EndScene();
    d.Present();
}

void CSaverShell::DrawOverlay() {
    CRenderDevice& d = Services.Device;
    if (!Settings.ShowTime && !Settings.ShowFPS) return;
    d.SetRenderState(RS_ZENABLE, ZB_FALSE);
    d.SetRenderState(RS_ALPHABLENDENABLE, 1);
    Services.Textures.Bind(0, -1);
    d.SetRenderState(RS_ALPHAREF, 1);
    d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    d.SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    uint32_t color = 0xFF000000u | (uint32_t(OverlayColor[0]) << 16) | (uint32_t(OverlayColor[1]) << 8) |
                     uint32_t(OverlayColor[2]);
    auto draw = [&](const TOverlayGlyph* glyphs, int count) {
        for (int i = 0; i < count; ++i) {
            int slot = glyphs[i].Slot;
            Services.Textures.Bind(0, slot >= 0 && slot < kGlyphSlots ? GlyphTextures[slot].Index : -1);
            DrawQuad(glyphs[i].X, glyphs[i].Y, Layout.GlyphWidth, Layout.GlyphHeight, color);
        }
    };
    if (Settings.ShowTime) {
        int t = ClockSource ? ClockSource() : 0;
        TOverlayGlyph glyphs[kMaxClockGlyphs];
        draw(glyphs, ClockGlyphs(t / 3600 % 24, t / 60 % 60, t % 60, Settings.DigClock24H, Layout, glyphs));
    }
    if (Settings.ShowFPS) {
        TOverlayGlyph glyphs[kMaxCounterGlyphs];
        draw(glyphs, CounterGlyphs(ShownFPS, Layout, glyphs));
    }
    Services.Textures.Bind(0, -1);
    d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    d.SetRenderState(RS_DESTBLEND, BLEND_ONE);
    d.SetRenderState(RS_ZENABLE, ZB_TRUE);
    d.SetRenderState(RS_ALPHABLENDENABLE, 0);
}

// ---------------------------------------------------------------------------------------------
// Input and the end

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

void CSaverShell::Shutdown() {
    // Safe to call again: each step undoes only what is still there.
    CRenderDevice& d = Services.Device;
    if (d.Gfx()) {
        d.Video().Settings.Brightness = 100;
        d.ApplyBrightness();
    }
    if (DeviceReady) {
        Services.Scene.Clear();
        if (Services.Scene.Transforms == &d.Transforms()) Services.Scene.Transforms = nullptr;
        if (Services.Scene.RenderDevice == &d) Services.Scene.RenderDevice = nullptr;
        Services.Textures.FreeAll();
        for (TSaverTexture& t : GlyphTextures) t = TSaverTexture();
        for (TSaverTexture& t : LoaderTextures) t = TSaverTexture();
    }
    OnShutdown();
    if (Services.Sound && SoundStarted) Services.Sound->Shutdown();
    SoundStarted = false;
    if (DeviceReady) {
        if (Services.ReleaseManagers) Services.ReleaseManagers();
        Services.Buffers.Release();
        Quad = -1;
        d.Release();
        DeviceReady = false;
    }
    if (CursorHidden) ShowSystemCursor(true);
    CursorHidden = false;
    QuitRequested = true;
    Log().Close();
}

// ---------------------------------------------------------------------------------------------

CSSWrapper::CSSWrapper(const TSaverServices& services) : CSaverShell(services, "Software\\Tavik\\Morvalen", true) {}

CSSWrapper_KOLM::CSSWrapper_KOLM(const TSaverServices& services)
    : CSaverShell(services, "Software\\Orvessa\\Test", false) {}

int RunSaverShell(int variant, const TSaverServices& services, int argc, char** argv) {
    TSaverCommand command = ParseSaverArguments(argc, argv, Env);
    if (command.Help) {
        fputs(SaverUsage(), stdout);
        return 0;
    }
    InstallSaverSignalHandlers();
    std::unique_ptr<CSaverShell> shell;
    if (variant == 3) shell = std::make_unique<CSSWrapper_KOLM>(services);
    else shell = std::make_unique<CSSWrapper>(services);
    shell->CreateSaverWindow(command);
    return shell->Run();
}
