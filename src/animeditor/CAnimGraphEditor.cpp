/*
 * Runs the editor on one project that the mouse, shortcuts, panel and dialogs all change in place.
 * After a change the whole project is written out as text and handed to the history, which
 * supplies undo, redo and the unsaved state. Actions that would lose changes wait in Pending until
 * the question window is answered in a later frame. The preview plays a separate runtime graph
 * built from the project when it starts, and Render draws the graph, preview, GUI and pointer in
 * that order.
 */
#include "animeditor/CAnimGraphEditor.h"

#include <cstdio>
#include <filesystem>

#include "animeditor/CDeviceGraphCanvas.h"
#include "gui/GuiDescription.h"
#include "image/ImageFile.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Text.h"
#include "platform/window/KeyCodes.h"
#include "render/Math.h"

CAnimGraphEditor::CAnimGraphEditor(TScene& scene, IGfxBackend& backend) : ICore(scene, backend) {
    std::error_code ec;
    Project.WorkDir = std::filesystem::current_path(ec).string();
    // The empty project is the first history entry, so a fresh editor has a base to compare edits
    // with.
    History.Reset(Project.Write());
}

CAnimGraphEditor::~CAnimGraphEditor() = default;

void CAnimGraphEditor::SetupRenderStates() {
    Device.SetRenderState(RS_LIGHTING, 0);
    Device.SetRenderState(RS_ALPHABLENDENABLE, 0);
    Device.SetRenderState(RS_ZENABLE, ZB_TRUE);
    Device.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    Device.SetRenderState(RS_DESTBLEND, BLEND_ONE);
    Device.SetRenderState(RS_ALPHAREF, 5);
    // The window size may still be zero here, and 4:3 then stands in to avoid a division by zero.
    const float aspect = Mouse.Height > 0 ? Mouse.Width / Mouse.Height : 4.0f / 3.0f;
    Device.Transforms().SetProjection(MatrixPerspectiveFovLH(0.785398f, aspect, 0.05f, 300.0f));
}

// The window file's path is relative, so starting in the wrong folder ends here with a message in
// both the log and stderr.
bool CAnimGraphEditor::InitApplication() {
    CGuiDescription gui(Gui);
    if (!gui.LoadWindowFile(kGuiFile)) {
        Log().Write("The editor's window file %s is missing", kGuiFile);
        fprintf(stderr, "tavik-animgraph: %s is missing (run from the folder that holds Data)\n", kGuiFile);
        return false;
    }
    Gui.Show("IDD_ControlPanel", true);
    for (const char* field : {"IDTRG_Frame", "IDLnk_BlendTime", "IDLND_BlendTime"}) Gui.SetStyle(field, 4);
    // Saving and loading read the path from this field rather than from ProjectPath, so a path
    // given on the command line has to be put there.
    if (!ProjectPath.empty()) Gui.SetText("IDCP_File", ProjectPath.c_str());
    UpdateTitle();
    return true;
}

void CAnimGraphEditor::StartScene() {
    ICore::StartScene();
    // The base start empties the scene, so the model must let go of what it had there before one
    // is loaded again.
    PreviewModel.Forget();
    SceneReady = true;
    if (!ProjectPath.empty()) FindPreviewModel();
    // The model is looked for first, so the preview has it from the start.
    if (PreviewOnStart) StartPreview(true);
}

void CAnimGraphEditor::NewProject() {
    StartPreview(false);
    Project.NewProject();
    History.Reset(Project.Write());
    UpdateTitle();
}

// The history restarts from what the project holds even when loading fails, so undo cannot step
// back into the graph that was open before. ProjectPath changes only on success.
bool CAnimGraphEditor::LoadProject(const char* path) {
    StartPreview(false);
    std::string error;
    const bool ok = Project.LoadProject(path, &error);
    History.Reset(Project.Write());
    if (ok) ProjectPath = path;
    // Before StartScene a model could not stay in the scene; StartScene runs the search itself for
    // a project loaded that early.
    if (ok && SceneReady) FindPreviewModel();
    SetStatus(ok ? "Loaded" : ("Not loaded: " + error).c_str());
    UpdateTitle();
    return ok;
}

