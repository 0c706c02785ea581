// The configuration and About dialogs on the GUI toolkit, headless: the controls from the
// settings, the enable rules and the ways out driven by clicks and keys, the lists from a mode
// table, Restore Defaults, and the ranges values from outside are brought into.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>
#include <string>

#include "gui/GUI_CheckBox.h"
#include "gui/GUI_Command.h"
#include "gui/GuiRig.h"
#include "render/CVideoModes.h"
#include "saver/CSaverDialog.h"

namespace {

using Result = CSaverDialog::Result;

// Tests fill Live first, then call Open, which brings its values into range and shows them in the
// controls. Clicks go through the rig's frame and the dialog's Poll, and their effect is read back
// from Live and from the widgets.
class SaverDialog : public guitest::GuiRig {
protected:
    void SetUp() override {
        GuiRig::SetUp();
        // Copies a caption into the text table. The captions that the tests compare or take apart
        // are set here.
        auto set = [&](SaverText id, const char* text) { strcpy(Texts.Text[int(id)], text); };
        set(SaverText::Gamma, "Gamma:");
        set(SaverText::Bits, "Bits");
        set(SaverText::AANone, "None");
        set(SaverText::AASamples, "samples");
        set(SaverText::AboutCredits, "Line one%Line two%%Line four");
        set(SaverText::Ok, "OK");
        // One display: three modes, multisampling none, 2 and 4.
        TAdapterRecord a;
        // The order matters: the list shows the modes in this order, and the tests refer to them
        // by index.
        a.ModeCount = 3;
        a.Modes[0] = {640, 480, FMT_X8R8G8B8, 32};
        a.Modes[1] = {800, 600, FMT_X8R8G8B8, 32};
        a.Modes[2] = {800, 600, FMT_R5G6B5, 16};
        // Slot 1 enables 2 samples and slot 3 enables 4. Slot 2 is left unset, which makes 3 a
        // count this display can't do.
        a.MultiSampleOK[0] = a.MultiSampleOK[1] = a.MultiSampleOK[3] = 1;
        Video.Adapters.push_back(a);
        Video.Settings.Width = 640;
        Video.Settings.Height = 480;
        Video.Settings.Format = FMT_X8R8G8B8;
        // The Restore Defaults test looks for these two values in Live.
        Defaults.MusicVolume = 80;
        Defaults.DigClock24H = true;
    }

    CSaverDialog& Open(const TDialogLayout& layout = FullDialogLayout()) {
        // On a repeated call the new dialog is constructed while the old one still exists. The
        // assignment then destroys the old one, and Open runs after that.
        Dialog = std::make_unique<CSaverDialog>(Gui, layout, Texts, Defaults, Live, &Video);
        Dialog->Open();
        return *Dialog;
    }
    // Gives null for a control that the current layout doesn't have.
    Base_Widget* W(int id) { return Gui.Find(CSaverDialog::Name(id).c_str()); }
    Result Step(float x, float y) {
        // The frame has to come first: it feeds the pointer and buttons to the widgets, and Poll
        // then reports what came of it.
        Frame(x, y);
        return Dialog->Poll(x, y, &Input);
    }
    // A press and a release at (x, y), each followed by the dialog's poll.
    Result ClickAt(float x, float y) {
        Now += 1000;  // apart from the last click: not a double click
        Button(0, true);
        // The press gets a frame of its own because radio buttons act on it, while OK needs the
        // release as well. The caller gets the result of the release.
        Step(x, y);
        Button(0, false);
        return Step(x, y);
    }
    Result ClickWidget(Base_Widget* w) {
        float x, y;
        // A check box is clicked in the middle of its box, since the centre of the whole widget
        // can fall outside that box.
        if (auto* check = dynamic_cast<GUI_CheckBox*>(w)) {
            TGuiRect box = check->BoxRect();
            x = box.x + box.width / 2;
            y = box.y + box.height / 2;
        } else {
            Centre(w, x, y);
        }
        return ClickAt(x, y);
    }
    Result ClickId(int id) { return ClickWidget(W(id)); }
    Result Escape() {
        // Both key events are given before a single step. The pointer is parked in the corner,
        // away from the controls.
        Key(DIK_ESCAPE, true);
        Key(DIK_ESCAPE, false);
        return Step(0.001f, 0.001f);
    }
    // A list's choice as the combo box reports it.
    Result Choose(int id, int index) {
        // Setting the index is followed by the combo event, which tells the dialog about the
        // choice. Poll gets no input device here, so no key can affect the result.
        W(id)->SetSelectedIndex(index);
        Gui.Notify(W(id), GUI_EV_COMBO);
        return Dialog->Poll(0, 0, nullptr);
    }

