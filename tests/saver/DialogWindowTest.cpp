// Both shells' configuration dialogs in a real window (run under xvfb-run), driven by xdotool:
// OK writes the user's settings; Cancel, Escape and the close button leave them as they were;
// the About dialog opens over the dialog and Escape closes only it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "SaverProcess.h"
#include "SaverScreen.h"
#include "TestFiles.h"

namespace {

constexpr const char* kCaption = "Tavik Screensaver Settings";
constexpr int kUnit = 2;  // window pixels per dialog unit

bool RunCommand(const std::string& command) { return system(command.c_str()) == 0; }

class SaverDialogWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under xvfb-run";
        ASSERT_TRUE(Screen.Ok());
        ASSERT_TRUE(RunCommand("command -v xdotool >/dev/null")) << "xdotool is needed";
        // The dialog's texts and the GUI's skin and font, as an exported saver carries them; no
        // Reg_Path, so each shell keeps its own settings location.
        std::string texts = ReadText(std::string(TAVIK_SOURCE_DIR) + "/Data/cfg/text.txt");
        ASSERT_FALSE(texts.empty());
        Archive = SaverArchive({{"Data\\cfg\\text.txt", texts}, {"Data\\cfg\\settings.txt", "[settings]\nShowFPS=false\n"}},
                               {"GUI"});
    }

    bool Start(SaverProcess& saver, const char* program, const std::string& packed) {
        std::string error;
        if (!AppendPackedPayload(program, Archive, packed.c_str(), kPackedDataId, &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + Dir.Path(), "XDG_CONFIG_HOME=" + Dir.Path("config"),
                                        "TAVIK_NO_DIALOGS=1"};
        return saver.Start(packed, {"/c"}, env, Dir.Path("output.txt"));
    }

    unsigned long WaitForDialog() {
        for (int waited = 0; waited < 30000; waited += 100) {
            // Drawn: the dialog's face covers the black the window opens with.
            unsigned long w = Screen.FindWindow(kCaption);
            const int64_t corner = w ? Screen.Pixel(w, 4, 4) : -1;
            if (corner > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                return w;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return 0;
    }

    // A click at a point in dialog units, spaced beyond the double-click time.
    void Click(unsigned long window, int x, int y) {
        ASSERT_TRUE(RunCommand("xdotool mousemove --window " + std::to_string(window) + " " + std::to_string(x * kUnit) +
                        " " + std::to_string(y * kUnit) + " click 1"));
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    void Key(unsigned long window, const char* key) {
        ASSERT_TRUE(RunCommand("xdotool windowfocus --sync " + std::to_string(window) + " key " + key));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }

    TempDir Dir;
    SaverScreen Screen;
    std::vector<uint8_t> Archive;
};

TEST_F(SaverDialogWindow, OkWritesTheSettingsAndTheOtherWaysOutLeaveThem) {
    const std::string stored = Dir.Path("config/tavik/Tavik/Morvalen.ini");
    {
        SaverProcess saver;
        ASSERT_TRUE(Start(saver, TAVIK_SAVER_PROGRAM, Dir.Path("saver")));
        unsigned long window = WaitForDialog();
        ASSERT_NE(window, 0ul) << ReadText(Dir.Path("output.txt"));
        int w = 0, h = 0;
        ASSERT_TRUE(Screen.Size(window, w, h));
        EXPECT_EQ(w, 350 * kUnit);
        EXPECT_EQ(h, 255 * kUnit);
        ASSERT_TRUE(Screen.Screenshot(window, Dir.Path("dialog.png")));
        Click(window, 256, 114);  // the frame rate's check box
        Click(window, 243, 241);  // OK
        ASSERT_TRUE(saver.Wait(15000)) << "OK did not end the dialog";
        EXPECT_TRUE(saver.ExitedWith(0)) << ReadText(Dir.Path("output.txt"));
        EXPECT_NE(ReadText(stored).find("ShowFPS=true"), std::string::npos) << ReadText(stored);
    }
    const std::string before = ReadText(stored);
    enum Way { kCancel, kEscape, kCloseButton };
    for (Way way : {kCancel, kEscape, kCloseButton}) {
        SCOPED_TRACE(way);
        SaverProcess saver;
        ASSERT_TRUE(Start(saver, TAVIK_SAVER_PROGRAM, Dir.Path("saver")));
        unsigned long window = WaitForDialog();
        ASSERT_NE(window, 0ul) << ReadText(Dir.Path("output.txt"));
        Click(window, 256, 114);  // the frame rate off again, then left unsaved
        Click(window, 12, 130);   // the gamma trackbar to its lowest
        if (way == kCancel) Click(window, 307, 241);
        if (way == kEscape) Key(window, "Escape");
        if (way == kCloseButton) Screen.RequestClose(window);
        ASSERT_TRUE(saver.Wait(15000)) << "the dialog did not end";
        EXPECT_TRUE(saver.ExitedWith(0)) << ReadText(Dir.Path("output.txt"));
        EXPECT_EQ(ReadText(stored), before);
    }
}

TEST_F(SaverDialogWindow, TheSecondShellsDialogOpensItsAboutAndKeepsItsOwnSettings) {
    SaverProcess saver;
    ASSERT_TRUE(Start(saver, TAVIK_SAVER_KOLM_PROGRAM, Dir.Path("saver-kolm")));
    unsigned long window = WaitForDialog();
    ASSERT_NE(window, 0ul) << ReadText(Dir.Path("output.txt"));
    int w = 0, h = 0;
    ASSERT_TRUE(Screen.Size(window, w, h));
    EXPECT_EQ(w, 384 * kUnit);
    EXPECT_EQ(h, 201 * kUnit);
    // About: the pixels under its middle change; Escape closes it and leaves the dialog open.
    const int64_t under = Screen.Pixel(window, w / 2, h / 2);
    Click(window, 122, 178);
    ASSERT_TRUE(Screen.Screenshot(window, Dir.Path("about.png")));
    EXPECT_NE(Screen.Pixel(window, w / 2, h / 2 - 20), under);
    Key(window, "Escape");
    EXPECT_FALSE(saver.Wait(1000)) << "Escape over the About dialog ended the configuration";
    Click(window, 289, 186);  // OK
    ASSERT_TRUE(saver.Wait(15000)) << "OK did not end the dialog";
    EXPECT_TRUE(saver.ExitedWith(0)) << ReadText(Dir.Path("output.txt"));
    const std::string stored = ReadText(Dir.Path("config/tavik/Orvessa/Test.ini"));
    // Gamma and multisampling, which this dialog does not show, are written unchanged.
    EXPECT_NE(stored.find("GmCntrl=100"), std::string::npos) << stored;
    EXPECT_NE(stored.find("FSAA=0"), std::string::npos) << stored;
}

}  // namespace
