// The configuration mode's dialog: a window of its own with the device, the GUI read from the
// packed data, and the dialog polled once a frame until OK, Cancel, Escape or the close button.
#include <algorithm>
#include <string>

#include "gui/GuiManager.h"
#include "packed/DataFiles.h"
#include "platform/FrameLimiter.h"
#include "platform/Log.h"
#include "platform/window/Events.h"
#include "platform/window/Window.h"
#include "platform/window/WindowMessages.h"
#include "render/BufferManager.h"
#include "render/CTextureManager.h"
#include "render/Input.h"
#include "render/RenderDevice.h"
#include "saver/CSaverDialog.h"
#include "saver/CSaverShell.h"
#include "saver/SaverShellShared.h"

namespace {

// Dialog units to window pixels: large enough for the GUI font to read well.
constexpr int kPixelsPerUnit = 2;
constexpr const char* kSkinFile = "Data/GUI/Skin.txt";

// The skin and the font widths as the saver has them: in the packed data, not on the disk.
void LoadPackedGui(GuiManager& gui, CRenderDevice& device, CTextureManager& textures, CBufferManager& buffers) {
    gui.InitGui(&device, &textures, &buffers);
    gui.SetInput(nullptr);
    ReadDataFileThroughPath(kSkinFile, true, "saver_gui", [&](const char* path) {
        gui.Skin().Detach();
        gui.Skin().Reset();
        bool ok = gui.Skin().Load(path);
        gui.Skin().Attach(&device, &textures, &buffers);
        return ok;
    });
    ReadDataFileThroughPath(CGuiFont::kWidthFile, true, "saver_gui",
                            [&](const char* path) { return gui.Font().LoadWidths(path); });
}

void DrawDialog(CRenderDevice& device, GuiManager& gui) {
    device.BeginScene();
    device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF5A6470, 1.0f);
    device.SetRenderState(RS_LIGHTING, 0);
    device.SetRenderState(RS_CULLMODE, CULL_NONE);
    device.SetRenderState(RS_ZENABLE, ZB_FALSE);
    device.SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    device.SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    gui.DrawGui();
    device.EndScene();
}

}  // namespace

const TDialogLayout& CSaverShell::ConfigLayout() const { return FullDialogLayout(); }
const TDialogLayout& CSSWrapper_KOLM::ConfigLayout() const { return SmallDialogLayout(); }

int CSaverShell::RunConfigDialog() {
    const TDialogLayout& layout = ConfigLayout();
    const int width = layout.Width * kPixelsPerUnit, height = layout.Height * kPixelsPerUnit;
    const char* caption = Texts.Get(SaverText::OptionsCaption)[0] ? Texts.Get(SaverText::OptionsCaption)
                                                                  : kSaverWindowClass;
    InstallWindowMessages();
    CWindow window;
    if (!window.Create(caption, width, height)) return -1;
    CRenderDevice& device = Services.Device;
    if (device.InitD3D() != 0) return -1;
    // The dialog's own window size is not a display mode: the mode the table chose comes back
    // once the device exists, so the list shows the display's modes against it.
    const TVideoSettings chosen = device.Video().Settings;
    device.Video().Settings.Windowed = 1;
    device.Video().Settings.Width = uint32_t(width);
    device.Video().Settings.Height = uint32_t(height);
    if (device.CreateDevice(&window) != 0) {
        SaverProblem("Cannot create the graphics device for the configuration dialog");
        return -1;
    }
    window.SetSize(width, height);
    device.Video().Settings = chosen;
    device.Video().Settings.Windowed = 1;

    std::string path = SettingsPath();
    ReadUserSettings(path.c_str(), Settings);
    if (path.empty()) SaverProblem("Neither XDG_CONFIG_HOME nor HOME is set: OK cannot keep the settings");
    OnBeforeSettingsRead();
    OnBeforeStart();
    Log().Write("Read settings from reg complete.");

    int status = 0;
    {
        CTextureManager textures(device);
        textures.use_packed_data = true;
        textures.Init(device.PresentParams.BackBufferFormat);
        GuiManager gui;
        LoadPackedGui(gui, device, textures, Services.Buffers);
        CInput input;
        input.Init(&window, false);
        gui.SetInput(&input);

        TSaverDialogHooks hooks;
        hooks.BeforeSettingsRead = [this] { OnBeforeSettingsRead(); };
        hooks.ControlsReady = [this] { OnDialogControlsReady(); };
        CSaverDialog dialog(gui, layout, Texts, Defaults, Settings, &device.Video(), hooks);
        dialog.Open();

        CFrameLimiter limiter;
        limiter.SetMaxFPS(30);
        int mouseX = 0, mouseY = 0;
        CSaverDialog::Result result = CSaverDialog::Result::Open;
        while (result == CSaverDialog::Result::Open) {
            bool closed = false;
            PumpEvents([&](const TWindowEvent& e) {
                if (e.Type == WindowEventType::Quit || e.Type == WindowEventType::Close) closed = true;
                if (e.Type == WindowEventType::MouseMove || e.Type == WindowEventType::MouseDown ||
                    e.Type == WindowEventType::MouseUp) {
                    mouseX = e.X;
                    mouseY = e.Y;
                }
                input.HandleEvent(e);
            });
            if (g_SaverSignal) closed = true;
            input.ReadKeyboard();
            input.ReadMouse();
            int w = 1, h = 1;
            window.GetClientSize(w, h);
            const float x = float(mouseX) / float(std::max(w, 1)), y = float(mouseY) / float(std::max(h, 1));
            gui.Update(x, y, true);
            gui.DispatchKeys();
            result = dialog.Poll(x, y, &input);
            // The close button cancels, the About dialog with it (it lives in this window); a
            // signal ends the dialog the same way.
            if (closed && result == CSaverDialog::Result::Open) result = CSaverDialog::Result::Cancel;
            DrawDialog(device, gui);
            device.Present();
            limiter.Wait();
        }

        if (result == CSaverDialog::Result::Ok) {
            ClampDialogSettings(Settings);
            if (path.empty() || !WriteUserSettings(path.c_str(), Settings)) {
                SaverProblem((std::string("the settings cannot be written to ") + (path.empty() ? "(no folder)" : path))
                                 .c_str());
                status = 1;
            } else {
                OnSettingsWritten();
                Log().Write("Write settings to reg complete.");
            }
        }
        gui.SetInput(nullptr);
        input.Release();
        gui.Release();
        textures.FreeAll();
    }
    Services.Buffers.Release();
    device.Release();
    return status;
}
