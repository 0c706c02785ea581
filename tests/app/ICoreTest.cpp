// The editors' frame loop on the recording back end with an injected clock: the order of the
// frame's steps, the time each step is given, the mouse, the second tick and the close sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "app/Engine.h"
#include "app/ICore.h"
#include "platform/Clock.h"
#include "platform/gfx/RecordingDevice.h"

namespace {

// Replaces each step of the frame with one that notes its name, so the order in Steps comes from
// the base class loop alone.
class OrderCore : public ICore {
public:
    using ICore::ICore;
    std::vector<std::string> Steps;
    std::vector<float> MoveTimes;
    bool AllowClose = true;
    void SetupRenderStates() override { Steps.push_back("states"); }
    void EditorInput() override { Steps.push_back("select"); }
    void ProcessMouse() override { Steps.push_back("mouse"); }
    void EditorFrame() override { Steps.push_back("editor"); }
    void ProcessKeys() override { Steps.push_back("keys"); }
    void ProcessPanels() override { Steps.push_back("panels"); }
    void RefreshPanels() override { Steps.push_back("refresh"); }
    void EditorDialogs() override { Steps.push_back("dialogs"); }
    void Move(float ms) override {
        Steps.push_back("move");
        MoveTimes.push_back(ms);
    }
    void Render() override {
        Steps.push_back("render");
        // This override stands in for the drawing, so it has to count the frame itself. SecondTick
        // reads this counter.
        FrameCounter += 1;
    }
    void SaveSettings(FILE* f) override {
        Steps.push_back("save-settings");
        // A known text that the close test reads back from the settings file.
        fputs("kept", f);
    }
    void OnDestroy() override { Steps.push_back("destroy"); }
    bool OnCloseRequest() override { return AllowClose; }
};

class CoreRig : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        Dir = std::filesystem::temp_directory_path() / ("tavik_core_" + std::to_string(::getpid()));
        std::filesystem::create_directories(Dir);
        Settings = (Dir / "game.ini").string();
        // The clock reads Now from this fixture, so time moves only when a test changes it.
        // TearDown must remove the source, or it would point at a fixture that is gone.
        SetClockSource([this] { return Now; });
        TCoreOptions o;
        o.Offscreen = true;
        o.Width = 64;
        o.Height = 48;
        o.Sound = false;
        o.LogFile = "";
        o.VideoFile = "";
        // The options hold a bare pointer into Settings. Settings is declared before Core and so
        // outlives it.
        o.SettingsFile = Settings.c_str();
        ASSERT_TRUE(Core.Init(o));
        ASSERT_TRUE(Core.CreateDevice());
        Core.StartScene();
        // Makes the first frame measure from Now. Without it the elapsed time would depend on what
        // start-up left behind.
        Core.LastTime = Now;
        // The tests call Frame directly without Run, so these flags are set by hand.
        Core.Active = Core.LoopStarted = true;
        // Drops the steps noted during start-up, so that the tests see only those of their own
        // frames.
        Core.Steps.clear();
    }
    void TearDown() override {
        SetClockSource({});
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
    void FrameAfter(uint32_t ms) {
        Now += ms;
        Core.Frame();
    }

    uint32_t Now = 1000;
    std::filesystem::path Dir;
    std::string Settings;
    CRecordingBackend Backend;
    // Declared last and so destroyed first, while the back end it refers to still exists.
    OrderCore Core{Engine().Scene, Backend};
};

TEST_F(CoreRig, FrameRunsItsStepsInTheFixedOrder) {
    FrameAfter(16);
    const std::vector<std::string> expected = {"select", "mouse", "editor", "keys", "panels",
                                               "refresh", "dialogs", "move", "render"};
    EXPECT_EQ(Core.Steps, expected);
    EXPECT_EQ(Core.FramesDrawn, 1u);
}