bool CAnimGraphEditor::SaveProject(const char* path) {
    std::string error;
    if (!Project.SaveProject(path, &error)) {
        SetStatus(("Not saved: " + error).c_str());
        return false;
    }
    ProjectPath = path;
    // The text just saved is committed before the saved mark is set, so the mark belongs to that
    // text and not to an earlier step. A failed save has returned by now, leaving the history and
    // path alone.
    History.Commit(Project.Write());
    History.MarkSaved();
    SetStatus("Saved");
    UpdateTitle();
    return true;
}

void CAnimGraphEditor::SetStatus(const char* text) { Gui.SetText("IDCP_Status", text); }

void CAnimGraphEditor::UpdateTitle() {
    const bool dirty = History.Dirty();
    if (TitleSet && dirty == TitleDirty) return;
    TitleSet = true;
    TitleDirty = dirty;
    std::string title = "Tavik animation graph - ";
    title += ProjectPath.empty() ? "untitled" : std::filesystem::path(ProjectPath).filename().string();
    if (dirty) title += " *";
    if (HasWindow()) Window.SetTitle(title.c_str());
}

// An edit just happened outside a drag: one undo step.
void CAnimGraphEditor::Edited() {
    // Move also calls this on every idle frame, so undo steps stay useful only if Commit adds
    // nothing for unchanged text.
    History.Commit(Project.Write());
    UpdateTitle();
}

// These windows hold back the graph's mouse, the shortcuts and the idle commit in Move. A new
// editing dialog must be added here, or its half-finished changes become undo steps.
bool CAnimGraphEditor::DialogOpen() {
    return Gui.IsVisible("IDD_Link") || Gui.IsVisible("IDD_AnimNode") || Gui.IsVisible("IDD_LogicNode") ||
           Gui.IsVisible("IDD_Unsaved");
}

void CAnimGraphEditor::ProcessMouse() {
    if (DialogOpen() || Gui.IsOverGui(Mouse.X, Mouse.Y)) {
        // Without the reset, the first frame back over the graph would count the whole way across
        // the panel as movement. A link whose right button is still held keeps its source, so the
        // drag can cross the panel and go on.
        GraphMouse.Reset();
        // A link being drawn ends when the pointer reaches the panel.
        if (!Input.MouseButton(1)) Project.LinkSource = Project.LinkTarget = -1;
        return;
    }
    const EGraphDialog dialog =
        GraphMouse.Step(Project, Gui.GetMouseState(), Mouse.X, Mouse.Y, Input.MouseButton(0), Input.MouseButton(1));
    if (dialog != EGraphDialog::None) OpenDialog(dialog);
}

void CAnimGraphEditor::DeletePicked() {
    if (Project.SelectedNode < 0) return;
    if (Project.SelectedLink < 0) Project.DeleteNode(Project.SelectedNode);
    else Project.RemoveLink(Project.SelectedNode, Project.SelectedLink);
    // The selection is a pair of indices, which could point at a different node or link after the
    // removal.
    Project.ClearSelection();
    Edited();
}

void CAnimGraphEditor::StepHistory(bool redo) {
    std::string text;
    if (!(redo ? History.Redo(text) : History.Undo(text))) return;
    // The restored text is not committed here, but Move commits Project.Write() on the next idle
    // frame. Restoring and writing must give the same text, or the undo itself would look like a
    // new edit.
    Project.RestoreText(text);
    UpdateTitle();
}

void CAnimGraphEditor::ProcessKeys() {
    if (DialogOpen()) return;
    if (!Input.KeyDown(DIK_LCONTROL) && !Input.KeyDown(DIK_RCONTROL)) return;
    const bool shift = Input.KeyDown(DIK_LSHIFT) || Input.KeyDown(DIK_RSHIFT);
    // A negative result means no node was added, and then no undo step is taken.
    if (Input.KeyPressed(DIK_P) && Project.AddNode(false) >= 0) Edited();
    if (Input.KeyPressed(DIK_O) && Project.AddNode(true) >= 0) Edited();
    // U deletes only a picked node and Y only a picked link, although both go through
    // DeletePicked.
    if (Input.KeyPressed(DIK_U) && Project.SelectedNode >= 0 && Project.SelectedLink < 0) DeletePicked();
    if (Input.KeyPressed(DIK_Y) && Project.SelectedNode >= 0 && Project.SelectedLink >= 0) DeletePicked();
    if (Input.KeyPressed(DIK_I) && Project.SelectedNode >= 0 && Project.SelectedLink < 0 &&
        Project.CopyNode(Project.SelectedNode) >= 0)
        Edited();
    if (Input.KeyPressed(DIK_Z)) StepHistory(shift);
    // Typing another path into the field and saving writes to that path, which then becomes
    // ProjectPath.
    if (Input.KeyPressed(DIK_S)) SaveProject(Gui.GetText("IDCP_File"));
}

