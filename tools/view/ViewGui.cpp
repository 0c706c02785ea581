// tavik-view --gui: shows a window or panel description file as the editors would, in a window
// (click, type, drag) or off-screen into a PNG, and prints the widget tree with --dump.
#include "ViewGui.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "gui/GUI_ComboBox.h"
#include "gui/GUI_ListBox.h"
#include "gui/GUI_TabControl.h"
#include "gui/GUI_TreeList.h"
#include "gui/GuiDescription.h"
#include "gui/GuiDump.h"
#include "gui/GuiManager.h"
#include "gui/GuiTokens.h"
#include "platform/FrameLimiter.h"
#include "platform/gfx/GLDevice.h"
#include "platform/window/Events.h"
#include "platform/window/KeyCodes.h"
#include "platform/window/Window.h"
#include "platform/window/WindowMessages.h"
#include "render/BufferManager.h"
#include "render/CTextureManager.h"
#include "render/Input.h"
#include "render/RenderDevice.h"

namespace {

// Names the window made to hold a panel file's content. The same name goes to the panel loader, so
// the two uses must agree.
constexpr const char* kHolder = "IDD_VIEW_PANELS";

// Sample content for widgets that only code fills, so a file can be tried out as it will be used.
void FillSamples(Base_Widget& w) {
    char text[64];
    // Each branch needs an empty widget, so content that came from the file is kept.
    if (auto* tabs = dynamic_cast<GUI_TabControl*>(&w); tabs && tabs->SheetCount() == 0) {
        for (int i = 1; i <= 3; i++) {
            snprintf(text, sizeof text, "Sheet %d", i);
            tabs->AddSheet("", text);
        }
    } else if (auto* tree = dynamic_cast<GUI_TreeList*>(&w); tree && tree->Rows().empty()) {
        tree->AddTreeItem("Lights", "Sun", nullptr);
        tree->AddTreeItem("Lights", "Lamp", nullptr);
        tree->AddTreeItem("Models/Rocks", "Boulder", nullptr);
        tree->AddTreeItem("Models", "Tree", nullptr);
        tree->AddTreeItem("", "Camera", nullptr);
        if (TTreeFolder* f = tree->FindPath("Models")) f->Open = true;
    } else if ((dynamic_cast<GUI_ListBox*>(&w) || dynamic_cast<GUI_ComboBox*>(&w)) && w.GetItemCount() == 0) {
        for (int i = 1; i <= 12; i++) {
            snprintf(text, sizeof text, "Item %d", i);
            w.AddItem(text);
        }
        w.SetSelectedIndex(0);
    }
    // Runs after the filling and reads the count on each turn, so children that the filling adds
    // are visited too.
    for (int i = 0; i < w.GetChildCount(); i++) FillSamples(*w.ChildAt(i));
}

// Loads the file; a panel file goes into a window of its own. False when it cannot be read.
bool LoadDescription(GuiManager& gui, const char* path, bool samples) {
    // This first pass only finds the opening keyword, which picks the loader; the reader then
    // opens the file again by its path.
    CGuiTokens probe;
    if (!probe.LoadFile(path)) return false;
    std::string first;
    probe.Next(first);
    CGuiDescription reader(gui);
    // Remembers where the new widgets will start. With two children before and one loaded, the
    // loop at the end touches only index 2.
    int before = gui.Root().GetChildCount();
    if (CGuiTokens::IsKeyword(first, "RolloutCollector")) {
        Base_Widget* holder = gui.CreateWidgetIn(&gui.Root(), "Window", kHolder, 0.05f, 0.05f, 0.3f, 0.9f);
        holder->SetText(path);
        reader.LoadPanelFile(path, kHolder);
        // The loop at the end calls Show on the root's direct children only, so the panels inside
        // the holder are shown here.
        for (int i = 0; i < holder->GetChildCount(); i++) holder->ChildAt(i)->Show();
    } else {
        reader.LoadWindowFile(path);
    }
    // The loader hides what it makes; the viewer is there to show it.
    for (int i = before; i < gui.Root().GetChildCount(); i++) {
        gui.Root().ChildAt(i)->Show();
        if (samples) FillSamples(*gui.Root().ChildAt(i));
    }
    return true;
}

// Sets the states the GUI needs on each call and leaves Present to the caller, which must call it
// before saving a picture.
void Frame(CRenderDevice& device, GuiManager& gui) {
    device.BeginScene();
    device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF5A6470, 1.0f);
    device.SetRenderState(RS_LIGHTING, 0);
    device.SetRenderState(RS_CULLMODE, CULL_NONE);
    device.SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    device.SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    gui.DrawGui();
    device.EndScene();
}

}  // namespace