TEST_F(CoreRig, ElapsedTimeFollowsTheClockAndNeverRunsBackwards) {
    // 30 ms, a clock running backwards, the 32-bit clock wrapping, then a plain step again.
    FrameAfter(30);
    // The clock now stands before LastTime. The step must be 0, not a huge unsigned difference.
    Now -= 500;
    Core.Frame();
    Now = 0xFFFFFFF0u;
    Core.LastTime = Now;
    // 0xFFFFFFF0 + 0x20 wraps to 0x10, and the unsigned difference is still 0x20.
    FrameAfter(0x20);  // wraps past zero: 32 ms
    FrameAfter(10);
    ASSERT_EQ(Core.MoveTimes.size(), 4u);
    EXPECT_FLOAT_EQ(Core.MoveTimes[0], 30.0f);
    EXPECT_FLOAT_EQ(Core.MoveTimes[1], 0.0f);
    EXPECT_FLOAT_EQ(Core.MoveTimes[2], 32.0f);
    EXPECT_FLOAT_EQ(Core.MoveTimes[3], 10.0f);
    // 30 + 0 + 32 + 10 = 72, so the backwards step takes nothing off the total.
    EXPECT_EQ(Core.TotalTimeMs, 72u);
}

TEST_F(CoreRig, DeviceResetSkipsTheFrameAndTimeStartsFromTheReset) {
    FrameAfter(10);
    Core.RequestDeviceReset();
    FrameAfter(500);  // the reset frame draws nothing
    EXPECT_EQ(Core.FramesDrawn, 1u);
    FrameAfter(20);
    ASSERT_EQ(Core.MoveTimes.size(), 2u);
    // The 500 ms spent on the reset reach no Move, and the next step counts only its own 20 ms.
    EXPECT_FLOAT_EQ(Core.MoveTimes[1], 20.0f);
    // Steps was cleared in SetUp, so this one entry comes from the reset, which has to set the
    // render states again.
    EXPECT_EQ(std::count(Core.Steps.begin(), Core.Steps.end(), "states"), 1);
}

TEST_F(CoreRig, MouseFollowsMovesUnlessFrozen) {
    TWindowEvent move;
    move.Type = WindowEventType::MouseMove;
    move.X = 32;
    move.Y = 12;
    Core.HandleEvent(move);
    // The position is a fraction of the 64 by 48 window: 32 / 64 = 0.5 and 12 / 48 = 0.25.
    EXPECT_FLOAT_EQ(Core.Mouse.X, 0.5f);
    EXPECT_FLOAT_EQ(Core.Mouse.Y, 0.25f);
    Core.MouseFrozen = true;
    move.X = 0;
    Core.HandleEvent(move);
    EXPECT_FLOAT_EQ(Core.Mouse.X, 0.5f);
    // Freezing holds the pixel position as well as the fraction.
    EXPECT_FLOAT_EQ(Core.Mouse.PixelX, 32.0f);
}

TEST_F(CoreRig, SecondTickCopiesTheFrameCounter) {
    for (int i = 0; i < 3; i++) FrameAfter(10);
    Core.SecondTick();
    // Three frames since the last tick give a rate of 3, and the counter starts again from zero.
    EXPECT_FLOAT_EQ(Core.FramesPerSecond, 3.0f);
    EXPECT_FLOAT_EQ(Core.FrameCounter, 0.0f);
}

TEST_F(CoreRig, CloseSavesTheSettingsBeforeTheApplicationIsTornDownAndCanBeRefused) {
    TWindowEvent close;
    close.Type = WindowEventType::Close;
    // The first close request is refused. The flag is then turned on so that the close at the end
    // of Run goes through.
    Core.AllowClose = false;
    Core.HandleEvent(close);
    Core.Options.MaxFrames = 1;
    Core.AllowClose = true;
    // Run makes the loop; with MaxFrames 1 it draws one frame and closes.
    EXPECT_EQ(Core.Run(), 0);
    auto saved = std::find(Core.Steps.begin(), Core.Steps.end(), "save-settings");
    auto destroyed = std::find(Core.Steps.begin(), Core.Steps.end(), "destroy");
    ASSERT_NE(saved, Core.Steps.end());
    EXPECT_LT(saved, destroyed);
    EXPECT_EQ(Core.FramesDrawn, 1u);
    FILE* f = fopen(Settings.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Eight zeroed bytes leave a terminator after the four that are read.
    char text[8] = {};
    EXPECT_EQ(fread(text, 1, 4, f), 4u);
    fclose(f);
    EXPECT_STREQ(text, "kept");
}

}  // namespace
