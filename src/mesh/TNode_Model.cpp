/*
 * Draws a scene node from a mesh it shares with other nodes and an animation graph it owns.
 * Loading a mesh marks the node dirty; Update then rebuilds World and the culling corners, moves
 * the alpha towards its target and advances the graph. Render and LocatorFrame put this node's
 * state into the shared mesh, use it and detach the graph again. The fade commands only set a
 * target and a speed, leaving the alpha to Update, while OnStart and OnStop save and restore it.
 */
#include "mesh/TNode_Model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "mesh/AnimSceneSink.h"
#include "mesh/CClipLoader.h"
#include "mesh/CMeshRenderer.h"
#include "mesh/TEMDMesh.h"
#include "platform/Text.h"
#include "render/CEffectManager.h"
#include "render/Math.h"
#include "render/RenderDevice.h"
#include "scene/MoveTowards.h"
#include "scene/SceneLights.h"
#include "scene/SceneValues.h"
#include "scene/TScene.h"

namespace {

constexpr const char* kMarkerMesh = "Sphere.EMD";
constexpr const char* kMarkerFolder = "Data/Editor/Meshes/";
constexpr const char* kMeshFolder = "Data/Meshes/";
constexpr const char* kFallbackEffect = "Single";
constexpr float kMinVisibleAlpha = 0.05f;

const char* const kRotationKeys[3][3] = {{"m11", "m12", "m13"}, {"m21", "m22", "m23"}, {"m31", "m32", "m33"}};

}  // namespace

TNode_Model::TNode_Model() = default;
TNode_Model::~TNode_Model() = default;

TNode_Model& TNode_Model::operator=(const TNode_Model& o) {
    if (this == &o) return *this;
    TNode::operator=(o);
    MeshHandle = o.MeshHandle;
    for (int i = 0; i < 8; ++i) WorldCorners[i] = o.WorldCorners[i];
    for (int i = 0; i < 4; ++i) Color[i] = o.Color[i];
    AlphaRef = o.AlphaRef;
    FadeSpeed = o.FadeSpeed;
    TargetAlpha = o.TargetAlpha;
    SavedAlpha = o.SavedAlpha;
    CopyText(Technique, o.Technique);
    // The graph is held by a unique_ptr and has its own playback state, so the copy loads one by
    // name instead of sharing it.
    LoadAnimGraph(o.AnimGraphName);
    Dirty = 2;
    return *this;
}

const TSceneServices& TNode_Model::Services() const { return ServicesOf(Scene); }

// Looks the mesh up by handle index on each call and gives null without a mesh manager, so callers
// have to check the result.
TEMDMesh* TNode_Model::Mesh() const {
    const TSceneServices& s = Services();
    return s.Meshes ? s.Meshes->Get(MeshHandle.Index) : nullptr;
}

void TNode_Model::Init() {
    RenderOrder = 1;
    for (int i = 0; i < 4; ++i) Color[i] = 1;
    AlphaRef = 0.1f;
    FadeSpeed = 1;
    TargetAlpha = SavedAlpha = 1;
    CopyText(Technique, kFallbackEffect);
    // A new node shows the marker sphere until a file name replaces it.
    LoadMesh(kMarkerMesh, kMarkerFolder);
    if (!Scene) return;
    Scene->RegisterRender(this, 1);
    Scene->AddToTypeIndex(this, "Model");
}

void TNode_Model::Release() {
    // The graph goes first, and even without a scene, because its command sink was made from that
    // scene.
    AnimGraph.reset();
    if (!Scene) return;
    Scene->UnregisterRender(this);
    Scene->RemoveFromTypeIndex(this, "Model");
}

void TNode_Model::LoadMesh(const char* name, const char* folder) {
    const TSceneServices& s = Services();
    // Remembers which manager the handle came from; OnServicesChanged compares it to decide
    // whether to load again.
    MeshSource = s.Meshes;
    if (s.Meshes) {
        MeshHandle = s.Meshes->Load(name, folder);
    } else {
        // Without a manager only the names are kept, so the node can still be saved and
        // OnServicesChanged can load the mesh later.
        MeshHandle = TMeshHandle();
        CopyText(MeshHandle.FileName, name);
        CopyText(MeshHandle.Folder, folder);
    }
    // Dirty counts down in Update, so the bounds are rebuilt in each of the next two updates.
    Dirty = 2;
}

void TNode_Model::LoadAnimGraph(const char* name, const char* folder) {
    CopyText(AnimGraphName, name ? name : "");
    CopyText(GraphFolder, folder ? folder : kMeshFolder);
    GraphSource = Services().Clips;
    // The old graph is dropped before the name is tested, which makes loading an empty name the
    // way to remove the animation.
    AnimGraph.reset();
    if (!AnimGraphName[0]) return;
    AnimGraph = std::make_unique<TAnimGraph>();
    AnimGraph->Clear();
    if (Scene) AnimGraph->SetSink(MakeSceneCommandSink(*Scene), kAnimCommandSink);
    const TSceneServices& s = Services();
    // The mesh is shared, so the graph is attached to it for each use only (Render,
    // LocatorFrame), not here.
    if (s.Clips) s.Clips->LoadGraph(*AnimGraph, AnimGraphName, GraphFolder);
}

