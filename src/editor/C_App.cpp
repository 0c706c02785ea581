// The scene editor's start-up, camera, frame steps and drawing. Its panels and commands are in
// C_AppPanels.cpp, the file and question windows in C_AppFiles.cpp.
#include "editor/C_App.h"

#include <cmath>
#include <cstring>

#include "editor/CPropertyRollouts.h"
#include "editor/select/EditorMouse.h"
#include "gui/GuiDescription.h"
#include "image/Image.h"
#include "image/ImageFile.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/window/KeyCodes.h"
#include "scene/SceneCamera.h"
#include "scene/TNode.h"
#include "scene/TNode_Desc.h"
#include "scene/TScene.h"
#include "scene/TTypeRegistry.h"

namespace {

// The editor's field of view: 0.9308423 rad across, 0.75 of it upwards.
constexpr float kEditorFovDegrees = 53.333333f;
constexpr uint32_t kEditorFogColor = 0xFFA0A0A0;

}  // namespace

// The callbacks let the parts reach each other through this object: a command that changes the
// selection, or a row picked in the node list, ends in Selection, and Selection reports back
// through OnSelectionChanged. They capture this, so the object must stay at one address for as
// long as its parts can call them. NodeList is given Commands, so Commands has to stay declared
// before it in the class.
C_App::C_App(TScene& scene, IGfxBackend& backend, const TEditorCommandLine& commandLine)
    : ICore(scene, backend),
      Selection(scene, Gui),
      Commands(scene),
      NodeList(scene, Gui, Commands),
      OptionsPanel(Gui, Device, Sound),
      CommandLine(commandLine) {
    Commands.Select = [this](TNode* node, TNode_GFX* modifier) { Selection.Select(node, modifier); };
    // Both holders of node pointers are told, since the selection and the node list each keep
    // their own.
    Commands.Forget = [this](const TNode* node) {
        Selection.Forget(node);
        NodeList.Forget(node);
    };
    NodeList.Select = [this](TNode* node) { Selection.Select(node); };
    NodeList.Report = [this](const std::string& text) { Status(text); };
    OptionsPanel.RequestReset = [this] { RequestDeviceReset(); };
    OptionsPanel.Applied = [this] { WriteSettingsFile(); };
    // The move tool is chosen only when something was copied, as with the "IDCP_CopyNode" button
    // in ControlPanel.
    Selection.CopySelected = [this] {
        if (Commands.CopySelected()) Selection.SetTool(CEditorSelection::kToolMove);
    };
    Selection.OnSelectionChanged = [this](TNode* node, TNode_GFX* modifier) { ShowTypePanel(node, modifier); };
}

// ---- settings: the recent scene files and the volumes -------------------------------------------

void C_App::SaveSettings(FILE* file) {
    TEditorSettings s;
    s.Recent = Recent;
    s.SoundVolume = Sound.EffectsVolume;
    s.MusicVolume = Sound.MusicVolume;
    // Hands back the lines LoadSettings put aside; without this, saving would drop them from the
    // file.
    s.Kept = KeptSettings;
    WriteEditorSettings(file, s);
}

// Counterpart of SaveSettings. The two lists are moved out of s, while the volumes are plain
// values and can still be read from it afterwards.
void C_App::LoadSettings(FILE* file) {
    TEditorSettings s = ReadEditorSettings(file, kMaxRecent);
    Recent = std::move(s.Recent);
    KeptSettings = std::move(s.Kept);
    // The sound manager holds the volumes from here on, before and after its output opens.
    Sound.SetEffectsVolume(s.SoundVolume);
    Sound.SetMusicVolume(s.MusicVolume);
}

// Erasing first keeps each path in the list once: adding C to A, B, C gives C, A, B. Paths are
// compared as exact text, and a ninth entry pushes out the oldest. The argument must not refer to
// an element of Recent, because the erase would change it before the insert reads it.
void C_App::AddRecent(const std::string& path) {
    std::erase(Recent, path);
    Recent.insert(Recent.begin(), path);
    if (Recent.size() > kMaxRecent) Recent.resize(kMaxRecent);
}

// ---- start-up ----------------------------------------------------------------------------------

