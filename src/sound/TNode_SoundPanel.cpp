// The sound node's editor panel "IDD_Sound".
#include <cmath>
#include <string>

#include "gui/GuiManager.h"
#include "gui/PanelControls.h"
#include "platform/Text.h"
#include "scene/TScene.h"
#include "sound/SoundFileChoice.h"
#include "sound/TNode_Sound.h"

// A null file clears the field, and ProbeSample then does nothing. SampleIndex is not touched: a
// sample already loaded for the run stays until LoadSample next replaces it.
void TNode_Sound::SetSoundFile(const char* file) {
    CopyText(SoundFile, file ? file : "");
    ProbeSample();
}

void TNode_Sound::ShowPanel(bool show) {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui || !show) return;
    gui->SetText("IDDSND_SFX", SoundButtonText(SoundFile).c_str());
    gui->SetValue("IDDSND_3D", Is3D ? 1 : 0);
    gui->SetValue("IDDSND_Looped", Looped ? 1 : 0);
    gui->SetRange("IDDSND_Volume", 100);
    gui->SetValue("IDDSND_Volume", static_cast<int>(std::lround(Volume * 100)));
    gui->SetStyle("IDDSND_Dist", 2);
    gui->SetStyle("IDDSND_FallDist", 2);
    ShowPanelFloat(*gui, "IDDSND_Dist", Distance);
    ShowPanelFloat(*gui, "IDDSND_FallDist", DistToFall);
}

void TNode_Sound::OnPanelEvent() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    if (PanelClicked(*gui, "IDDSND_3D")) {
        Is3D = !Is3D;
        gui->SetValue("IDDSND_3D", Is3D ? 1 : 0);
    } else if (PanelClicked(*gui, "IDDSND_Looped")) {
        // Read when the sample is next started, by LoadSample or SetActive.
        Looped = !Looped;
        gui->SetValue("IDDSND_Looped", Looped ? 1 : 0);
    } else if (gui->WasEvent("IDDSND_Volume", GUI_EV_VALUE)) {
        // While the scene runs, a positioned sample follows this in the next Update. A flat one is
        // given its volume in LoadSample, so it takes the new value at the next load.
        Volume = static_cast<float>(gui->GetValue("IDDSND_Volume")) / 100.0f;
    } else if (PanelClicked(*gui, "IDDSND_SFX")) {
        // The window is modal: nothing can take this node away before it answers.
        gui->OpenDataFileDialog(kSoundDialogTitle, kSoundDialogPattern, kSoundDialogFolder,
                                [this](const std::string& folder, const std::string& file) {
                                    std::string path = SoundFilePath(folder, file, sizeof SoundFile);
                                    // A refused path leaves both the stored file and the button's
                                    // caption as they were.
                                    if (path.empty()) return;
                                    SetSoundFile(path.c_str());
                                    ShowPanel(true);
                                });
    }
}

void TNode_Sound::ApplyPanel() {
    GuiManager* gui = ServicesOf(Scene).Gui;
    if (!gui) return;
    // Only a whole number is taken: a half-typed "-" or "1e" leaves the distance as it was.
    if (!PanelShowsFloat(*gui, "IDDSND_Dist", Distance)) ParseWholeFloat(gui->GetText("IDDSND_Dist"), Distance);
    // The two distances are taken independently, in either order of size. With Distance 10 and
    // DistToFall 30, FallOff gives 1 at 8 and 0 at 12, and never reaches its division.
    if (!PanelShowsFloat(*gui, "IDDSND_FallDist", DistToFall))
        ParseWholeFloat(gui->GetText("IDDSND_FallDist"), DistToFall);
}
