// A model on its own: an EMD with the graph beside it, or a model of another format imported on
// the fly into a temporary folder, framed to fit its box and turned with an orbit camera.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "MeshImport.h"
#include "ViewTool.h"
#include "app/TypeTable.h"
#include "mesh/CClipLoader.h"
#include "mesh/CMeshManager.h"
#include "mesh/CMeshRenderer.h"
#include "mesh/TEMDMesh.h"
#include "mesh/TNode_Model.h"
#include "platform/Clock.h"
#include "platform/FrameLimiter.h"
#include "platform/Text.h"
#include "platform/gfx/GLDevice.h"
#include "platform/window/Events.h"
#include "platform/window/KeyCodes.h"
#include "platform/window/Window.h"
#include "render/BufferManager.h"
#include "render/CEffectManager.h"
#include "render/CTextureManager.h"
#include "render/Math.h"
#include "render/RenderDevice.h"
#include "scene/TScene.h"
#include "scene/TSceneServices.h"
#include "scene/TTypeRegistry.h"

namespace {

namespace fs = std::filesystem;

constexpr float kFieldOfView = 0.8f;  // radians, vertical
// Time between off-screen frames, equal to 25 frames a second.
constexpr float kStepSeconds = 0.04f;

// A soft ambient, a warm key light from above on the camera's side and a cool fill from the
// other side, so the model's shape reads without a scene of its own. A light shines along the
// negative of its rotation's second row.
constexpr const char kLightRig[] = R"(<Scene><SceneObjects>
<Node><Name val="Ambient"/><Type val="AmbientLight"/><Properties>
  <ActiveOnStartUp val="1"/><ShowOnStartUp val="1"/><R val="0.35"/><G val="0.35"/><B val="0.38"/></Properties></Node>
<Node><Name val="Key"/><Type val="DirectionLight"/><Properties>
  <ActiveOnStartUp val="1"/><ShowOnStartUp val="1"/>
  <m11 val="1"/><m12 val="0"/><m13 val="0"/><m21 val="0.3"/><m22 val="0.7"/><m23 val="-0.65"/>
  <m31 val="0"/><m32 val="0.68"/><m33 val="0.73"/><R val="0.9"/><G val="0.85"/><B val="0.75"/></Properties></Node>
<Node><Name val="Fill"/><Type val="DirectionLight"/><Properties>
  <ActiveOnStartUp val="1"/><ShowOnStartUp val="1"/>
  <m11 val="0"/><m12 val="1"/><m13 val="0"/><m21 val="-0.8"/><m22 val="0.3"/><m23 val="-0.5"/>
  <m31 val="0.5"/><m32 val="0"/><m33 val="-0.8"/><R val="0.25"/><G val="0.3"/><B val="0.4"/></Properties></Node>
</SceneObjects></Scene>)";

// The EMD to show and the graph beside it; an import lives in a folder removed at the end.
struct TModelFiles {
    std::string Folder;  // ends with '/'
    // A bare file name; the loaders get it together with Folder.
    std::string Mesh;
    std::string Graph;  // empty: none
    // Set only for an import. While it is empty, the destructor deletes nothing, which protects
    // the folder of an EMD opened in place.
    std::string Scratch;

    // The error code form keeps remove_all from throwing out of a destructor. A copy of this
    // struct would delete the folder when it ended, so it is passed by reference.
    ~TModelFiles() {
        std::error_code ec;
        if (!Scratch.empty()) fs::remove_all(Scratch, ec);
    }
};

// A graph is found by the mesh's own name with .eap in either letter case.
std::string GraphBeside(const fs::path& mesh) {
    // For walk.emd this tries walk.eap and then walk.EAP; the first one that exists wins. Only the
    // name is returned, since the graph shares the mesh's folder.
    for (const char* ext : {".eap", ".EAP"}) {
        fs::path graph = mesh;
        graph.replace_extension(ext);
        std::error_code ec;
        if (fs::is_regular_file(graph, ec)) return graph.filename().string();
    }
    return {};
}