    TSaverTexts Texts;
    TSaverSettings Defaults;
    TSaverSettings Live;
    CVideoModes Video;
    std::unique_ptr<CSaverDialog> Dialog;
};

TEST_F(SaverDialog, ControlsShowTheLiveSettingsAndTheGammaLabel) {
    Live.Gamma = 150;
    Live.MasterVolume = 40;
    Live.ShowFPS = true;
    Live.ShowTime = true;
    Live.DigClock24H = true;
    // With the desktop's mode switched off, the display-mode list 1011 has to be enabled below.
    Live.UseDesktopSettings = false;
    Open();
    EXPECT_EQ(W(1046)->GetValue(), 150);
    EXPECT_STREQ(W(1106)->GetText(), "Gamma: 150%");
    // The percentage is added after whatever caption the text table supplies, with one blank
    // between them.
    EXPECT_EQ(CSaverDialog::GammaLabel("Gamma Control:", 150), "Gamma Control: 150%");
    EXPECT_EQ(W(1020)->GetValue(), 40);
    EXPECT_EQ(W(1044)->GetValue(), 1);
    EXPECT_EQ(W(1045)->GetValue(), 1);
    EXPECT_EQ(W(1110)->GetValue(), 1);
    EXPECT_EQ(W(1111)->GetValue(), 0);
    EXPECT_EQ(W(1012)->GetValue(), 0);
    EXPECT_TRUE(W(1011)->IsEnabled());
    EXPECT_STREQ(Gui.GetText(CSaverDialog::Name(1).c_str()), "OK");
}

// Each check box flips its setting and the controls that hang on it; a second click undoes it.
TEST_F(SaverDialog, CheckBoxesFlipTheirSettingAndTheControlsThatDependOnIt) {
    struct Case {
        int box;
        // A pointer to the member lets one loop read and check a different setting in each row.
        bool TSaverSettings::*field;
        std::vector<int> dependants;  // enabled exactly while the rule holds
    };
    const Case cases[] = {
        {1012, &TSaverSettings::UseDesktopSettings, {1011}},  // enabled while off
        {1043, &TSaverSettings::ShowTime, {1110, 1111}},
        {1044, &TSaverSettings::ShowFPS, {}},
        {1045, &TSaverSettings::ExitOnMouseMove, {}},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        for (int round = 0; round < 2; round++) {
            // Read again in each round, so the test doesn't depend on the default, and the second
            // click is checked against the first one's result.
            const bool before = Live.*c.field;
            EXPECT_EQ(ClickId(c.box), Result::Open);
            EXPECT_EQ(Live.*c.field, !before);
            EXPECT_EQ(W(c.box)->GetValue(), before ? 0 : 1);
            // The click has just turned the setting to !before. The list behind 1012 works the
            // other way round: if the desktop's mode was on before, it is now off and the list
            // must be enabled.
            for (int d : c.dependants) EXPECT_EQ(W(d)->IsEnabled(), c.box == 1012 ? before : !before) << d;
        }
    }
}

TEST_F(SaverDialog, VolumeStaysUsableWhileMusicOrEffectsAreOn) {
    Open();
    // Music and effects both start switched on, so this click leaves the effects to keep the
    // volume usable.
    ClickId(1021);  // music off, effects on
    EXPECT_FALSE(Live.EnableMusic);
    EXPECT_TRUE(W(1020)->IsEnabled());
    ClickId(1022);  // both off
    EXPECT_FALSE(Live.EnableSFX);
    EXPECT_FALSE(W(1020)->IsEnabled());
    // The control 1120 is disabled together with the trackbar.
    EXPECT_FALSE(W(1120)->IsEnabled());
    // A disabled trackbar takes no clicks.
    const int volume = Live.MasterVolume;
    float x, y;
    Centre(W(1020), x, y);
    // Clicks near the left end, where an enabled trackbar would jump to its minimum. An unchanged
    // volume therefore shows that the click was ignored.
    ClickAt(W(1020)->GetAbsoluteRect().x + 0.001f, y);
    EXPECT_EQ(Live.MasterVolume, volume);
    // Effects alone are enough to bring the volume back; music is still off.
    ClickId(1022);
    EXPECT_TRUE(W(1020)->IsEnabled());
}

TEST_F(SaverDialog, ClockRadioButtonsAreSetByTheirPressNeverCleared) {
    // Starts on the other format, so the first click has something to change.
    Live.DigClock24H = false;
    Open();
    ClickId(1110);
    EXPECT_TRUE(Live.DigClock24H);
    ClickId(1110);  // pressing the marked one keeps it marked
    EXPECT_TRUE(Live.DigClock24H);
    EXPECT_EQ(W(1110)->GetValue(), 1);
    EXPECT_EQ(W(1111)->GetValue(), 0);
    ClickId(1111);
    EXPECT_FALSE(Live.DigClock24H);
    EXPECT_EQ(W(1110)->GetValue(), 0);
    EXPECT_EQ(W(1111)->GetValue(), 1);
}

TEST_F(SaverDialog, WaysOut) {
    {
        // Each block opens a fresh dialog on the same GUI, so a result can't carry over from the
        // one before.
        Open();
        EXPECT_EQ(ClickId(1), Result::Ok);
    }
    {
        Open();
        EXPECT_EQ(ClickId(1125), Result::Cancel);
    }
    {
        Open();
        EXPECT_EQ(Escape(), Result::Cancel);
    }
    {
        Open();
        // Closing from outside counts as Cancel and gives its result at once, without a poll.
        EXPECT_EQ(Dialog->Close(), Result::Cancel);
    }
    {
        // Pressed on OK, released away from it: nothing.
        Open();
        float x, y;
        Centre(W(1), x, y);
        Button(0, true);
        Step(x, y);
        Button(0, false);
        // The press alone must not close the dialog; the release has to happen on the button too.
        EXPECT_EQ(Step(0.5f, 0.5f), Result::Open);
    }
}

TEST_F(SaverDialog, AboutIsModalAndEscapeOrItsButtonClosesOnlyIt) {
    Open();
    EXPECT_EQ(ClickId(1062), Result::Open);
    ASSERT_TRUE(Dialog->AboutOpen());
    EXPECT_TRUE(Gui.IsVisible("IDD_235"));
    // The credits, one line per "%".
    EXPECT_STREQ(Gui.GetText("IDA_1117_0"), "Line one");
    // The doubled "%" must give an empty line of its own. Were it skipped, "Line four" would move
    // up to index 2.
    EXPECT_STREQ(Gui.GetText("IDA_1117_2"), "");
    EXPECT_STREQ(Gui.GetText("IDA_1117_3"), "Line four");
    // The configuration dialog's controls take nothing while it is open.
    const bool fps = Live.ShowFPS;
    // The same click flips the setting at the end of this test, so it is the open About dialog
    // that blocks it here.
    EXPECT_EQ(ClickId(1044), Result::Open);
    EXPECT_EQ(Live.ShowFPS, fps);
    // OK would normally end the dialog, so Open shows that this click was held back as well.
    EXPECT_EQ(ClickId(1), Result::Open);
    // Without the About dialog this key gives Cancel. Here it is used up by closing the About
    // dialog.
    EXPECT_EQ(Escape(), Result::Open);
    EXPECT_FALSE(Dialog->AboutOpen());
    EXPECT_FALSE(Gui.IsVisible("IDD_235"));

    ClickId(1062);
    ASSERT_TRUE(Dialog->AboutOpen());
    // The About dialog's own button has number 1 like the OK button behind it, but a different
    // name prefix keeps them apart.
    EXPECT_EQ(ClickWidget(Gui.Find("IDA_1")), Result::Open);
    EXPECT_FALSE(Dialog->AboutOpen());
    EXPECT_EQ(ClickId(1044), Result::Open);
    EXPECT_EQ(Live.ShowFPS, !fps);
}

TEST_F(SaverDialog, ListsComeFromTheModeTableAndSetTheSettings) {
    // Two modes are 800 x 600, so the bit count of 16 decides that row 2 is marked and not row 1.
    Live.Width = 800;
    Live.Height = 600;
    Live.BitCount = 16;
    Live.FSAA = 4;
    Open();
    ASSERT_EQ(W(1011)->GetItemCount(), 3);
    EXPECT_STREQ(W(1011)->GetItemText(0), "640 x 480 32 Bits");
    EXPECT_STREQ(W(1011)->GetItemText(2), "800 x 600 16 Bits");
    EXPECT_EQ(W(1011)->GetSelectedIndex(), 2);
    ASSERT_EQ(W(1047)->GetItemCount(), 3);
    EXPECT_STREQ(W(1047)->GetItemText(0), "None");
    EXPECT_STREQ(W(1047)->GetItemText(1), "2 samples");
    EXPECT_STREQ(W(1047)->GetItemText(2), "4 samples");
    // The index counts the list's rows, not samples: row 2 stands for 4 samples, because 3 isn't
    // offered.
    EXPECT_EQ(W(1047)->GetSelectedIndex(), 2);

    // The size stays the same and only the depth changes from 16 to 32, so the choice must set the
    // bit count too.
    Choose(1011, 1);
    EXPECT_EQ(Live.Width, 800);
    EXPECT_EQ(Live.BitCount, 32);
    Choose(1011, 0);
    EXPECT_EQ(Live.Width, 640);
    EXPECT_EQ(Live.Height, 480);
    Choose(1047, 1);
    EXPECT_EQ(Live.FSAA, 2);
    Choose(1047, 0);
    // The row "None" is stored as 0 samples.
    EXPECT_EQ(Live.FSAA, 0);
}

TEST_F(SaverDialog, ValuesFromOutsideAreBroughtIntoTheDialogsRanges) {
    struct Case {
        int gamma, volume, fsaa;
        int wantGamma, wantVolume, wantFsaa;
    };
    // The mode table has 0, 2 and 4 samples; 3 is a count it cannot do, 17 and 1 none at all.
    const Case cases[] = {
        {5, 0, 17, 10, 1, 0}, {255, 500, 1, 200, 100, 0}, {-3, -7, 3, 10, 1, 0}, {100, 50, 4, 100, 50, 4},
    };
    // Gamma is held to 10 to 200 and volume to 1 to 100, so 5 becomes 10, 255 becomes 200 and a
    // volume of 0 becomes 1. A sample count that isn't in the table turns into 0 and not into the
    // nearest one: 3 doesn't become 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gamma);
        Live.Gamma = c.gamma;
        Live.MasterVolume = c.volume;
        Live.FSAA = c.fsaa;
        // Reset in each round, so the expected 0 can't depend on a sample count left in the
        // display's settings.
        Video.Settings.MultiSampleType = 0;
        Open();
        // The corrected value is written back to Live itself, not just shown in the control.
        EXPECT_EQ(Live.Gamma, c.wantGamma);
        EXPECT_EQ(Live.MasterVolume, c.wantVolume);
        EXPECT_EQ(Live.FSAA, c.wantFsaa);
        EXPECT_EQ(W(1046)->GetValue(), c.wantGamma);
    }
    // A trackbar dragged to its left end stops at the range's start.
    float x, y;
    Centre(W(1046), x, y);
    // Of the centre just fetched only y is used. The last row left gamma at 100 and volume at 50,
    // so both trackbars really have to move.
    ClickAt(W(1046)->GetAbsoluteRect().x + 0.0005f, y);
    EXPECT_EQ(Live.Gamma, kGammaMin);
    EXPECT_STREQ(W(1106)->GetText(), "Gamma: 10%");
    Centre(W(1020), x, y);
    ClickAt(W(1020)->GetAbsoluteRect().x + 0.0005f, y);
    EXPECT_EQ(Live.MasterVolume, kVolumeMin);
}