void CAnimGraphEditor::AskOrDo(EPending action) {
    // The action is stored before the check because the answer comes in a later frame, when
    // ProcessPanels calls DoPending.
    Pending = action;
    if (!History.Dirty()) {
        DoPending();
        return;
    }
    Gui.Show("IDD_Unsaved", true);
    Gui.ShowModal("IDD_Unsaved", true);
}

void CAnimGraphEditor::DoPending() {
    const EPending action = Pending;
    // Pending is cleared before the action runs, so an answered question leaves nothing waiting.
    Pending = EPending::None;
    switch (action) {
        case EPending::Quit:
            History.MarkSaved();  // the question was answered
            Destroy(0);
            break;
        case EPending::Load:
            // The old graph and its history go first, so a failed load does not bring them back.
            NewProject();
            LoadProject(Gui.GetText("IDCP_File"));
            break;
        case EPending::New:
            NewProject();
            break;
        case EPending::None:
            break;
    }
}

// Returning false holds the close back while the question is shown; DoPending ends the program
// later. Without a window nobody could answer, so closing goes ahead.
bool CAnimGraphEditor::OnCloseRequest() {
    if (!History.Dirty() || !HasWindow()) return true;
    AskOrDo(EPending::Quit);
    return false;
}

void CAnimGraphEditor::ProcessPanels() {
    if (Gui.WasEvent("IDUS_Save", GUI_EV_LEFT_UP) || Gui.WasEvent("IDUS_Discard", GUI_EV_LEFT_UP) ||
        Gui.WasEvent("IDUS_Cancel", GUI_EV_LEFT_UP)) {
        Gui.ShowModal("IDD_Unsaved", false);
        Gui.Show("IDD_Unsaved", false);
        const bool save = Gui.WasEvent("IDUS_Save", GUI_EV_LEFT_UP);
        // A failed save counts as Cancel: the pending action is dropped and the unsaved work stays
        // open. Discard goes straight on to the action.
        if (Gui.WasEvent("IDUS_Cancel", GUI_EV_LEFT_UP) || (save && !SaveProject(Gui.GetText("IDCP_File"))))
            Pending = EPending::None;
        else
            DoPending();
        // The panel's other events are left alone in the frame that answers the question.
        return;
    }
    auto pressed = [&](const char* name) { return Gui.WasEvent(name, GUI_EV_LEFT_UP) || Gui.WasEvent(name, GUI_EV_ENTER); };
    if (Gui.WasEvent("IDCP_Quit", GUI_EV_LEFT_UP)) AskOrDo(EPending::Quit);
    if (Gui.WasEvent("IDCP_AddNode", GUI_EV_LEFT_UP) && Project.AddNode(false) >= 0) Edited();
    if (Gui.WasEvent("IDCP_AddLogicNode", GUI_EV_LEFT_UP) && Project.AddNode(true) >= 0) Edited();
    if (Gui.WasEvent("IDCP_DelNode", GUI_EV_LEFT_UP)) DeletePicked();
    if (Gui.WasEvent("IDCP_CopyNode", GUI_EV_LEFT_UP) && Project.SelectedLink < 0 &&
        Project.CopyNode(Project.SelectedNode) >= 0)
        Edited();
    if (Gui.WasEvent("IDCP_Undo", GUI_EV_LEFT_UP)) StepHistory(false);
    if (Gui.WasEvent("IDCP_Redo", GUI_EV_LEFT_UP)) StepHistory(true);
    if (Gui.WasEvent("IDCP_New", GUI_EV_LEFT_UP)) AskOrDo(EPending::New);
    if (pressed("IDCP_Load")) AskOrDo(EPending::Load);
    if (Gui.WasEvent("IDCP_Save", GUI_EV_LEFT_UP)) SaveProject(Gui.GetText("IDCP_File"));
    if (Gui.WasEvent("IDCP_Play", GUI_EV_LEFT_UP)) StartPreview(!Preview());
    if (Gui.WasEvent("IDCP_Model", GUI_EV_LEFT_UP)) ChoosePreviewModel();
    ProcessAnimNodeDialog();
    ProcessLinkDialog();
    ProcessLogicDialog();
}