// Fills in the folder and names that the mesh and graph loaders take. It must run before the
// working directory changes, as the given path may be relative.
bool PrepareModel(const std::string& file, TModelFiles& out) {
    std::error_code ec;
    const fs::path path = fs::absolute(file, ec);
    if (ec || !fs::is_regular_file(path, ec)) {
        fprintf(stderr, "tavik-view: cannot read the model %s\n", file.c_str());
        return false;
    }
    // An EMD is used where it lies, with nothing copied. Other files go through the importer
    // below.
    if (EndsWithNoCase(file, ".emd")) {
        out.Folder = path.parent_path().string() + "/";
        out.Mesh = path.filename().string();
        out.Graph = GraphBeside(path);
        return true;
    }
    std::string templ = (fs::temp_directory_path(ec) / "tavik-view-XXXXXX").string();
    // mkdtemp replaces the six X characters inside the string itself, so templ has to be writable
    // and holds the real folder name afterwards.
    if (!mkdtemp(templ.data())) {
        fprintf(stderr, "tavik-view: cannot make a temporary folder\n");
        return false;
    }
    // Recorded before the import starts, so that a failed import also has its folder removed.
    out.Scratch = templ;
    const std::string base = path.stem().string().empty() ? "model" : path.stem().string();
    TImportResult result;
    std::string error;
    // The import is written only if reading it succeeded, and whichever step fails has the error
    // string to explain itself. For rock.obj the result is rock.EMD in the temporary folder.
    if (!ImportModel(path.c_str(), base.c_str(), TImportOptions{}, result, &error) ||
        !WriteImport(result, (templ + "/" + base + ".EMD").c_str(), &error)) {
        fprintf(stderr, "tavik-view: cannot import %s: %s\n", file.c_str(), error.c_str());
        return false;
    }
    for (const std::string& note : result.Notes) fprintf(stderr, "tavik-view: %s\n", note.c_str());
    out.Folder = templ + "/";
    out.Mesh = base + ".EMD";
    if (result.HasGraph) out.Graph = result.GraphFileName;
    return true;
}

// A camera on a sphere around Centre, with angles in radians. With yaw and pitch both zero the eye
// is straight out along negative z.
struct TOrbit {
    Vec3 Centre;
    float Radius = 1;
    float Yaw = 0.6f, Pitch = 0.3f, Distance = 1;

    // Far enough that the box's bounding sphere fits the height of the picture, with a margin for
    // limbs that an animation swings out of the box.
    void Frame() {
        Yaw = 0.6f;
        Pitch = 0.3f;
        // A sphere just touches the view cone when radius / distance equals the sine of half the
        // angle; the tangent would put the eye too close. With sin(0.4) = 0.389, a radius of 1
        // gives a distance of about 2.82, margin included.
        Distance = 1.1f * Radius / std::sin(kFieldOfView * 0.5f);
    }
    // At the starting angles the offset from the centre is about (0.54, 0.30, -0.79) times the
    // distance, so the camera looks from slightly above.
    Vec3 Eye() const {
        return {Centre.x + std::sin(Yaw) * std::cos(Pitch) * Distance, Centre.y + std::sin(Pitch) * Distance,
                Centre.z - std::cos(Yaw) * std::cos(Pitch) * Distance};
    }
};

// Model starts as null and must be set before FitView, Play or DrawBones is called. FitView in
// turn must come before the first Draw, which takes its clip distances from the orbit.
struct TModelView {
    TModelView(CRenderDevice& device, TScene& scene) : Device(device), Scene(scene) {}
    CRenderDevice& Device;
    TScene& Scene;
    TNode_Model* Model = nullptr;
    TOrbit Orbit;
    bool Wireframe = false;
    bool ShowBones = false;

