// The saver shell on the recording graphics back end: which input ends which mode, what a frame
// draws over the scene (clock and counter glyphs with their textures), the camera the director
// hands over, scenes that are missing or broken, and the single-instance lock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "../sound/LogCapture.h"
#include "TestFiles.h"
#include "app/TypeTable.h"
#include "image/ImageFile.h"
#include "packed/PackedData.h"
#include "packed/TRarWriter.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/window/Displays.h"
#include "platform/window/Events.h"
#include "platform/window/KeyCodes.h"
#include "render/BufferManager.h"
#include "render/CTextureManager.h"
#include "render/RenderDevice.h"
#include "saver/CSaverShell.h"
#include "saver/CSingleInstance.h"
#include "scene/SceneCamera.h"
#include "scene/TScene.h"
#include "scene/TTypeRegistry.h"

namespace {

// The bytes are PNG, yet the tests pack them under .JPG names. The glyphs still load, so the
// content and not the extension decides the format.
std::string TinyPicture() {
    TImage image;
    image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, 4, 4, 1, 1);
    std::vector<uint8_t> png;
    EncodeImage(image, ImageFileType::Png, png);
    return std::string(png.begin(), png.end());
}

// Keeps an environment variable for one test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : Name(name) {
        // The old value is copied at once, because the pointer from getenv may be invalid after
        // setenv. A null Old records that the variable was unset, which differs from being empty.
        const char* old = getenv(name);
        if (old) Old = std::make_unique<std::string>(old);
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // A variable that was unset before is removed again, not left behind as an empty string.
        if (Old) setenv(Name.c_str(), Old->c_str(), 1);
        else unsetenv(Name.c_str());
    }

private:
    std::string Name;
    std::unique_ptr<std::string> Old;
};

// A shell over its own engine objects and a recording device, with a packed data image.
class SaverShell : public ::testing::Test {
protected:
    // Members are built in the order of their declaration, and each takes a reference to an
    // earlier one: the backend, then the device, then the managers, with Types ahead of Scene.
    // Reordering the declarations would pass references to objects that are not built yet.
    SaverShell() : Device(Backend), Buffers(Device), Manager(Device), Textures(Manager), Scene(Types) {
        RegisterAllTypes(Types);
        Shell = std::make_unique<CSSWrapper>(TSaverServices{Scene, Device, Buffers, Textures, nullptr, nullptr, nullptr, {}});
    }
    // The instance lock and the stored settings both go to the temporary folder. A saver already
    // running for the same user, or that user's own settings, would otherwise change the results.
    void SetUp() override {
        Runtime = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", Dir.Path());
        Config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", Dir.Path("config"));
    }
    // The shell has to go first, while the device, the scene and the managers it refers to still
    // exist. The data image, display source and log switch are shared by the tests and so return
    // to a neutral state.
    void TearDown() override {
        Shell.reset();
        SetPackedDataFile(kPackedDataId, nullptr);
        SetDisplaySource({});
        Log().Enabled = 1;
    }

    // A second call replaces the whole image, so members from the first call are gone.
    void Pack(const std::map<std::string, std::string>& members) {
        TRarWriter writer;
        for (const auto& [name, content] : members) ASSERT_TRUE(writer.AddFile(name.c_str(), content.data(), content.size()));
        SetPackedDataImage(kPackedDataId, writer.Finish());
    }

    // Start-up in the recording mode and the device prepared, as a run does before its frames.
    void Prepare() {
        // Recording mode takes its frame size from the command, so no size has to come from a
        // display.
        TSaverCommand cmd;
        cmd.Mode = SaverMode::Record;
        cmd.RecordWidth = 64;
        cmd.RecordHeight = 48;
        Shell->CreateSaverWindow(cmd);
        ASSERT_TRUE(Shell->StartAllowed);
        ASSERT_TRUE(Shell->PrepareDevice());
        // Runs after PrepareDevice because textures need a device to live on. A glyph missing from
        // the data is no error here; its index stays -1.
        Shell->LoadGlyphTextures();
        Recorder = Backend.LastDevice;
        ASSERT_NE(Recorder, nullptr);
        // The shell keeps the log off unless asked; the tests read it.
        Log().Enabled = 1;
    }

