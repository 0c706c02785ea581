// The packed saver on a real X server (run under xvfb-run): the test window, which only Space
// ends; a window of the screensaver daemon, where input is ignored and a signal ends the run;
// the full-screen saver, which any key ends; and the second copy that does not start.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "SaverProcess.h"
#include "SaverScreen.h"
#include "TestFiles.h"

namespace {

// The scene's clear colour as Screen.Pixel reports it. Results are held as int64_t because the
// checks below do not count a negative value as a colour.
constexpr int64_t kBlue = 0x0000FF;

// Holds a camera and a controller but no object that would cover the background, so the sampled
// points can be expected to turn kBlue once a frame is drawn.
const char* kScene = R"(<Scene><SceneObjects>
  <Node><Name val="Cam"/><TreePath val=""/><Type val="StaticCamera"/>
    <Properties><x val="0"/><y val="5"/><z val="-10"/><time val="3"/></Properties></Node>
</SceneObjects><SceneControllers>
  <Node><Name val="Director"/><TreePath val=""/><Type val="SaverController"/><Properties/></Node>
</SceneControllers></Scene>)";

// Checks first and sleeps after, and checks once more when the limit is reached: 30000 ms gives up
// to 601 calls of done, and 0 ms still gives one. Only the sleeps are counted, so a slow done
// makes the real wait longer. Since done runs many times, it must be harmless to repeat.
bool PollUntil(const std::function<bool()>& done, int milliseconds) {
    for (int waited = 0; waited <= milliseconds; waited += 50) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Blocks until the command has finished. True only for exit status 0, so a missing tool or a
// failed xdotool call also stops the test at its ASSERT.
bool Shell(const std::string& command) { return system(command.c_str()) == 0; }

// Googletest builds a new fixture for each test, so each one has its own directory and its own
// packed program. The SaverProcess objects are locals of the test bodies and are therefore
// destroyed before Dir and Program.
class SaverWindows : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can rely on a display,
    // xdotool and a packed program.
    void SetUp() override {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under xvfb-run";
        ASSERT_TRUE(Screen.Ok());
        ASSERT_TRUE(Shell("command -v xdotool >/dev/null")) << "xdotool is needed";
        Program = Dir.Path("tavik-saver");
        // ExitOnMouseMove is switched on, so the tests of windows that ignore input run with the
        // setting that would otherwise speak against them.
        ASSERT_TRUE(PackSaver(SaverArchive({{"Data\\Scene.xml", kScene},
                                            {"Data\\cfg\\settings.txt", "[settings]\nExitOnMouseMove=true\n"
                                                                        "DigClock_24H=true\n"}},
                                           {"Digits", "Notification", "Bitmap"}),
                              Program));
    }

    // The output name is relative to Dir. env is taken by value, so the shared variables are added
    // after the caller's own without changing the caller's list. Two savers started in one test
    // get the same runtime and configuration directories; ALSOFT_DRIVERS=null selects OpenAL
    // Soft's silent output, so no sound device is needed.
    bool Start(SaverProcess& saver, const std::vector<std::string>& args, const std::string& output,
               std::vector<std::string> env = {}) {
        env.push_back("XDG_RUNTIME_DIR=" + Dir.Path());
        env.push_back("XDG_CONFIG_HOME=" + Dir.Path("config"));
        env.push_back("ALSOFT_DRIVERS=null");
        env.push_back("TAVIK_NO_DIALOGS=1");
        return saver.Start(Program, args, env, Dir.Path(output));
    }

    // The saver's window once it shows the scene's clear colour.
    unsigned long WaitForSaverWindow(int x, int y) {
        unsigned long window = 0;
        PollUntil(
            [&] {
                // Looked up again in each round, since the window may not exist yet. The && keeps
                // Pixel from being asked about window 0.
                window = Screen.FindWindow("Tavik Morvalen");
                return window && Screen.Pixel(window, x, y) == kBlue;
            },
            30000);
        // The result of PollUntil is dropped, so the condition is tested again: a window that was
        // found but never turned blue gives 0, just like no window at all.
        return window && Screen.Pixel(window, x, y) == kBlue ? window : 0;
    }

    TempDir Dir;
    SaverScreen Screen;
    std::string Program;
};