void C_App::SetupRenderStates() {
    CRenderDevice& d = Device;
    // Render states carry 32-bit integers, so a float goes in as its bit pattern and not as a
    // converted number: 2200.0f is passed as 0x45098000, where a cast would pass 2200.
    auto floatState = [&](uint32_t state, float v) {
        uint32_t bits = 0;
        memcpy(&bits, &v, sizeof bits);
        d.SetRenderState(state, bits);
    };
    // Additive blending: the source is scaled by its alpha and added to what is already there, so
    // blended surfaces brighten and never darken the picture.
    d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    d.SetRenderState(RS_DESTBLEND, BLEND_ONE);
    // Linear table fog from 0 to 2200 in grey, no vertex fog: far geometry fades as in the saver.
    d.SetRenderState(RS_FOGCOLOR, kEditorFogColor);
    d.SetRenderState(RS_FOGTABLEMODE, FOG_LINEAR);
    d.SetRenderState(RS_FOGVERTEXMODE, FOG_NONE);
    floatState(RS_FOGSTART, 0.0f);
    floatState(RS_FOGEND, 2200.0f);
    // With the alpha test on, a pixel needs an alpha of at least 48 of 255, about 0.19, to be
    // drawn; 47 is dropped.
    d.SetRenderState(RS_ALPHAREF, 48);
    d.SetRenderState(RS_ALPHAFUNC, CMP_GREATEREQUAL);
    d.SetRenderState(RS_SPECULARENABLE, 0);
    d.SetRenderState(RS_NORMALIZENORMALS, 1);
    d.SetRenderState(RS_SHADEMODE, SHADE_GOURAUD);
    d.SetRenderState(RS_LIGHTING, 0);
    // Depth testing starts off here; Render switches it on at the start of each frame.
    d.SetRenderState(RS_ZENABLE, ZB_FALSE);
    d.SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    d.SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    d.SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    d.SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
    d.SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    d.SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    // Stage 1 multiplies its texture into the colour that stage 0 produced and reads the same
    // texture coordinates, set 0.
    d.SetTextureStageState(1, TSS_COLORARG1, TA_TEXTURE);
    d.SetTextureStageState(1, TSS_COLOROP, TOP_MODULATE);
    d.SetTextureStageState(1, TSS_COLORARG2, TA_CURRENT);
    d.SetTextureStageState(1, TSS_ALPHAOP, TOP_DISABLE);
    d.SetTextureStageState(1, TSS_TEXCOORDINDEX, 0);
    for (uint32_t s = 0; s < 4; ++s) {
        d.SetSamplerState(s, SAMP_MINFILTER, TEXF_LINEAR);
        d.SetSamplerState(s, SAMP_MAGFILTER, TEXF_LINEAR);
        d.SetSamplerState(s, SAMP_MIPFILTER, TEXF_LINEAR);
    }
    // Samplers 0 and 1 repeat their texture and sampler 2 clamps at the edge. Sampler 3 gets
    // filters above but no address mode here.
    for (uint32_t s = 0; s < 3; ++s) {
        const uint32_t address = s < 2 ? TADDRESS_WRAP : TADDRESS_CLAMP;
        d.SetSamplerState(s, SAMP_ADDRESSU, address);
        d.SetSamplerState(s, SAMP_ADDRESSV, address);
    }
    d.Transforms().SetWorld(Matrix());
    // Kept in a member because Move puts it back at each step while the scene is not running.
    EditorProjection = CameraProjection(kEditorFovDegrees);
    d.Transforms().SetProjection(EditorProjection);
}

// Places the camera 25 units from the point (0, 1.5, 0). The angle -0.41887902 is the pitch of -24
// degrees in radians, so the two must change together: X becomes about -22.84 and Y about 1.5 +
// 10.17 = 11.67.
void C_App::ResetCamera() {
    TSceneCamera& c = Scene.SceneCamera;
    c.Yaw = 0;
    c.Pitch = -24;
    c.Z = 0;
    c.X = std::cos(-0.41887902f) * -25.0f;
    c.Y = 1.5f - std::sin(-0.41887902f) * 25.0f;
}

// Only the main layout is required: without it start-up stops with false and a message in both the
// log and stderr. The windows shown further down are looked up by name, so the layout has to be
// read before them.
bool C_App::InitApplication() {
    CGuiDescription reader(Gui);
    if (!reader.LoadWindowFile(kLayoutFile)) {
        Log().Write("Cant read the editor layout %s", kLayoutFile);
        fprintf(stderr, "tavik-editor: cannot read %s (is the Data folder there?)\n", kLayoutFile);
        return false;
    }
    reader.LoadWindowFile(kTransformFile);
    PanelsShown = true;
    MouseFrozen = false;
    ResetCamera();
    Gui.Show("IDD_ControlPanel", true);
    Gui.Show("IDD_NODEED", true);
    Gui.Show("IDD_Status", true);
    MakeCursor();
    return true;
}