int RunViewGui(const TViewOptions& given) {
    TViewOptions options = given;
    // The skin and font are read from "Data/GUI" under the Data folder's parent, which becomes the
    // working directory; the file and the picture stay where they were named.
    std::error_code ec;
    const std::string fileText = std::filesystem::absolute(options.Gui, ec).string();
    // Points into fileText, which therefore has to stay alive and unchanged for the rest of the
    // function.
    const char* file = fileText.c_str();
    if (!options.Out.empty()) options.Out = std::filesystem::absolute(options.Out, ec).string();
    const std::string data = ViewDataFolder(options);
    if (data.empty())
        fprintf(stderr, "tavik-view: no Data folder with the GUI skin found; name one with --data DIR\n");
    else
        EnterDataParent(data);
    const bool dump = options.Dump, samples = options.Samples;
    const int frames = options.Frames;
    // Null means a window is wanted. Otherwise it points into the local options, whose Out must
    // not change from here on.
    const char* out = options.Out.empty() ? nullptr : options.Out.c_str();
    const int width = options.Width ? options.Width : out ? 1024 : 800;
    const int height = options.Height ? options.Height : out ? 768 : 600;

    GuiManager gui;
    // A dump alone needs no device, so it works without a display. Asking for a picture or giving
    // a frame count, even zero, takes the full path below and dumps at the end.
    if (dump && !out && frames < 0) {
        gui.InitGui(nullptr, nullptr, nullptr);
        if (!LoadDescription(gui, file, samples)) {
            fprintf(stderr, "tavik-view: cannot read %s\n", file);
            return 1;
        }
        fputs(DumpGuiTree(gui.Root()).c_str(), stdout);
        return 0;
    }

    InstallWindowMessages();
    CWindow window;
    CGLBackend backend;
    CRenderDevice device(backend);
    if (!OpenViewDevice(options, window, device, width, height, "Tavik view: GUI")) return 1;
    CBufferManager buffers(device);
    CTextureManager textures(device);
    // Needs the back buffer format, so it follows the creation of the device.
    textures.Init(device.PresentParams.BackBufferFormat);
    gui.InitGui(&device, &textures, &buffers);
    int status = 0;
    // A failure here sets the status instead of returning, so the releases at the end still run.
    if (!LoadDescription(gui, file, samples)) {
        fprintf(stderr, "tavik-view: cannot read %s\n", file);
        status = 1;
    } else if (out) {
        Frame(device, gui);
        device.Present();
        if (!SaveViewFrame(device, out, width, height)) status = 1;
    } else {
        CInput input;
        input.Init(&window, false);
        gui.SetInput(&input);
        CFrameLimiter limiter;
        limiter.SetMaxFPS(60);
        bool running = true;
        // Kept across frames, because a frame without mouse events must still pass the last known
        // position to the GUI.
        int mouseX = 0, mouseY = 0;
        for (int frame = 0; running && (frames < 0 || frame < frames); frame++) {
            PumpEvents([&](const TWindowEvent& e) {
                if (e.Type == WindowEventType::Quit || e.Type == WindowEventType::Close) running = false;
                // Button events update the position too, so a click counts where it happened even
                // if no move came before it.
                if (e.Type == WindowEventType::MouseMove || e.Type == WindowEventType::MouseDown ||
                    e.Type == WindowEventType::MouseUp) {
                    mouseX = e.X;
                    mouseY = e.Y;
                }
                input.HandleEvent(e);
            });
            input.ReadKeyboard();
            input.ReadMouse();
            // While a widget has the focus, Escape does not close the viewer.
            if (input.KeyPressed(DIK_ESCAPE) && !gui.GetFocused()) running = false;
            int w = 1, h = 1;
            window.GetClientSize(w, h);
            // Turns pixels into fractions of the client area: x = 400 in a width of 800 gives 0.5.
            // A width or height of zero is replaced by 1 to avoid dividing by it.
            gui.Update(float(mouseX) / float(w > 0 ? w : 1), float(mouseY) / float(h > 0 ? h : 1), true);
            gui.DispatchKeys();
            // Read after Update and DispatchKeys, so events from both mouse and keys have had
            // their chance to be recorded.
            if (gui.LastEventCode() != 0) printf("event %s %d\n", gui.LastEventName(), gui.LastEventCode());
            // Without the flush, event lines sent to a pipe would sit in the buffer until much
            // later.
            fflush(stdout);
            Frame(device, gui);
            device.Present();
            limiter.Wait();
        }
        // The input object ends with this block, so the GUI must let go of it first.
        gui.SetInput(nullptr);
        input.Release();
    }
    // Comes after the loop and before the release, so it prints the tree as the user left it, with
    // any text typed or item chosen.
    if (dump) fputs(DumpGuiTree(gui.Root()).c_str(), stdout);
    // Goes from user to used: the GUI draws with the textures and buffers, and those two were
    // built on the device.
    gui.Release();
    textures.FreeAll();
    buffers.Release();
    device.Release();
    return status;
}