TEST_F(SaverDialog, RestoreDefaultsTakesThePackedSettingsAndRefreshesTheControls) {
    // Count the two hooks: the first is called before the defaults are read, the second whenever
    // the controls have been filled.
    int beforeRead = 0, controlsReady = 0;
    Live.ShowTime = false;
    Live.Gamma = 60;
    // With both off the volume starts disabled, so finding it enabled later shows that restoring
    // applies the enable rules again.
    Live.EnableMusic = Live.EnableSFX = false;
    Dialog = std::make_unique<CSaverDialog>(Gui, FullDialogLayout(), Texts, Defaults, Live, &Video,
                                            TSaverDialogHooks{[&] { beforeRead++; }, [&] { controlsReady++; }});
    Dialog->Open();
    EXPECT_EQ(controlsReady, 1);
    EXPECT_FALSE(W(1110)->IsEnabled());
    EXPECT_EQ(ClickId(1063), Result::Open);
    // One call in total, so opening the dialog doesn't trigger this hook. The other one runs for
    // the opening and again for the restore.
    EXPECT_EQ(beforeRead, 1);
    EXPECT_EQ(controlsReady, 2);
    EXPECT_TRUE(Live.ShowTime);
    EXPECT_TRUE(Live.DigClock24H);
    EXPECT_EQ(Live.MusicVolume, 80);
    EXPECT_EQ(Live.Gamma, 100);
    EXPECT_EQ(W(1046)->GetValue(), 100);
    EXPECT_TRUE(W(1110)->IsEnabled());
    EXPECT_TRUE(W(1020)->IsEnabled());
    EXPECT_EQ(W(1110)->GetValue(), 1);
    // The display mode is matched again: the defaults' 800 x 600 x 32.
    EXPECT_EQ(W(1011)->GetSelectedIndex(), 1);
}