// Runs the base class first, then readies the camera, selection, panels and type buttons before
// any document exists. A new scene is begun even when the command line names a file, and a load
// that fails is reported in the status line without ending start-up.
void C_App::StartScene() {
    ICore::StartScene();
    ResetCamera();
    Selection.Reset();
    LoadPanels();
    BuildTypeButtons();
    Commands.NewScene();
    if (!CommandLine.Load.empty()) {
        std::string error;
        if (Commands.LoadScene(CommandLine.Load, error)) AddRecent(Commands.DocumentPath());
        else Status(error);
    }
    UpdateTitle();
}

void C_App::LoadPanels() {
    CGuiDescription reader(Gui);
    const TTypeRegistry& types = Scene.Types();
    // A type without a panel file gives null or an empty name and is passed over. A file that
    // cannot be read is logged and the remaining types still load.
    auto load = [&](const char* file) {
        if (!file || !*file) return;
        std::string path = file;
        // Backslashes become forward slashes, so a\b.txt is opened as a/b.txt and also works where
        // only the forward slash separates folders.
        for (char& c : path)
            if (c == '\\') c = '/';
        if (!reader.LoadPanelFile(path.c_str(), "IDD_NODEED")) Log().Write("Cant read the panel file %s", path.c_str());
    };
    for (int i = 0; i < types.NodeTypeCount(); i++) {
        TNode_Desc* d = types.NodeTypeAt(i);
        load(d->GetPanelFile());
        // Follows the load of the type's own file, so a panel defined there exists before rollouts
        // are built into it by name.
        if (TValueContainer* table = d->GetPropertyTable()) CPropertyRollouts::Build(Gui, d->GetPropertyPanel(), *table);
    }
    for (int i = 0; i < types.ModifierTypeCount(); i++) load(types.ModifierTypeAt(i)->GetPanelFile());
}

// ---- the frame ---------------------------------------------------------------------------------

void C_App::EditorInput() {
    // A modal picker or entry owns the mouse: nothing in the scene moves meanwhile.
    if (Gui.GetModal() != GuiManager::kNoModal) return;
    const TTransformState& t = Device.Transforms();
    float block[7];
    Mouse.CopyTo(block);
    TEditorMouse mouse = MakeEditorMouse(block, Input, Gui, t.GetView(), t.GetProjection());
    // Hidden panels still have their places in the GUI. Without this line a click where a panel
    // would be counts as a click on it and does not reach the scene.
    if (!PanelsShown) mouse.OverGui = false;
    Selection.OnMouse(mouse);
}

void C_App::EditorFrame() {
    // The selection's keys rest while a modal window is open and while the scene runs.
    if (Gui.GetModal() != GuiManager::kNoModal || Scene.IsSceneRunning()) return;
    Selection.ProcessKeys(Input);
}

void C_App::EditorDialogs() {
    Selection.ProcessDialogs();
    if (Scene.IsSceneRunning()) return;
    // A selected modifier comes before its node, so just one of the two panels is serviced in a
    // pass.
    if (TNode_GFX* m = Scene.SelectedModifier) m->RefreshPanel();
    else if (TNode* n = Scene.Selected) n->ApplyPanel();
}

void C_App::ProcessMouse() {
    // The mouse turns the camera only when the panels are hidden or the scene runs; otherwise it
    // belongs to the panels and the selection.
    if (PanelsShown && !Scene.IsSceneRunning()) return;
    // A wheel reading of 120 changes the speed by 0.06. The clamp keeps it above zero, so the
    // camera can always be moved.
    FlySpeed = std::clamp(FlySpeed + Input.MouseWheel() * 0.0005f, 0.25f, 25.0f);
    TSceneCamera& c = Scene.SceneCamera;
    c.Yaw -= Input.MouseDX() * 0.25f;
    if (c.Yaw > 359) c.Yaw -= 360;
    if (c.Yaw < 0) c.Yaw += 359;
    // Each unit of mouse travel is a quarter of a degree. The limit of 88 stops short of looking
    // straight up or down.
    c.Pitch = std::clamp(c.Pitch - Input.MouseDY() * 0.25f, -88.0f, 88.0f);
}

// Turns the Velocity that ProcessKeys left into a step scaled by time: at FlySpeed 1 and 16 ms, k
// is 0.16, or 10 units a second for a velocity of length 1. The view is set even when nothing
// moved, because ProcessMouse may have turned the camera.
void C_App::Move(float elapsedMs) {
    TSceneCamera& c = Scene.SceneCamera;
    const float k = FlySpeed * elapsedMs * 0.01f;
    c.X += Velocity.x * k;
    c.Y += Velocity.y * k;
    c.Z += Velocity.z * k;
    Device.Transforms().SetView(SceneCameraView(c));
    // While the scene runs, the projection is left as it stands.
    if (!Scene.IsSceneRunning()) Device.Transforms().SetProjection(EditorProjection);
}