TEST_F(SaverWindows, TestWindowIgnoresOtherInputAndEndsWithSpace) {
    SaverProcess saver;
    ASSERT_TRUE(Start(saver, {"/t", "--log", Dir.Path("saver.log")}, "test.txt"));
    unsigned long window = WaitForSaverWindow(300, 200);
    ASSERT_NE(window, 0ul) << ReadText(Dir.Path("test.txt"));
    int w = 0, h = 0;
    ASSERT_TRUE(Screen.Size(window, w, h));
    EXPECT_EQ(w, 600);
    EXPECT_EQ(h, 400);
    ASSERT_TRUE(Screen.Screenshot(window, Dir.Path("test-window.png")));
    // A rough check that a picture was written at all; its content is not compared.
    EXPECT_TRUE(std::filesystem::file_size(Dir.Path("test-window.png")) > 100);
    // The 24-hour clock is drawn at its place in the bottom right.
    bool clock = false;
    // Walks along one row until a pixel differs from the background, because a single fixed point
    // could fall into a gap between strokes. At 600 x 400 this is x from 420 to 593 on row 376.
    for (int x = int(0.7 * w); x < int(0.99 * w) && !clock; ++x) {
        int64_t p = Screen.Pixel(window, x, int(0.94 * h));
        clock = p >= 0 && p != kBlue;
    }
    EXPECT_TRUE(clock);

    // A second copy does not start: no window, it ends at once and says why.
    SaverProcess second;
    // Started while the first copy is still running, which is the condition under test; it must
    // come before the keys that end the first one.
    ASSERT_TRUE(Start(second, {"/s"}, "second.txt"));
    EXPECT_TRUE(second.Wait(10000));
    EXPECT_TRUE(second.ExitedWith(1));
    EXPECT_NE(ReadText(Dir.Path("second.txt")).find("already running"), std::string::npos)
        << ReadText(Dir.Path("second.txt"));
    // Still finding the first window's id shows that the first copy was not disturbed.
    EXPECT_EQ(Screen.FindWindow("Tavik Morvalen"), window);

    std::string id = std::to_string(window);
    // Without a window argument, xdotool key types into the focused window. If the focus were
    // elsewhere, the check that the keys are ignored would pass without testing anything.
    ASSERT_TRUE(Shell("xdotool windowfocus --sync " + id));
    ASSERT_TRUE(Shell("xdotool key a key Escape"));
    ASSERT_TRUE(Shell("xdotool mousemove --window " + id + " 100 100 click 1"));
    // Wait returning false means that the process was still running after 1.5 seconds. This has to
    // be checked before Space is sent.
    EXPECT_FALSE(saver.Wait(1500)) << "a key other than Space or a click ended the test window";
    ASSERT_TRUE(Shell("xdotool key space"));
    EXPECT_TRUE(saver.Wait(15000)) << "Space did not end the test window";
    EXPECT_TRUE(saver.ExitedWith(0));
    // Read only after the process has ended, so that the closing line can be in the file.
    std::string log = ReadText(Dir.Path("saver.log"));
    EXPECT_NE(log.find("All Data Was Loaded."), std::string::npos) << log;
    EXPECT_NE(log.find("Log finished"), std::string::npos) << log;
}

TEST_F(SaverWindows, DaemonWindowIgnoresInputAndEndsWithASignal) {
    unsigned long daemon = Screen.CreateWindow(320, 240);
    ASSERT_NE(daemon, 0ul);
    // The id is passed in hexadecimal here, while the preview test passes a decimal one. Even a
    // 64-bit id needs only 19 characters with prefix and terminator.
    char hex[32];
    snprintf(hex, sizeof hex, "0x%lx", daemon);
    SaverProcess saver;
    ASSERT_TRUE(Start(saver, {"-window-id", hex, "--log", Dir.Path("hack.log")}, "hack.txt"));
    // Samples the middle of the 320 x 240 window. Input is sent only after this, when the saver is
    // known to be drawing there.
    ASSERT_TRUE(PollUntil([&] { return Screen.Pixel(daemon, 160, 120) == kBlue; }, 30000))
        << ReadText(Dir.Path("hack.txt"));
    ASSERT_TRUE(Screen.Screenshot(daemon, Dir.Path("daemon-window.png")));

    ASSERT_TRUE(Shell("xdotool windowfocus --sync " + std::to_string(daemon)));
    ASSERT_TRUE(Shell("xdotool key space mousemove --window " + std::to_string(daemon) + " 10 10 click 1"));
    EXPECT_FALSE(saver.Wait(1500)) << "input ended the saver in the daemon's window";
    // SIGTERM is number 15 on Linux, which is the "Signal 15" looked for in the log.
    saver.Signal(SIGTERM);
    EXPECT_TRUE(saver.Wait(15000)) << "SIGTERM did not end the saver";
    EXPECT_TRUE(saver.ExitedWith(0));
    std::string log = ReadText(Dir.Path("hack.log"));
    EXPECT_NE(log.find("Signal 15"), std::string::npos) << log;
    EXPECT_NE(log.find("Log finished"), std::string::npos) << log;
    // The daemon's window is still there after the saver let go of it.
    int w = 0, h = 0;
    EXPECT_TRUE(Screen.Size(daemon, w, h));
    Screen.DestroyWindow(daemon);
}

