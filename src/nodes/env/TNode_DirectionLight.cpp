/*
 * Extends the shared light node with what a directional light adds: its rotation in the scene file
 * as nine numbers, next to the base's colour, and a log line when the scene exceeds the usable
 * count.
 */
#include "nodes/env/TNode_DirectionLight.h"

#include "platform/Log.h"
#include "scene/SceneValues.h"
#include "scene/TScene.h"

namespace {

// Written and read through the same table, so both stay in step: "m23" is Rotation.m[1][2].
const char* const kRotationKeys[3][3] = {{"m11", "m12", "m13"}, {"m21", "m22", "m23"}, {"m31", "m32", "m33"}};

}  // namespace

TNode_DirectionLight::TNode_DirectionLight() : TNode_Light("DirectionLight", "arrow.EMD", 1.0f) {}

void TNode_DirectionLight::Init() {
    TNode_Light::Init();
    const TTypeEntry* lights = Scene ? Scene->FindTypeList("DirectionLight") : nullptr;
    // Equality, not "greater than": each further light past the first surplus one would otherwise
    // log the line again.
    if (lights && lights->Nodes.size() == TSceneLights::kMaxDirections + 1)
        Log().Write("More than %d direction lights: only the first %d light the scene", TSceneLights::kMaxDirections,
                    TSceneLights::kMaxDirections);
}

void TNode_DirectionLight::WriteProperties(TSceneWriter& w) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) w.Real(5, kRotationKeys[r][c], Rotation.m[r][c]);
    WriteColor(w);
}

void TNode_DirectionLight::ReadProperties(const tinyxml2::XMLElement* e) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) ReadReal(e, kRotationKeys[r][c], Rotation.m[r][c]);
    ReadColor(e);
    Dirty = 2;
}