    // Draws of one frame.
    size_t FrameDraws() {
        // Earlier records are dropped first, so the count covers this one frame.
        Recorder->ClearRecords();
        EXPECT_TRUE(Shell->AdvanceFrame(0.02f));
        return Recorder->Count(GfxCall::Draw);
    }

    TempDir Dir;
    std::unique_ptr<ScopedEnv> Runtime, Config;
    CRecordingBackend Backend;
    CRenderDevice Device;
    CBufferManager Buffers;
    CTextureManager Manager;
    CSaverTextures Textures;
    TTypeRegistry Types;
    TScene Scene;
    std::unique_ptr<CSaverShell> Shell;
    // Not owned by the fixture. It is null until Prepare has run, so FrameDraws may be called only
    // after that.
    CRecordingDevice* Recorder = nullptr;
};

TEST_F(SaverShell, FramePacingFromTheCommandLineElseTheSettings) {
    EXPECT_EQ(Shell->Settings.MaxFPS, 30);
    // One second is 1000000 microseconds, and 1000000 / 30 in whole numbers is 33333.
    EXPECT_EQ(Shell->FrameMicroseconds(), 33333u);
    Shell->Settings.MaxFPS = 0;
    // A limit of 0 means no waiting between frames, not a division by zero.
    EXPECT_EQ(Shell->FrameMicroseconds(), 0u);
    Shell->Command.FrameMicroseconds = 40000;
    EXPECT_EQ(Shell->FrameMicroseconds(), 40000u);
    Shell->Settings.MaxFPS = 25;
    Shell->Command.FrameMicroseconds = 0;
    // A 0 from the command line also wins: the setting of 25 would have given 40000. An explicit 0
    // must therefore stay distinguishable from no option at all.
    EXPECT_EQ(Shell->FrameMicroseconds(), 0u);
}

TEST_F(SaverShell, ABadPacingValueEndsWithStatusTwo) {
    // The closing null follows the usual argv layout and is not part of the count of 4 passed
    // below.
    const char* argv[] = {"tavik-saver", "/t", "--max-fps", "many", nullptr};
    EXPECT_EQ(RunSaverShell(2, TSaverServices{Scene, Device, Buffers, Textures, nullptr, nullptr, nullptr, {}}, 4,
                            const_cast<char**>(argv)),
              2);
    // Nothing was started.
    EXPECT_EQ(Backend.LastDevice, nullptr);
}

// The defaults of key 0 and button -1 mean none, because button 0 is the left one.
TWindowEvent Event(WindowEventType type, int key = 0, int button = -1) {
    TWindowEvent e;
    e.Type = type;
    e.Key = key;
    e.Button = button;
    return e;
}