// With -root the picture must appear in the window named by XSCREENSAVER_WINDOW, here a decimal
// id, so the pixel is read from that window and not from the real root.
TEST_F(SaverWindows, RootWithTheDaemonsVariableEndsWithInterrupt) {
    unsigned long daemon = Screen.CreateWindow(200, 150);
    SaverProcess saver;
    ASSERT_TRUE(Start(saver, {"-root"}, "root.txt", {"XSCREENSAVER_WINDOW=" + std::to_string(daemon)}));
    ASSERT_TRUE(PollUntil([&] { return Screen.Pixel(daemon, 100, 75) == kBlue; }, 30000))
        << ReadText(Dir.Path("root.txt"));
    saver.Signal(SIGINT);
    EXPECT_TRUE(saver.Wait(15000));
    EXPECT_TRUE(saver.ExitedWith(0));
    Screen.DestroyWindow(daemon);
}

TEST_F(SaverWindows, PreviewShowsThePictureInTheGivenWindow) {
    unsigned long parent = Screen.CreateWindow(152, 112);
    SaverProcess saver;
    ASSERT_TRUE(Start(saver, {"/p", std::to_string(parent)}, "preview.txt"));
    // The packed preview picture: a night sky, neither black nor the scene's blue.
    ASSERT_TRUE(PollUntil(
        [&] {
            int64_t p = Screen.Pixel(parent, 76, 10);
            // Above zero rules out both black and a negative result, so an undrawn window does not
            // pass.
            return p > 0 && p != kBlue;
        },
        30000))
        << ReadText(Dir.Path("preview.txt"));
    ASSERT_TRUE(Screen.Screenshot(parent, Dir.Path("preview.png")));
    saver.Signal(SIGTERM);
    EXPECT_TRUE(saver.Wait(15000));
    EXPECT_TRUE(saver.ExitedWith(0));
    Screen.DestroyWindow(parent);
}

TEST_F(SaverWindows, FullScreenCoversTheDisplayAndAnyKeyEndsIt) {
    SaverProcess saver;
    ASSERT_TRUE(Start(saver, {"/s"}, "full.txt"));
    // The sampled point has to lie on the display, so the screen must be larger than 512 x 384.
    unsigned long window = WaitForSaverWindow(512, 384);
    ASSERT_NE(window, 0ul) << ReadText(Dir.Path("full.txt"));
    int w = 0, h = 0, rw = 0, rh = 0;
    ASSERT_TRUE(Screen.Size(window, w, h));
    ASSERT_TRUE(Screen.Size(Screen.Root(), rw, rh));
    // Compared with the root window and not with fixed numbers, so the test does not depend on one
    // screen size.
    EXPECT_EQ(w, rw);
    EXPECT_EQ(h, rh);
    ASSERT_TRUE(Screen.Screenshot(Screen.Root(), Dir.Path("full-screen.png")));
    ASSERT_TRUE(Shell("xdotool windowfocus --sync " + std::to_string(window)));
    // The same key that the test window has to ignore.
    ASSERT_TRUE(Shell("xdotool key a"));
    EXPECT_TRUE(saver.Wait(15000)) << "a key did not end the full-screen saver";
    EXPECT_TRUE(saver.ExitedWith(0));
}

TEST_F(SaverWindows, AWindowIdThatDoesNotExistIsAFailureWithItsName) {
    SaverProcess saver;
    ASSERT_TRUE(Start(saver, {"-window-id", "0x123456"}, "missing.txt"));
    EXPECT_TRUE(saver.Wait(10000));
    EXPECT_TRUE(saver.ExitedWith(1));
    const std::string out = ReadText(Dir.Path("missing.txt"));
    EXPECT_NE(out.find("window 0x123456 does not exist"), std::string::npos) << out;
    // "X Error" begins the message of Xlib's default error handler. Its absence shows that the
    // saver reported the bad id itself.
    EXPECT_EQ(out.find("X Error"), std::string::npos) << out;
}

TEST_F(SaverWindows, TheHostWindowDestroyedEndsTheRunQuietly) {
    unsigned long host = Screen.CreateWindow(320, 240);
    ASSERT_NE(host, 0ul);
    char hex[32];
    snprintf(hex, sizeof hex, "0x%lx", host);
    SaverProcess saver;
    ASSERT_TRUE(Start(saver, {"-window-id", hex}, "host.txt"));
    ASSERT_TRUE(PollUntil([&] { return Screen.Pixel(host, 160, 120) == kBlue; }, 30000)) << ReadText(Dir.Path("host.txt"));
    // The window goes away during the run, so there is no second DestroyWindow at the end of this
    // test.
    Screen.DestroyWindow(host);
    EXPECT_TRUE(saver.Wait(15000)) << "the saver went on without its window";
    // Xlib's default error handler would exit with 1, so a status of 0 also shows that the loss of
    // the window was handled.
    EXPECT_TRUE(saver.ExitedWith(0)) << ReadText(Dir.Path("host.txt"));
    EXPECT_EQ(ReadText(Dir.Path("host.txt")).find("X Error"), std::string::npos) << ReadText(Dir.Path("host.txt"));
}

}  // namespace
