// The music node's editor panel "IDD_Music".
#include <cmath>
#include <string>

#include "gui/GuiManager.h"
#include "gui/PanelControls.h"
#include "scene/TScene.h"
#include "sound/SoundFileChoice.h"
#include "sound/TNode_Music.h"

void TNode_Music::ShowPanel(bool show) {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui || !show) return;
    gui->SetText("IDDMSC_Start", SoundButtonText(StartFile).c_str());
    gui->SetText("IDDMSC_Loop", SoundButtonText(LoopFile).c_str());
    gui->SetRange("IDDMSC_Volume", 100);
    // Rounded rather than cut, so the slider shows the nearest step: a Volume of 0.756 gives 76,
    // not 75.
    gui->SetValue("IDDMSC_Volume", static_cast<int>(std::lround(Volume * 100)));
}

void TNode_Music::OnPanelEvent() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    if (gui->WasEvent("IDDMSC_Volume", GUI_EV_VALUE)) {
        // The loop takes this up in the next Update of a running scene; the intro keeps the volume
        // OnStart gave it.
        Volume = static_cast<float>(gui->GetValue("IDDMSC_Volume")) / 100.0f;
        return;
    }
    const bool intro = PanelClicked(*gui, "IDDMSC_Start");
    if (!intro && !PanelClicked(*gui, "IDDMSC_Loop")) return;
    // The window is modal: nothing can take this node away before it answers.
    gui->OpenDataFileDialog(kSoundDialogTitle, kSoundDialogPattern, kSoundDialogFolder,
                            [this, intro](const std::string& folder, const std::string& file) {
                                // StartFile's size serves for both buttons, as LoopFile is equally
                                // long; the two must stay the same size.
                                std::string path = SoundFilePath(folder, file, sizeof StartFile);
                                if (path.empty()) return;
                                // SetFiles sets and reloads both streams, so the file that was not
                                // chosen is passed along unchanged.
                                if (intro) SetFiles(path.c_str(), LoopFile);
                                else SetFiles(StartFile, path.c_str());
                                ShowPanel(true);
                            });
}