void TNode_Model::OnServicesChanged() {
    const TSceneServices& s = Services();
    if (s.Meshes != MeshSource) {
        const TMeshHandle old = MeshHandle;  // LoadMesh rewrites the handle it reads the names from
        LoadMesh(old.FileName, old.Folder);
    }
    if (s.Clips != GraphSource && AnimGraphName[0]) {
        // LoadAnimGraph writes into AnimGraphName and GraphFolder, so it is given copies rather
        // than the buffers it overwrites.
        char name[128], folder[128];
        CopyText(name, AnimGraphName);
        CopyText(folder, GraphFolder);
        LoadAnimGraph(name, folder);
    }
}

void TNode_Model::DeclareProperties(TPropertyTable<TNode_Model>& t) {
    // Each accessor captures its row and column by value, because it is used after the loop
    // variables are gone.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t.Float(kRotationKeys[r][c], "", [r, c](TNode_Model& n) -> float& { return n.Rotation.m[r][c]; });
    // The folder is read first, and only a file name loads a mesh.
    t.Section(
        "FileName",
        [](TNode_Model& n, TSceneWriter& w, int level) {
            w.Text(level, "FileName", n.MeshHandle.FileName);
            w.Text(level, "Path", n.MeshHandle.Folder);
        },
        [](TNode_Model& n, const tinyxml2::XMLElement* e) {
            char file[128] = {};
            char folder[128] = {};
            CopyText(folder, kMeshFolder);
            ReadText(e, "Path", folder);
            if (ReadText(e, "FileName", file)) n.LoadMesh(file, folder);
        });
    t.Section(
        "AnimGraphName",
        [](TNode_Model& n, TSceneWriter& w, int level) { w.Text(level, "AnimGraphName", n.AnimGraphName); },
        [](TNode_Model& n, const tinyxml2::XMLElement* e) {
            char graph[128] = {};
            if (ReadText(e, "AnimGraphName", graph)) n.LoadAnimGraph(graph);
        });
    // This spelling is part of the scene format: a changed key would no longer match files written
    // with it.
    t.Text("Techique", "", &TNode_Model::Technique);
    const char* const colorKeys[4] = {"R", "G", "B", "Alpha"};
    for (int i = 0; i < 4; ++i) t.Float(colorKeys[i], "", [i](TNode_Model& n) -> float& { return n.Color[i]; });
    t.Float("AlphaRef", "", &TNode_Model::AlphaRef);
}

void TNode_Model::ReadProperties(const tinyxml2::XMLElement* e) {
    TNode::ReadProperties(e);
    // Without this the next running Update would fade the loaded alpha away: a file with 0.4 would
    // climb towards the target of 1 set by Init.
    TargetAlpha = Color[3];
    Dirty = 2;
}

// Only the x scale is used, as the height of the mesh. UpdateWorld comes last because it combines
// the scale, rotation and position set before it. The method is const for the node but changes the
// shared mesh.
void TNode_Model::ApplyTransform(TEMDMesh& mesh) const {
    mesh.SetHeight(ScaleXYZ.x);
    mesh.SetRotation(Rotation);
    mesh.SetPosition(Position.x, Position.y, Position.z);
    mesh.UpdateWorld();
}

void TNode_Model::RebuildBounds() {
    TEMDMesh* mesh = Mesh();
    if (!mesh) {
        // With no mesh the node still gets a usable frame, and its box shrinks to a point, putting
        // all eight corners at Position.
        World = Rotation;
        World._41 = Position.x;
        World._42 = Position.y;
        World._43 = Position.z;
        Box = TBox{0, 0, 0, 0, 0, 0};
    } else {
        ApplyTransform(*mesh);
        World = mesh->World;
        // HalfBox is already centred and scaled, so only the rotation is applied here; the
        // position is added to the corners below, and Box itself stays relative to the node.
        Box = TransformBox(mesh->HalfBox, Rotation);
    }
    BoxCorners(Box, WorldCorners);
    for (Vec3& c : WorldCorners) c = c + Position;
}

void TNode_Model::Update(float dt) {
    if (Dirty > 0) {
        --Dirty;
        RebuildBounds();
    }
    // The fade advances only while the scene runs, whereas the graph below is updated in either
    // case.
    if (Scene && Scene->IsSceneRunning()) Color[3] = MoveTowards(Color[3], TargetAlpha, FadeSpeed, dt);
    if (AnimGraph) AnimGraph->Update(dt);
}