void CAnimGraphEditor::FindPreviewModel() {
    // A graph usually sits beside the model it animates, under the same name.
    std::filesystem::path p(ProjectPath);
    // A bare file name has no parent folder, and adding "/" to it would point at the root.
    // "walk.eap" looks for "walk.EMD", and "Data/Meshes/walk.eap" for "Data/Meshes/walk.EMD".
    const std::string folder = p.parent_path().empty() ? "" : p.parent_path().generic_string() + "/";
    // Both spellings are tried because file names may be case-sensitive. If neither loads, the
    // field keeps its text.
    for (const char* ext : {".EMD", ".emd"}) {
        const std::string file = p.stem().string() + ext;
        std::error_code ec;
        if (std::filesystem::is_regular_file(folder + file, ec) && PreviewModel.Load(folder, file)) {
            Gui.SetText("IDCP_Model", file.c_str());
            return;
        }
    }
}

void CAnimGraphEditor::ChoosePreviewModel() {
    Gui.OpenDataFileDialog("Select Model", "*.emd", "Data/Meshes/", [this](const std::string& folder, const std::string& file) {
        if (PreviewModel.Load(folder, file)) {
            Gui.SetText("IDCP_Model", file.c_str());
            SetStatus(("Preview model " + file).c_str());
        } else {
            SetStatus(("Not a model: " + file).c_str());
        }
    });
}

void CAnimGraphEditor::StartPreview(bool on) {
    // Any running graph goes first, since its sink writes to the list and counter that are cleared
    // next. Turning the preview on while it plays therefore starts it afresh.
    PreviewModel.SetGraph(nullptr);
    ListedEvents = 0;
    Gui.ClearItems("IDCP_Events");
    Gui.SetText("IDCP_Current", "");
    Gui.SetValue("IDCP_Play", on ? 1 : 0);
    if (!on) return;
    auto graph = std::make_unique<TAnimGraph>();
    Clips.FallbackFolder = Project.WorkDir;
    // The graph is built from the project as it is now, and nothing here passes later edits on to
    // it; starting the preview again builds a new one. The fallback folder must be set beforehand
    // because Build is given Clips.
    graph->Build(Project.ToFile(), Clips);
    graph->SetSink(
        [this](const TCommandParam* p) {
            // At 200 rows the oldest is removed before a new one is added. ListedEvents mirrors
            // the number of rows, so it must change with every add, remove and clear.
            if (ListedEvents >= int(kMaxListedEvents)) {
                Gui.RemoveItem("IDCP_Events", 0);
                --ListedEvents;
            }
            // The longest line is three parameters of 32 characters, three separators and the
            // terminator, 100 bytes in all, so it fits.
            char line[160];
            snprintf(line, sizeof line, "%.32s: %.32s %.32s", p[0], p[1], p[2]);
            Gui.AddItem("IDCP_Events", line);
            ++ListedEvents;
        },
        "command");
    // The sink is already set when the model receives the graph, so events from the first update
    // are listed too.
    PreviewModel.SetGraph(std::move(graph));
}

void CAnimGraphEditor::Move(float elapsedMs) {
    if (TAnimGraph* preview = Preview()) {
        // The elapsed time comes in milliseconds and the model takes seconds, so 20 becomes 0.02.
        PreviewModel.Update(elapsedMs * 0.001f);
        Gui.SetText("IDCP_Current", preview->Current ? preview->Current->Name : "(stopped)");
    }
    // A drag is one step: the document is taken when no button is held and no dialog is open.
    if (!Input.MouseButton(0) && !Input.MouseButton(1) && !DialogOpen()) Edited();
}