    void FitView() {
        // Marks the node as changed and updates it with no time passing, so the world corners read
        // below are current and no animation time is used up.
        Model->Dirty = 2;
        Model->Update(0);
        // Starting from a real corner and not from zero keeps a model that lies far from the
        // origin from getting a box that reaches back to it.
        Vec3 lo = Model->WorldCorners[0], hi = lo;
        for (const Vec3& c : Model->WorldCorners) {
            lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
            hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
        }
        Orbit.Centre = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
        const Vec3 half{(hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f};
        // Half the box's diagonal: a box of 2 x 2 x 1 gives sqrt(1 + 1 + 0.25) = 1.5. The lower
        // limit keeps a model without extent from giving a zero distance, where the eye would fall
        // on the centre and both clip planes would be at zero.
        Orbit.Radius = std::max(std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z), 0.01f);
        Orbit.Frame();
    }

    // Keys 0-9 play the graph: 0 from its start, 1-9 its nodes in file order.
    void Play(int key) {
        TAnimGraph* graph = Model->AnimGraph.get();
        if (!graph) return;
        if (key == 0) {
            graph->Reset();
        } else if (key <= int(graph->Nodes.size())) {
            // Key 1 means index 0. A key beyond the last node is ignored, so with three nodes key
            // 4 does nothing.
            graph->Transition(&graph->Nodes[size_t(key - 1)], 0.2f);
            printf("playing %s\n", graph->Nodes[size_t(key - 1)].Name);
        }
    }

    void DrawBones() {
        TAnimGraph* graph = Model->AnimGraph.get();
        TEMDMesh* mesh = Model->Mesh();
        if (!graph || !mesh || graph->Bones.empty()) return;
        // Must come before the points are computed, because they are multiplied by the mesh's
        // World matrix, which this call brings up to date for this node.
        Model->ApplyTransform(*mesh);
        std::vector<Vec3> lines;
        // The bone's position is the translation in the fourth row of its sampled matrix; the
        // mesh's World matrix then takes it into the scene.
        auto at = [&](const TAnimGraphBone& b) {
            return Vec3TransformCoord(Vec3{b.Sampled._41, b.Sampled._42, b.Sampled._43}, mesh->World);
        };
        for (const TAnimGraphBone& b : graph->Bones) {
            // A bone without a valid parent gets no line, but the second loop still marks its
            // joint.
            if (b.Parent < 0 || size_t(b.Parent) >= graph->Bones.size()) continue;
            // Each bone adds two points, parent first, and each pair is one separate line.
            lines.push_back(at(graph->Bones[size_t(b.Parent)]));
            lines.push_back(at(b));
        }
        // With the depth test off the bones show through the mesh. It is turned on again at the
        // end.
        Device.SetRenderState(RS_ZENABLE, ZB_FALSE);
        // The points are in world space already, so any other world matrix would move them a
        // second time.
        Device.Transforms().SetWorld(Matrix::Identity());
        if (!lines.empty()) Device.Markers().DrawWorldLines(lines.data(), uint32_t(lines.size()), false, 0xFFFFE040);
        for (const TAnimGraphBone& b : graph->Bones) {
            Vec3 p = at(b);
            // The joint size follows the model: a radius of 2 gives spheres of 0.03.
            Device.Markers().DrawSphere(p.x, p.y, p.z, Orbit.Radius * 0.015f, 0xFFFF8020);
        }
        Device.SetRenderState(RS_ZENABLE, ZB_TRUE);
    }

    void Draw(float seconds) {
        // Advances the animation before anything is drawn, so the mesh and the bones over it show
        // the same moment.
        Scene.Update(seconds);
        GfxViewport vp = Device.GetViewport();
        const float aspect = vp.Height ? float(vp.Width) / float(vp.Height) : 1.0f;
        TTransformState& t = Device.Transforms();
        // The clip planes move with the camera. At a distance of 2.82 they are at about 0.028 and
        // 28, and their ratio stays 1 to 1000 at any zoom, so depth precision does not suffer.
        t.SetProjection(MatrixPerspectiveFovLH(kFieldOfView, aspect, Orbit.Distance * 0.01f, Orbit.Distance * 10.0f));
        t.SetView(MatrixLookAtLH(Orbit.Eye(), Orbit.Centre, {0, 1, 0}));
        t.SetWorld(Matrix::Identity());
        Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF30343C, 1.0f);
        Device.BeginScene();
        Device.SetRenderState(RS_LIGHTING, 0);
        Device.SetRenderState(RS_ZENABLE, ZB_TRUE);
        Device.SetRenderState(RS_FILLMODE, Wireframe ? FILL_WIREFRAME : FILL_SOLID);
        Scene.Render();
        // Wireframe is meant for the scene alone, so solid filling returns before the bones are
        // drawn.
        Device.SetRenderState(RS_FILLMODE, FILL_SOLID);
        if (ShowBones) DrawBones();
        Device.EndScene();
        Device.Present();
    }
};

}  // namespace