TEST_F(SaverDialog, TheSecondShellsDialogHasNoGraphicsGroupAndKeepsGammaAndSamples) {
    // This layout has no controls for these two values, so they have to come through the dialog
    // unchanged.
    Live.Gamma = 150;
    Live.FSAA = 2;
    Open(SmallDialogLayout());
    // The lookup gives null for the gamma trackbar, the sample list and 1134 because this layout
    // doesn't create them.
    EXPECT_EQ(W(1046), nullptr);
    EXPECT_EQ(W(1047), nullptr);
    EXPECT_EQ(W(1134), nullptr);
    ASSERT_NE(W(1011), nullptr);
    EXPECT_EQ(W(1011)->GetItemCount(), 3);
    ClickId(1062);
    // This shell's About dialog has its own name; the full layout uses "IDD_235".
    EXPECT_TRUE(Gui.IsVisible("IDD_479"));
    // The About dialog must be closed first, because while it is open the clicks below would be
    // ignored.
    Escape();
    ClickId(1044);
    // Leaving with OK keeps the one setting changed here, and the values without a control must
    // not be reset on the way out.
    EXPECT_EQ(ClickId(1), Result::Ok);
    EXPECT_TRUE(Live.ShowFPS);
    EXPECT_EQ(Live.Gamma, 150);
    EXPECT_EQ(Live.FSAA, 2);
}

}  // namespace