TEST_F(SaverShell, InputThatEndsEachMode) {
    struct Case {
        const char* Name;
        TWindowEvent Event;
        // The expected outcome in each mode. The test mode is the strict one: among keys it ends
        // on space alone, and mouse buttons do not end it.
        bool EndsPreview, EndsFullScreen, EndsTest;
    };
    const Case cases[] = {
        {"space", Event(WindowEventType::KeyDown, DIK_SPACE), true, true, true},
        {"other key", Event(WindowEventType::KeyDown, DIK_A), true, true, false},
        {"escape", Event(WindowEventType::KeyDown, DIK_ESCAPE), true, true, false},
        {"alt", Event(WindowEventType::KeyDown, DIK_LMENU), false, false, false},
        {"key up", Event(WindowEventType::KeyUp, DIK_SPACE), false, false, false},
        {"left button", Event(WindowEventType::MouseDown, 0, 0), true, true, false},
        {"middle button", Event(WindowEventType::MouseDown, 0, 2), true, true, false},
        {"side button", Event(WindowEventType::MouseDown, 0, 3), false, false, false},
        {"wheel", Event(WindowEventType::MouseWheel), false, false, false},
        {"close", Event(WindowEventType::Close), true, true, true},
        {"quit", Event(WindowEventType::Quit), true, true, true},
    };
    for (const Case& c : cases) {
        for (SaverMode mode : {SaverMode::Preview, SaverMode::FullScreen, SaverMode::Test}) {
            bool ends = mode == SaverMode::Preview ? c.EndsPreview : mode == SaverMode::FullScreen ? c.EndsFullScreen : c.EndsTest;
            // A new shell is built for every pair of case and mode, because QuitRequested stays
            // set once an event has ended the run.
            CSSWrapper shell(TSaverServices{Scene, Device, Buffers, Textures, nullptr, nullptr, nullptr, {}});
            shell.Mode = mode;
            shell.HandleEvent(c.Event);
            EXPECT_EQ(shell.QuitRequested, ends) << c.Name << " in " << SaverModeName(mode);
            // In the daemon's window only the window system's own requests end the run.
            CSSWrapper hack(TSaverServices{Scene, Device, Buffers, Textures, nullptr, nullptr, nullptr, {}});
            hack.Mode = mode;
            hack.Command.DaemonWindow = true;
            hack.HandleEvent(c.Event);
            // The daemon owns that window and decides when the saver stops, so keys and buttons
            // that end an ordinary run have to be ignored here.
            bool windowSystem = c.Event.Type == WindowEventType::Close || c.Event.Type == WindowEventType::Quit;
            EXPECT_EQ(hack.QuitRequested, windowSystem) << c.Name << " in the daemon's window";
        }
    }
}

TEST_F(SaverShell, TheSixtySixthMouseMoveEnds) {
    for (SaverMode mode : {SaverMode::FullScreen, SaverMode::Test}) {
        CSSWrapper shell(TSaverServices{Scene, Device, Buffers, Textures, nullptr, nullptr, nullptr, {}});
        shell.Mode = mode;
        // The first 65 moves are tolerated, so a small jolt of the mouse does not end the saver;
        // move 66 does.
        for (int i = 0; i < 65; ++i) shell.HandleEvent(Event(WindowEventType::MouseMove));
        EXPECT_FALSE(shell.QuitRequested);
        shell.HandleEvent(Event(WindowEventType::MouseMove));
        EXPECT_TRUE(shell.QuitRequested) << SaverModeName(mode);
    }
    // Off, or in the preview: never.
    CSSWrapper off(TSaverServices{Scene, Device, Buffers, Textures, nullptr, nullptr, nullptr, {}});
    off.Mode = SaverMode::FullScreen;
    off.Settings.ExitOnMouseMove = false;
    CSSWrapper preview(TSaverServices{Scene, Device, Buffers, Textures, nullptr, nullptr, nullptr, {}});
    preview.Mode = SaverMode::Preview;
    // Far more than 66 moves, so a counter that still ran in either shell would have ended it by
    // now.
    for (int i = 0; i < 500; ++i) {
        off.HandleEvent(Event(WindowEventType::MouseMove));
        preview.HandleEvent(Event(WindowEventType::MouseMove));
    }
    EXPECT_FALSE(off.QuitRequested);
    EXPECT_FALSE(preview.QuitRequested);
    // The setting covers movement alone; a button still ends the run.
    off.HandleEvent(Event(WindowEventType::MouseDown, 0, 1));
    EXPECT_TRUE(off.QuitRequested);
}