int RunModelView(const TViewOptions& given) {
    TViewOptions options = given;
    std::error_code absoluteError;
    // The working directory changes to the Data folder's below; the picture stays where asked.
    if (!options.Out.empty()) options.Out = fs::absolute(options.Out, absoluteError).string();
    // Declared before the device and the managers, so it is destroyed after them and an import's
    // temporary folder lasts as long as they do.
    TModelFiles files;
    if (!PrepareModel(options.File, files)) return 1;
    const std::string data = ViewDataFolder(options);
    // A missing Data folder only gives a warning. The run continues in the current working
    // directory.
    if (data.empty())
        fprintf(stderr, "tavik-view: no Data folder with the shaders found; name one with --data DIR\n");

    const bool offscreen = !options.Out.empty();
    const int width = options.Width ? options.Width : offscreen ? 640 : 800;
    const int height = options.Height ? options.Height : offscreen ? 480 : 600;
    CWindow window;
    CGLBackend backend;
    CRenderDevice device(backend);
    if (!OpenViewDevice(options, window, device, width, height)) return 1;

    CBufferManager buffers(device);
    CTextureManager textures(device);
    CEffectManager effects;
    CMeshRenderer renderer(device, buffers, &textures);
    CMeshManager meshes;
    CClipLoader clips;
    TTypeRegistry types;
    // Node types must be registered before the light rig is loaded and the model node is created,
    // since both ask for types by name.
    RegisterAllTypes(types);
    TScene scene(types);
    textures.Init(FMT_X8R8G8B8);
    // The effects and the editor's marker meshes are read from "Data/..." under the working
    // directory; the model's own paths are absolute by now.
    if (!data.empty()) EnterDataParent(data);
    effects.SetDevice(device.Gfx());
    effects.LoadAll();
    meshes.SetDevice(&renderer);
    clips.FallbackFolder = files.Folder;
    TSceneServices services;
    services.Transforms = &device.Transforms();
    services.Device = &device;
    services.Buffers = &buffers;
    services.Textures = &textures;
    services.Effects = &effects;
    services.Meshes = &meshes;
    services.Clips = &clips;
    services.MeshRenderer = &renderer;
    scene.SetServices(services);

    // The array's size includes the closing zero byte, which is not part of the text.
    scene.LoadSceneText(kLightRig, sizeof kLightRig - 1);
    // The cast gives null both when no node was made and when it is of another class, so one test
    // covers both.
    auto* model = dynamic_cast<TNode_Model*>(scene.CreateNode("Model"));
    int result = 0;
    if (!model) {
        fprintf(stderr, "tavik-view: no model node type\n");
        result = 1;
    } else {
        model->SetName("Model");
        CopyText(model->Technique, "Phong");
        model->LoadMesh(files.Mesh.c_str(), files.Folder.c_str());
        if (!files.Graph.empty()) model->LoadAnimGraph(files.Graph.c_str(), files.Folder.c_str());
        // Success is judged by whether the node now has a mesh. The graph is optional and is not
        // checked.
        if (!model->Mesh()) {
            fprintf(stderr, "tavik-view: cannot load the mesh %s\n", options.File.c_str());
            result = 1;
        }
    }
    if (result == 0) {
        // Set before FitView measures the model, so the camera is framed for this scale.
        model->ScaleXYZ = {1, 1, 1};
        // Lists at most nine nodes, because Play can reach no more with the digit keys.
        if (TAnimGraph* graph = model->AnimGraph.get())
            for (size_t i = 0; i < graph->Nodes.size() && i < 9; ++i) printf("key %zu: %s\n", i + 1, graph->Nodes[i].Name);
        scene.StartRunning();
        TModelView view(device, scene);
        view.Model = model;
        view.FitView();
        if (offscreen) {
            // Zero or a negative count still draws one frame, so there is something to save.
            const int frames = options.Frames > 0 ? options.Frames : 1;
            // The first frame takes no time, so N frames end at (N - 1) * 0.04 seconds: 26 frames
            // show the model at 1.0 second. Only the last one is saved.
            for (int f = 0; f < frames; ++f) view.Draw(f ? kStepSeconds : 0.0f);
            if (!SaveViewFrame(device, options.Out, width, height)) result = 1;
        } else {
            CFrameLimiter limiter;
            limiter.SetMaxFPS(60);
            bool running = true, dragging = false;
            uint32_t last = ClockMilliseconds();
            for (int frame = 0; running && (options.Frames < 0 || frame < options.Frames); ++frame) {
                PumpEvents([&](const TWindowEvent& e) {
                    switch (e.Type) {
                        case WindowEventType::Quit:
                        case WindowEventType::Close: running = false; break;
                        // Only button 0 starts or ends a drag. Pressing or releasing another
                        // button in the middle leaves it as it was.
                        case WindowEventType::MouseDown: dragging = dragging || e.Button == 0; break;
                        case WindowEventType::MouseUp: dragging = dragging && e.Button != 0; break;
                        case WindowEventType::MouseMove:
                            if (dragging) {
                                // A drag of 100 pixels turns the camera by one radian. Pitch stops
                                // at 1.5, just short of a right angle (about 1.571), where the
                                // view would be parallel to the up vector and the look-at matrix
                                // would break down.
                                view.Orbit.Yaw -= float(e.DX) * 0.01f;
                                view.Orbit.Pitch = std::clamp(view.Orbit.Pitch + float(e.DY) * 0.01f, -1.5f, 1.5f);
                            }
                            break;
                        case WindowEventType::MouseWheel:
                            // One wheel step of 120 multiplies the distance by 0.9, and a step
                            // back divides by it, so equal steps cancel out. The limits follow the
                            // radius, so small and large models zoom alike.
                            view.Orbit.Distance = std::clamp(view.Orbit.Distance * std::pow(0.9f, float(e.Wheel) / 120.0f),
                                                             view.Orbit.Radius * 0.2f, view.Orbit.Radius * 50.0f);
                            break;
                        case WindowEventType::KeyDown:
                            // The codes for 1 to 9 are consecutive and 0 comes after 9, so 0 has
                            // its own test and DIK_1 + 8 is the key 9.
                            if (e.Key == DIK_ESCAPE || e.Key == DIK_Q) running = false;
                            else if (e.Key == DIK_W) view.Wireframe = !view.Wireframe;
                            else if (e.Key == DIK_B) view.ShowBones = !view.ShowBones;
                            else if (e.Key == DIK_R) view.Orbit.Frame();
                            else if (e.Key == DIK_0) view.Play(0);
                            else if (e.Key >= DIK_1 && e.Key <= DIK_1 + 8) view.Play(e.Key - DIK_1 + 1);
                            break;
                        default: break;
                    }
                });
                const uint32_t now = ClockMilliseconds();
                // Real elapsed time drives the animation, so its speed does not depend on the
                // frame rate. The unsigned difference also survives a wrap of the counter.
                view.Draw(float(now - last) * 0.001f);
                last = now;
                limiter.Wait();
            }
        }
    }
    // Failures to make the node or load its mesh come through here too. The scene is emptied while
    // its services still exist, the mesh manager then lets go of the renderer, and the device goes
    // last because the managers were built on it.
    scene.Clear();
    scene.SetServices({});
    meshes.SetDevice(nullptr);
    effects.Release();
    textures.FreeAll();
    buffers.Release();
    device.Release();
    return result;
}
