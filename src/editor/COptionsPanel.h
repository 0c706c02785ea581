#pragma once
// The editor's options panel: the display mode, windowed or full screen, brightness (applied at
// once) and the sound and music volumes. Mode changes wait in PendingSettings and the volumes on
// their sliders until Apply, which resets the device only when the mode really changed and hands
// the volumes to the sound manager; Back puts the brightness back as it was when the panel
// opened and leaves the volumes as they were.
#include <cstdint>
#include <functional>

#include "render/CVideoModes.h"

class CRenderDevice;
class CSoundManager;
class GuiManager;

class COptionsPanel {
public:
    static constexpr const char* kDialog = "IDD_Options";
    // The brightness slider runs 0..180 for brightness 10..190.
    static constexpr int32_t kBrightRange = 180;
    static constexpr int32_t kBrightOffset = 10;
    static constexpr int32_t kBrightStep = 15;
    static constexpr int32_t kVolumeRange = 100;
    static constexpr int32_t kVolumeStep = 10;

    COptionsPanel(GuiManager& gui, CRenderDevice& device, CSoundManager& sound);

    void Open();
    void Close();
    bool IsOpen() const { return OptionsState == 1; }
    // The panel's events of this frame.
    void Process();
    // The mode and window texts while open.
    void Refresh();

    TVideoSettings PendingSettings;
    // -1 closed, 1 open.
    int32_t OptionsState = -1;
    // Asks the application for a device reset with the new settings.
    std::function<void()> RequestReset;
    // After Apply took the settings (the application saves them).
    std::function<void()> Applied;

private:
    void SetBrightness(int32_t sliderValue);
    // A slider moved by a step, never past either end; the value it ends on.
    int32_t Step(const char* slider, int32_t delta, int32_t range);

    GuiManager& Gui;
    CRenderDevice& Device;
    CSoundManager& Sound;
    int32_t BrightnessAtOpen = 100;
};