void CAnimGraphEditor::Render() {
    Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, kBackground, 1.0f);
    Device.BeginScene();
    Device.SetRenderState(RS_LIGHTING, 0);
    Device.SetRenderState(RS_ALPHABLENDENABLE, 0);
    // With depth testing off, whatever is drawn later lies on top, so the order of the calls below
    // decides what covers what.
    Device.SetRenderState(RS_ZENABLE, ZB_FALSE);
    CDeviceGraphCanvas canvas(Device, Gui.Font());
    const TAnimGraph* preview = Preview();
    if (preview && preview->Current) {
        // The node the preview plays is ringed.
        const int playing = Project.FindNode(preview->Current->Name);
        if (playing >= 0) {
            // The rectangle is drawn before the graph, so the node's box covers its middle and
            // leaves a rim. At the sides that is 0.055 - 0.046875, about 0.008 of the screen.
            const TAnimNodeRecord& n = Project.Nodes[playing];
            const float x = n.x + Project.PanX, y = n.y + Project.PanY, w = 0.055f, h = 0.035f;
            Device.Markers().DrawScreenRect(x - w, y - h, 2 * w, 2 * h, 0xFFFFD040);
        }
    }
    // Normal transparency is set here because SetupRenderStates leaves blending off with an
    // additive target factor.
    Device.SetRenderState(RS_ALPHABLENDENABLE, 1);
    Device.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    Device.SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    DrawAnimGraph(Project, canvas, Mouse.X, Mouse.Y);
    if (preview && PreviewModel.HasModel()) {
        // Below the control panel, over the graph while the preview plays.
        const float x = kPreviewRect[0], y = kPreviewRect[1], w = kPreviewRect[2], h = kPreviewRect[3];
        const float box[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
        canvas.Fill(box, 4, 0xFF1A2928);
        for (int i = 0; i < 4; ++i) canvas.Line(box[i][0], box[i][1], box[(i + 1) % 4][0], box[(i + 1) % 4][1], 0xFF67B9B5);
        PreviewModel.Draw(Device, x, y, w, h);
    }
    Gui.DrawGui();
    // The pointer: the system cursor is hidden over the engine window.
    if (HasWindow()) {
        const float x = Mouse.X, y = Mouse.Y;
        const float arrow[3][2] = {{x, y}, {x + 0.012f, y + 0.03f}, {x + 0.022f, y + 0.018f}};
        canvas.Fill(arrow, 3, 0xFFFFFFFF);
        for (int i = 0; i < 3; ++i) canvas.Line(arrow[i][0], arrow[i][1], arrow[(i + 1) % 3][0], arrow[(i + 1) % 3][1], 0xFF000000);
    }
    // Depth testing goes back to the state that SetupRenderStates chose.
    Device.SetRenderState(RS_ZENABLE, ZB_TRUE);
    Device.EndScene();
    Device.Present();
    FrameCounter += 1;
    // FramesDrawn does not yet count the frame just presented, hence the + 1: with ScreenshotFrame
    // 3 the picture is taken when it reads 2. This must follow Present, since the front buffer is
    // what gets read.
    if (!ScreenshotPath.empty() && !ScreenshotSaved && int(FramesDrawn) + 1 >= ScreenshotFrame) SaveScreenshot();
}

void CAnimGraphEditor::SaveScreenshot() {
    // The flag is set before anything can fail, so a failed picture is not tried again on a later
    // frame.
    ScreenshotSaved = true;
    const int w = int(Device.PresentParams.Width), h = int(Device.PresentParams.Height);
    TImage image;
    // The steps run in order and stop at the first failure, so pixels are read only into an
    // allocated image and only a filled image is saved.
    if (!image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, uint32_t(w), uint32_t(h), 1, 1) ||
        !Device.Gfx()->ReadFrontBuffer(0, 0, w, h, image.LevelData(0, 0)) ||
        !SaveImageFile(ScreenshotPath.c_str(), image)) {
        fprintf(stderr, "tavik-animgraph: cannot save %s\n", ScreenshotPath.c_str());
        Destroy(1);
        return;
    }
    printf("saved %s (%dx%d)\n", ScreenshotPath.c_str(), w, h);
    Destroy(0);
}