void TNode_Model::Render() {
    const TSceneServices& s = Services();
    if (!s.MeshRenderer || !s.Effects) return;
    CRenderDevice& device = s.MeshRenderer->Device();
    TTransformState& transforms = device.Transforms();
    // Culling uses the corners from the last RebuildBounds, so a change to the transform has no
    // effect here until Update has handled it.
    if (Color[3] < kMinVisibleAlpha || !transforms.IsBoxVisible(WorldCorners)) return;
    TEMDMesh* mesh = Mesh();
    if (!mesh) return;

    // The fraction comes from the file: kept within a byte before it becomes one.
    mesh->AlphaRef = static_cast<int>(std::clamp(std::isfinite(AlphaRef) ? AlphaRef : 0.0f, 0.0f, 1.0f) * 255);
    mesh->Blend = false;
    mesh->World = World;
    // Attached for this draw only: the mesh may be shown by other nodes with other graphs.
    mesh->AttachAnimation(AnimGraph.get());
    if (Color[3] < 1) mesh->Blend = mesh->AlphaTest = true;

    CEffectManager& effects = *s.Effects;
    TEffectHandle effect = effects.Find(Technique);
    // An unknown technique, or a device without 2.0 vertex shaders, falls back to the "Single"
    // effect.
    if (effect.Index < 0 || !device.IsVertexShaderSupported(2, 0)) effect = effects.Find(kFallbackEffect);

    // World has to be set before the combined matrix is read below; it is put back to identity
    // once the parameters are filled in.
    transforms.SetWorld(World);
    const Matrix& view = transforms.GetView();
    const Matrix& invView = transforms.GetInvView();
    // The fourth row of the inverse view matrix is the camera's position in world space.
    const float eye[4] = {invView._41, invView._42, invView._43, 1};
    effects.SetFloatArray(effect, "Color", Color, 4);
    effects.SetFloatArray(effect, "view_position", eye, 4);
    effects.SetMatrix(effect, "matWorldViewProj", transforms.GetWorldViewProj().Data());
    effects.SetMatrix(effect, "mRot", Rotation.Data());
    effects.SetMatrix(effect, "mWorld", World.Data());
    effects.SetMatrix(effect, "mView", view.Data());
    effects.SetMatrix(effect, "mInvView", invView.Data());
    // The Phong materials light by the scene's light nodes, or from the camera without any.
    const TSceneLights lights = GatherSceneLights(Scene);
    const float sceneLights = lights.Any() ? 1.0f : 0.0f;
    effects.SetFloatArray(effect, "SceneLights", &sceneLights, 1);
    effects.SetFloatArray(effect, "Ambient", lights.Ambient, 4);
    effects.SetVectorArray(effect, "Dir", lights.Dir, TSceneLights::kMaxDirections);
    effects.SetVectorArray(effect, "DirColor", lights.DirColor, TSceneLights::kMaxDirections);
    transforms.SetWorld(Matrix::Identity());
    s.MeshRenderer->DrawWithEffect(*mesh, effects, effect, "RenderEMD");

    // The flags and the animation are cleared so that the next user of the mesh does not inherit
    // this node's blending or pose.
    mesh->Blend = mesh->AlphaTest = false;
    mesh->AttachAnimation(nullptr);
}

void TNode_Model::OnStart() {
    // Target and alpha start equal, so nothing fades until a command asks for it.
    SavedAlpha = TargetAlpha = Color[3];
    if (AnimGraph) AnimGraph->Reset();
}

void TNode_Model::OnStop() {
    Color[3] = SavedAlpha;
    // The target is restored with the alpha; a leftover target of 0 from a vanish would otherwise
    // start fading the node again.
    TargetAlpha = SavedAlpha;
    SetShow(true);
    if (AnimGraph) AnimGraph->Reset();
}

void TNode_Model::Command(const char* name, int count, const TCommandParam* params) {
    if (EqualNoCase(name, "appear") || EqualNoCase(name, "vanish")) {
        // Too few parameters end the command here, before params is read, and it is not passed on
        // to TNode.
        if (count < 1) return;
        TargetAlpha = EqualNoCase(name, "appear") ? 1.0f : 0.0f;
        // The rate is worked out from the current alpha, so a vanish that interrupts an appear
        // continues from the level reached.
        FadeSpeed = FadeRate(Color[3], TargetAlpha, ParamReal(params[0]));
    } else if (EqualNoCase(name, "setPower")) {
        if (count < 2) return;
        TargetAlpha = ParamReal(params[0]);
        FadeSpeed = FadeRate(Color[3], TargetAlpha, ParamReal(params[1]));
    } else if (EqualNoCase(name, "Link")) {
        if (count < 1) return;
        if (AnimGraph) AnimGraph->Link(params[0]);
    } else {
        TNode::Command(name, count, params);
    }
}

bool TNode_Model::LocatorFrame(int index, Matrix& out) {
    TEMDMesh* mesh = Mesh();
    if (!mesh || index < 0 || index >= mesh->LocatorCount()) return false;
    // Another node may have used the mesh last, so this node's transform is applied again before
    // the locator is evaluated. On a false return out is left untouched.
    ApplyTransform(*mesh);
    mesh->AttachAnimation(AnimGraph.get());
    out = mesh->LocatorFrame(index);
    mesh->AttachAnimation(nullptr);
    return true;
}
