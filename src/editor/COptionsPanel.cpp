/*
 * Drives the options dialog from the frame's GUI events. Open copies the device's settings into
 * PendingSettings and sets the sliders, Process edits that copy, and Back or Apply ends the
 * session. Brightness is the exception: it goes to the device as it changes, so its opening value
 * is kept for Back. Process does not rewrite the mode and window texts, so Refresh has to run
 * after it for a change to show.
 */
#include "editor/COptionsPanel.h"

#include <algorithm>
#include <cstdio>

#include "gui/GuiManager.h"
#include "render/RenderDevice.h"
#include "sound/CSoundManager.h"

namespace {

bool Forward(GuiManager& gui, const char* name) {
    return gui.WasEvent(name, GUI_EV_LEFT_UP) || gui.WasEvent(name, GUI_EV_ENTER) || gui.WasEvent(name, GUI_EV_RIGHT_KEY);
}
bool Backward(GuiManager& gui, const char* name) {
    return gui.WasEvent(name, GUI_EV_RIGHT_UP) || gui.WasEvent(name, GUI_EV_LEFT_KEY);
}

}  // namespace

COptionsPanel::COptionsPanel(GuiManager& gui, CRenderDevice& device, CSoundManager& sound)
    : Gui(gui), Device(device), Sound(sound) {}

void COptionsPanel::Open() {
    const float w = Gui.GetWidth(kDialog), h = Gui.GetHeight(kDialog);
    Gui.SetX(kDialog, (1.0f - w) / 2);
    // The dialog's middle sits at 0.55 of the screen height, slightly below the centre.
    Gui.SetY(kDialog, 0.55f - h / 2);
    PendingSettings = Device.Video().Settings;
    BrightnessAtOpen = PendingSettings.Brightness;
    Gui.SetRange("IDO_TrBright", kBrightRange);
    Gui.SetValue("IDO_TrBright", PendingSettings.Brightness - kBrightOffset);
    Gui.SetRange("IDO_TrSound", kVolumeRange);
    Gui.SetRange("IDO_TrMusic", kVolumeRange);
    Gui.SetValue("IDO_TrSound", Sound.EffectsVolume);
    Gui.SetValue("IDO_TrMusic", Sound.MusicVolume);
    Gui.Show(kDialog, true);
    Gui.SetOnTop(kDialog, true);
    // Must be set before Refresh, which does nothing while the panel is closed.
    OptionsState = 1;
    Refresh();
}

void COptionsPanel::Close() {
    Gui.Show(kDialog, false);
    OptionsState = -1;
}

// A volume slider at 95 stepped by 10 ends on 100, and one at 5 stepped by -10 ends on 0.
int32_t COptionsPanel::Step(const char* slider, int32_t delta, int32_t range) {
    const int32_t v = std::clamp(Gui.GetValue(slider) + delta, 0, range);
    Gui.SetValue(slider, v);
    return v;
}

void COptionsPanel::SetBrightness(int32_t sliderValue) {
    // Whatever the slider says, the brightness stays within what the slider can show.
    const int32_t v = std::clamp(sliderValue, 0, kBrightRange);
    // A slider value of 90 gives brightness 100. Both the pending and the live settings get it, so
    // a later Apply does not bring back an older value.
    PendingSettings.Brightness = v + kBrightOffset;
    Device.Video().Settings.Brightness = PendingSettings.Brightness;
    Device.ApplyBrightness();
}

void COptionsPanel::Process() {
    if (!IsOpen()) return;
    CVideoModes& video = Device.Video();
    if (Forward(Gui, "IDO_Resolution") || Backward(Gui, "IDO_Resolution")) {
        // The stepping works on a whole mode, so the four fields are gathered, moved to the
        // neighbouring mode and written back together.
        TVideoMode m{PendingSettings.Width, PendingSettings.Height, PendingSettings.Format, PendingSettings.BitCount};
        if (Forward(Gui, "IDO_Resolution")) video.NextMode(m);
        else video.PrevMode(m);
        PendingSettings.Width = m.Width;
        PendingSettings.Height = m.Height;
        PendingSettings.Format = m.Format;
        PendingSettings.BitCount = uint8_t(m.BitCount);
    }
    if (Forward(Gui, "IDO_Fullscreen") || Backward(Gui, "IDO_Fullscreen"))
        PendingSettings.Windowed = PendingSettings.Windowed ? 0 : 1;
    if (Gui.WasEvent("IDO_TrBright", GUI_EV_VALUE)) SetBrightness(Gui.GetValue("IDO_TrBright"));
    // Step returns the clamped value, so the brightness follows without waiting for a value event
    // from the slider.
    if (Forward(Gui, "IDO_Brightness")) SetBrightness(Step("IDO_TrBright", kBrightStep, kBrightRange));
    if (Backward(Gui, "IDO_Brightness")) SetBrightness(Step("IDO_TrBright", -kBrightStep, kBrightRange));
    if (Forward(Gui, "IDO_Sound")) Step("IDO_TrSound", kVolumeStep, kVolumeRange);
    if (Backward(Gui, "IDO_Sound")) Step("IDO_TrSound", -kVolumeStep, kVolumeRange);
    if (Forward(Gui, "IDO_Music")) Step("IDO_TrMusic", kVolumeStep, kVolumeRange);
    if (Backward(Gui, "IDO_Music")) Step("IDO_TrMusic", -kVolumeStep, kVolumeRange);
    if (Gui.WasEvent("IDO_Back", GUI_EV_LEFT_UP)) {
        // Close restores nothing itself, so the brightness is put back here. The other pending
        // changes need no undoing, as the next Open overwrites them.
        video.Settings.Brightness = BrightnessAtOpen;
        Device.ApplyBrightness();
        Close();
    } else if (Gui.WasEvent("IDO_Apply", GUI_EV_LEFT_UP)) {
        // This is a reference to the live settings, so the comparison has to be finished before
        // they are overwritten below.
        const TVideoSettings& now = video.Settings;
        const bool modeChanged = PendingSettings.Width != now.Width || PendingSettings.Height != now.Height ||
                                 PendingSettings.BitCount != now.BitCount || PendingSettings.Windowed != now.Windowed;
        if (modeChanged) {
            video.Settings = PendingSettings;
            if (RequestReset) RequestReset();
        }
        // Needed when the mode is unchanged, since the block that copies all the settings was then
        // skipped.
        video.Settings.Brightness = PendingSettings.Brightness;
        Device.ApplyBrightness();
        Sound.SetEffectsVolume(std::clamp(Gui.GetValue("IDO_TrSound"), 0, kVolumeRange));
        Sound.SetMusicVolume(std::clamp(Gui.GetValue("IDO_TrMusic"), 0, kVolumeRange));
        Close();
        // Runs last, so the callback finds the new settings and volumes in place and the panel
        // closed.
        if (Applied) Applied();
    }
}

void COptionsPanel::Refresh() {
    if (!IsOpen()) return;
    char text[96];
    snprintf(text, sizeof text, "Resolution      %ix%ix%i", int(PendingSettings.Width), int(PendingSettings.Height),
             int(PendingSettings.BitCount));
    Gui.SetText("IDO_Resolution", text);
    Gui.SetText("IDO_Fullscreen", PendingSettings.Windowed ? "Fullscreen       Off" : "Fullscreen       On");
}