void C_App::DrawOverlays() {
    // Sixty points make thirty lines of the ground grid: the first fifteen run along Z at x from
    // -7 to 7, the other fifteen along X at z from -7 to 7.
    CMarkerShapes& markers = Device.Markers();
    Vec3 lines[60];
    for (int i = 0; i < 15; i++) {
        const float v = float(i - 7);
        lines[i * 2] = {v, 0, -7};
        lines[i * 2 + 1] = {v, 0, 7};
        lines[30 + i * 2] = {-7, 0, v};
        lines[30 + i * 2 + 1] = {7, 0, v};
    }
    for (int i = 0; i < 30; i++) {
        const uint32_t color = (i % 15 == 7) ? 0xFF333333 : 0xFF777777;
        markers.DrawWorldLines(&lines[i * 2], 2, false, color);
    }
    if (TNode* n = Scene.Selected; n && n->BoxShown) DrawBox(*n);
    // The node whose list row is under the mouse gets its box whether or not its BoxShown is set.
    if (TNode* n = NodeList.NodeAt(Mouse.X, Mouse.Y)) DrawBox(*n);
}

// The box is stored relative to the node's position and drawn along the world axes; the node's
// rotation plays no part. The 24 points are 12 pairs, one for each edge, so a change must keep
// them in twos.
void C_App::DrawBox(const TNode& n) {
    const TBox& b = n.Box;
    const Vec3 p = n.Position;
    const float x0 = p.x + b.minX, x1 = p.x + b.maxX, y0 = p.y + b.minY, y1 = p.y + b.maxY;
    const float z0 = p.z + b.minZ, z1 = p.z + b.maxZ;
    const Vec3 e[24] = {{x0, y0, z0}, {x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1},
                        {x1, y1, z1}, {x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0},
                        {x1, y0, z0}, {x1, y1, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y1, z0}, {x1, y1, z0},
                        {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}, {x1, y0, z1}, {x0, y0, z1}, {x0, y1, z1}};
    Device.Markers().DrawWorldLines(e, 24, false, 0xFFFFFFFF);
}

// The order matters: overlays, scene and selection come before post-processing, and the panels
// after it, so effects do not alter them. While the scene runs, only the scene and post-processing
// are drawn.
void C_App::Render() {
    CRenderDevice& d = Device;
    d.BeginScene();
    d.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF2B4442, 1.0f);
    d.SetRenderState(RS_ZENABLE, ZB_TRUE);
    d.SetRenderState(RS_FILLMODE, Wireframe ? FILL_WIREFRAME : FILL_SOLID);
    const bool editing = !Scene.IsSceneRunning();
    if (editing) DrawOverlays();
    Scene.Render();
    if (editing) Selection.Draw(d);
    PostProcess.Run();
    if (PanelsShown && editing) {
        // The scene leaves its own states and depths behind. Solid fill keeps the panels whole in
        // wireframe mode, and clearing depth keeps near geometry from hiding them.
        d.SetRenderState(RS_FILLMODE, FILL_SOLID);
        d.Clear(CLEAR_ZBUFFER, 0, 1.0f);
        d.SetRenderState(RS_LIGHTING, 0);
        d.SetRenderState(RS_CULLMODE, CULL_NONE);
        d.SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
        d.SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
        Gui.DrawGui();
        if (HasWindow()) DrawCursor();
    }
    d.EndScene();
    FrameCounter += 1;
    d.Present();
    // Comes after Present because the front buffer is what gets read. The + 1 counts the frame
    // just shown: with Frames at 10 the picture is taken when FramesDrawn is 9. The test for a
    // positive Frames also guards the cast to unsigned.
    if (!CommandLine.Screenshot.empty() && CommandLine.Frames > 0 && FramesDrawn + 1 >= uint64_t(CommandLine.Frames))
        TakeScreenshot();
}

void C_App::TakeScreenshot() {
    const int w = int(Device.PresentParams.Width), h = int(Device.PresentParams.Height);
    TImage image;
    // The steps stop at the first that fails, so no file is written from an image that was not
    // read.
    bool ok = image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, uint32_t(w), uint32_t(h), 1, 1) &&
              Device.Gfx()->ReadFrontBuffer(0, 0, w, h, image.LevelData(0, 0)) &&
              SaveImageFile(CommandLine.Screenshot.c_str(), image);
    if (!ok) fprintf(stderr, "tavik-editor: cannot save %s\n", CommandLine.Screenshot.c_str());
    // The empty name stops Render from taking a second picture should another frame be drawn
    // before the program ends.
    CommandLine.Screenshot.clear();
    // Ends the program without the unsaved-changes question; the exit code tells a calling script
    // whether the picture was saved.
    Destroy(ok ? 0 : 1);
}
