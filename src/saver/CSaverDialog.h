#pragma once
// The saver's configuration dialog and its About dialog, built from a layout on the engine's GUI
// toolkit. The dialog edits the live settings in place; the caller polls it once a frame after
// the GUI update and, on Ok, writes them. It runs headless as well (no device, no pictures), so
// its rules can be driven by injected input.
//
// Widgets are named after the control ids: "IDC_<id>" in the configuration dialog, "IDA_<id>"
// in the About dialog; a group box's frame is "IDC_<id>_Frame".
#include <functional>
#include <string>
#include <vector>

#include "saver/SaverDialogLayout.h"
#include "saver/SaverSettings.h"

class CInput;
class CVideoModes;
class GuiManager;
class Base_Widget;

// The ranges the dialog offers; values from outside (the settings file, the user's file) are
// brought into them before they are shown or written.
inline constexpr int kGammaMin = 10, kGammaMax = 200;
inline constexpr int kVolumeMin = 1, kVolumeMax = 100;

// Gamma and the master volume into the dialog's ranges; a multisample count other than 0 or
// 2..16 becomes 0.
void ClampDialogSettings(TSaverSettings& settings);

// Asks the mode table for the settings' width, height, bit count and multisample count (the
// table keeps its mode when none matches, and takes the count only when supported) and stores
// back what it chose. Nothing without a table.
void MatchVideoMode(CVideoModes* video, TSaverSettings& settings);

struct TSaverDialogHooks {
    std::function<void()> BeforeSettingsRead;
    std::function<void()> ControlsReady;
};

class CSaverDialog {
public:
    enum class Result { Open, Ok, Cancel };

    // video may be null: the two lists stay empty. The dialog keeps references to all of them.
    CSaverDialog(GuiManager& gui, const TDialogLayout& layout, const TSaverTexts& texts,
                 const TSaverSettings& defaults, TSaverSettings& live, CVideoModes* video,
                 TSaverDialogHooks hooks = {});

    // Makes the widgets (under the GUI's root), matches the display mode, fills the lists and
    // sets every control from the live settings.
    void Open();
    // One frame's events, after GuiManager::Update: the pointer (screen fractions) tells a
    // button's release over it from one dragged away. Escape (from input, when given) closes
    // the About dialog, else cancels.
    Result Poll(float mouseX, float mouseY, const CInput* input);
    // The window's close button: as Cancel (or closes the About dialog first).
    Result Close();

    bool AboutOpen() const { return AboutShown; }
    Result GetResult() const { return Outcome; }
    // The item values behind the lists' entries.
    const std::vector<int>& ModeEntries() const { return ModeIndex; }
    const std::vector<int>& SampleEntries() const { return SampleValue; }

    static std::string Name(int id) { return "IDC_" + std::to_string(id); }
    static std::string AboutName(int id) { return "IDA_" + std::to_string(id); }
    // The gamma label: the text, a space, the number and "%".
    static std::string GammaLabel(const char* text, int gamma);

    // What Restore Defaults does.
    void RestoreDefaults();
    void OpenAbout();
    void CloseAbout();

private:
    Base_Widget* Control(int id);
    void Build();
    void BuildAbout();
    void SetTexts();
    void FillLists();
    void SetControls();
    void ApplyEnables();
    void OnClick(int id);
    void OnCheck(int id, int value);
    Base_Widget* Make(const char* type, Base_Widget* parent, const std::string& name, int x, int y, int w, int h,
                      int unitsW, int unitsH);

    GuiManager& Gui;
    const TDialogLayout& Layout;
    const TSaverTexts& Texts;
    const TSaverSettings& Defaults;
    TSaverSettings& Live;
    CVideoModes* Video;
    TSaverDialogHooks Hooks;
    std::vector<int> ModeIndex;
    std::vector<int> SampleValue;
    bool AboutShown = false;
    Result Outcome = Result::Open;
};
