/*
 * Gives the light nodes their common life in the scene. Init enters the node in the render list
 * and in the index of its type, and Release takes it out of both, so the two must stay paired.
 * Update rebuilds the world matrix while the node is dirty, and loading a colour brings each
 * channel into range.
 */
#include "nodes/env/TNode_Light.h"

#include <algorithm>
#include <cmath>

#include "mesh/EditorMesh.h"
#include "platform/Log.h"
#include "render/Math.h"
#include "scene/SceneValues.h"
#include "scene/TScene.h"

TNode_Light::TNode_Light(const char* typeName, const char* markerMesh, float defaultChannel)
    : Type(typeName), Marker(markerMesh), DefaultChannel(defaultChannel) {}

void TNode_Light::Init() {
    RenderOrder = 0;
    Color[0] = Color[1] = Color[2] = DefaultChannel;
    Position = {0, 0, 0};
    if (!Scene) return;
    Scene->RegisterRender(this, 0);
    Scene->AddToTypeIndex(this, Type);
}

void TNode_Light::Release() {
    if (!Scene) return;
    Scene->UnregisterRender(this);
    Scene->RemoveFromTypeIndex(this, Type);
}

void TNode_Light::Update(float) {
    // Dirty counts down the updates that still rebuild World, so a value of 2 rebuilds it on two
    // successive updates and then leaves it alone.
    if (Dirty <= 0) return;
    --Dirty;
    World = Rotation * MatrixTranslation(Position.x, Position.y, Position.z);
}

void TNode_Light::Render() {
    if (!Scene || Scene->IsSceneRunning()) return;
    if (!Selected && !Scene->AreEditorIconsShown()) return;
    DrawEditorMesh(Scene, Marker, Rotation, Position);
}

void TNode_Light::WriteColor(TSceneWriter& w) {
    w.Real(5, "R", Color[0]);
    w.Real(5, "G", Color[1]);
    w.Real(5, "B", Color[2]);
}

void TNode_Light::ReadColor(const tinyxml2::XMLElement* e) {
    ReadReal(e, "R", Color[0]);
    ReadReal(e, "G", Color[1]);
    ReadReal(e, "B", Color[2]);
    bool clamped = false;
    for (float& c : Color) {
        // NaN and infinity become the default channel, since clamping cannot repair a NaN; 1.5
        // becomes 1. NaN also compares unequal to its replacement, so it is logged too.
        const float v = std::isfinite(c) ? std::clamp(c, 0.0f, 1.0f) : DefaultChannel;
        clamped = clamped || v != c;
        c = v;
    }
    if (clamped) Log().Write("%s %s: colour outside 0..1 clamped", Type, Name);
}