TEST_F(SaverShell, FrameDrawsTheOverlayGlyphsWithTheirTextures) {
    std::string picture = TinyPicture();
    // Four glyphs are packed and the rest left out, so one frame can show both textured and
    // untextured draws.
    Pack({{"Data\\Digits\\digit_0.JPG", picture}, {"Data\\Digits\\digit_9.JPG", picture},
          {"Data\\Digits\\digit_ddot.JPG", picture}, {"Data\\Digits\\digit_A.JPG", picture}});
    Prepare();
    EXPECT_GE(Shell->GlyphTextures[0].Index, 0);
    // The missing picture leaves the index at -1 while the entry keeps its file name.
    EXPECT_EQ(Shell->GlyphTextures[1].Index, -1);
    EXPECT_STREQ(Shell->GlyphTextures[1].Name, "digit_1.JPG");

    Shell->Settings.ShowTime = false;
    Shell->Settings.ShowFPS = false;
    // Establishes that the scene adds no draws, so the counts below are glyphs alone.
    EXPECT_EQ(FrameDraws(), 0u);  // the empty scene draws nothing, and no overlay

    Shell->Settings.ShowTime = true;
    Shell->Settings.DigClock24H = true;
    // A fixed time in seconds since midnight: 9 * 3600 + 30 * 60 = 34200, which is 9:30:00.
    Shell->ClockSource = [] { return 9 * 3600 + 30 * 60; };
    // The text 09:30:00 has six digits and two colons, one draw for each.
    EXPECT_EQ(FrameDraws(), 8u);

    // 9:30:00AM: the empty tens position is not drawn; the textures follow the glyphs.
    Shell->Settings.DigClock24H = false;
    // The text 9:30:00AM has five digits, two colons and two letters, which makes nine draws.
    EXPECT_EQ(FrameDraws(), 9u);
    std::vector<uint32_t> bound;
    // Reads the texture bound in the first slot at the time of each draw; 0 means that none was
    // bound.
    for (const GfxRecord* r : Recorder->Find(GfxCall::Draw)) bound.push_back(r->State->Textures[0]);
    // ASSERT and not EXPECT, because the fixed indices below would run past a shorter list.
    ASSERT_EQ(bound.size(), 9u);
    EXPECT_NE(bound[0], 0u);       // 9
    EXPECT_NE(bound[1], 0u);       // :
    EXPECT_EQ(bound[2], 0u);       // 3: not in the data, drawn untextured
    EXPECT_EQ(bound[3], bound[6]); // 0 and 0
    EXPECT_NE(bound[7], 0u);       // A
    EXPECT_EQ(bound[8], 0u);       // M
    // Blending is on and depth testing off, so the glyphs lie over the scene however near its
    // objects are.
    EXPECT_EQ(Recorder->Find(GfxCall::Draw)[0]->State->RenderStates[RS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ(Recorder->Find(GfxCall::Draw)[0]->State->RenderStates[RS_ZENABLE], 0u);

    Shell->Settings.ShowFPS = true;
    // The frame drawn next raises 59 to 60, and SecondTick moves that count into ShownFPS and
    // starts again from 0.
    Shell->FramesThisSecond = 59;
    Shell->AdvanceFrame(0.02f);
    Shell->SecondTick();
    EXPECT_EQ(Shell->ShownFPS, 60);
    EXPECT_EQ(Shell->FramesThisSecond, 0);
    // The nine clock glyphs and the two digits of 60. The shown number holds until the next tick,
    // although a new count has begun.
    EXPECT_EQ(FrameDraws(), 11u);
}

TEST_F(SaverShell, TheDirectorsCameraBecomesTheView) {
    Pack({{"Data\\Scene.xml",
           "<Scene><SceneObjects>"
           "<Node><Name val=\"Cam\"/><Type val=\"StaticCamera\"/>"
           "<Properties><x val=\"3\"/><y val=\"4\"/><z val=\"-12\"/><time val=\"5\"/><FOV val=\"60\"/>"
           "</Properties></Node>"
           "</SceneObjects><SceneControllers>"
           "<Node><Name val=\"Director\"/><Type val=\"SaverController\"/><Properties/></Node>"
           "</SceneControllers></Scene>"}});
    Prepare();
    // The later steps need the loaded scene. The camera takes effect after StartRunning and one
    // frame, when the director has had its turn.
    ASSERT_TRUE(Shell->LoadScene());
    Scene.StartRunning();
    Shell->AdvanceFrame(0.02f);
    const TSceneCamera& c = Scene.SceneCamera;
    EXPECT_FLOAT_EQ(c.X, 3);
    EXPECT_FLOAT_EQ(c.Z, -12);
    Matrix view = SceneCameraView(c);
    // Compares the device's whole view matrix with one built from the scene camera, so a camera
    // that was copied but not handed to the device would fail here.
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(Device.Transforms().GetView().Data()[i], view.Data()[i]) << i;
    // The director set its camera's projection on the device.
    EXPECT_FLOAT_EQ(Device.Transforms().GetProjection()._11, CameraProjection(60)._11);
}

TEST_F(SaverShell, MissingOrBrokenScenesLeaveAnEmptySceneThatStillDraws) {
    Pack({{"Data\\cfg\\settings.txt", "[settings]\n"}});
    Prepare();
    // Created after Prepare, which switches the log back on; the messages checked below depend on
    // that.
    LogCapture log;
    EXPECT_FALSE(Shell->LoadScene());
    EXPECT_TRUE(log.Has("Data\\Scene.xml is not in the packed data"));
    EXPECT_EQ(Scene.NodeCount(), 0);

    // The text stops inside the first node, with its elements still open, so it is not well-formed
    // XML.
    Pack({{"Data\\Scene.xml", "<Scene><SceneObjects><Node><Name val=\"x\"/><Type val=\"Triger\"/>"}});
    EXPECT_FALSE(Shell->LoadScene());
    EXPECT_TRUE(log.Has("Data\\Scene.xml cannot be read"));
    // The node that was begun before the error must not stay in the scene.
    EXPECT_EQ(Scene.NodeCount(), 0);
    Shell->Settings.ShowTime = true;
    Shell->Settings.DigClock24H = true;
    // The eight glyphs of the 24-hour clock and nothing from the scene, so drawing works after a
    // failed load.
    EXPECT_EQ(FrameDraws(), 8u);
    // The clear colour is drawn whatever the scene.
    auto clears = Recorder->Find(GfxCall::Clear);
    ASSERT_FALSE(clears.empty());
    EXPECT_EQ(clears[0]->B, 0xFF0000FFu);

    // The settings file was present but empty: its fallbacks replaced the built-in values.
    EXPECT_FALSE(Shell->Settings.EnableMusic);
    EXPECT_FALSE(Shell->Defaults.ExitOnMouseMove);
}

TEST_F(SaverShell, ShutdownPutsTheGammaBackAndReleasesEverything) {
    Pack({{"Data\\cfg\\settings.txt", "[settings]\nGammControl=150\n"}, {"Data\\Digits\\digit_0.JPG", TinyPicture()}});
    Prepare();
    // The GammControl value from the packed file has travelled through the settings to the device
    // during preparation.
    EXPECT_EQ(Device.Video().Settings.Brightness, 150);
    ASSERT_GE(Shell->GlyphTextures[0].Index, 0);
    EXPECT_TRUE(Manager.IsLoaded(Shell->GlyphTextures[0].Index));
    Shell->Shutdown();
    EXPECT_TRUE(Shell->QuitRequested);
    EXPECT_EQ(Device.Gfx(), nullptr);
    // The manager keeps its entries and unloads them. Without this check an empty list would let
    // the loop below pass without testing anything.
    ASSERT_GT(Manager.Count(), 0);
    for (int i = 0; i < Manager.Count(); ++i) EXPECT_FALSE(Manager.IsLoaded(i)) << i;
    // A second call finds nothing left to do.
    Shell->Shutdown();
    EXPECT_TRUE(Shell->QuitRequested);
}

TEST_F(SaverShell, ASecondCopyDoesNotStart) {
    TSaverCommand cmd;
    cmd.Mode = SaverMode::Config;
    cmd.Print = true;  // the text, not the dialog's window
    Shell->CreateSaverWindow(cmd);
    EXPECT_TRUE(Shell->StartAllowed);
    // This shell has another type and its own settings path, yet the first one keeps it out, so
    // the lock is common to both.
    CSSWrapper_KOLM second(TSaverServices{Scene, Device, Buffers, Textures, nullptr, nullptr, nullptr, {}});
    second.CreateSaverWindow(cmd);
    EXPECT_FALSE(second.StartAllowed);
    EXPECT_EQ(second.Run(), 1);  // "already running" is a failure

    // The configuration leaves a settings file to edit where the shell keeps its settings.
    testing::internal::CaptureStdout();
    // Running in configuration mode creates the settings file, and the text it prints has to tell
    // the user where that file is.
    EXPECT_EQ(Shell->Run(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    std::string path = Dir.Path("config/tavik/Tavik/Morvalen.ini");
    EXPECT_NE(out.find(path), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(second.SettingsPath(), Dir.Path("config/tavik/Orvessa/Test.ini"));

    // Once the first is gone the next one starts.
    Shell.reset();
    CSSWrapper third(TSaverServices{Scene, Device, Buffers, Textures, nullptr, nullptr, nullptr, {}});
    third.CreateSaverWindow(cmd);
    EXPECT_TRUE(third.StartAllowed);
}

TEST_F(SaverShell, OnlyTheConfigurationWritesTheSettingsFile) {
    TSaverCommand cmd;
    cmd.Mode = SaverMode::Record;
    cmd.RecordFolder = Dir.Path("frames");
    cmd.RecordFrames = 1;
    cmd.RecordWidth = 64;
    cmd.RecordHeight = 48;
    Shell->CreateSaverWindow(cmd);
    ASSERT_TRUE(Shell->StartAllowed);
    Shell->Run();  // the recording device cannot read frames back; the run gets that far
    // Shows that the run really reached its recording stage; otherwise the missing settings file
    // below would prove nothing.
    EXPECT_TRUE(std::filesystem::exists(Dir.Path("frames")));
    // A later packed settings.txt must not be hidden behind this build's defaults.
    EXPECT_FALSE(std::filesystem::exists(Shell->SettingsPath())) << Shell->SettingsPath();
}

TEST(SaverSingleInstance, TheLockIsHeldUntilReleased) {
    TempDir dir;
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.Path());
    CSingleInstance a, b;
    ASSERT_TRUE(a.Acquire("Tavik Morvalen"));
    // The file name is the prefix tavik-, the instance name with its space as an underscore, and
    // the ending .lock.
    EXPECT_EQ(a.Path(), dir.Path("tavik-Tavik_Morvalen.lock"));
    // Both objects live in one process, so the lock must conflict even there. POSIX record locks
    // belong to the process and would let the second one through.
    EXPECT_FALSE(b.Acquire("Tavik Morvalen"));
    // A different name is a different lock, and the failed attempt before it leaves b usable.
    EXPECT_TRUE(b.Acquire("Tavik Morvalen-window-42"));  // another daemon window
    a.Release();
    EXPECT_TRUE(CSingleInstance().Acquire("Tavik Morvalen"));

    // A lock file someone else put there as a link is not followed; the start is allowed.
    LogCapture log;
    // The link's target does not exist, so opening the lock file through the link would create it.
    // Its absence below proves that the link was not followed.
    std::filesystem::create_symlink(dir.Path("elsewhere"), dir.Path("tavik-linked.lock"));
    CSingleInstance c;
    EXPECT_TRUE(c.Acquire("linked"));
    // Acquire returning true means that the start may go ahead, not that the lock is held; Held
    // tells the two apart.
    EXPECT_FALSE(c.Held());
    EXPECT_FALSE(std::filesystem::exists(dir.Path("elsewhere")));
    EXPECT_TRUE(log.Has("a second copy is not kept out"));
}

}  // namespace
