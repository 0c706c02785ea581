/*
 * Flattens a scene's light nodes into a plain block of colours and directions. GatherSceneLights
 * looks up each light type's node list, LightDirection turns a node's rotation into a vector, and
 * Channel cleans each colour value on the way in. A null scene or an absent list leaves the
 * defaults of TSceneLights.
 */
#include "scene/SceneLights.h"

#include <algorithm>
#include <cmath>

#include "render/Math.h"
#include "scene/TNode.h"
#include "scene/TScene.h"

namespace {

// The finite test comes first because clamp passes NaN through. Infinity also gives 0, not 1,
// while 1.7 gives 1.
float Channel(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

}  // namespace

void LightDirection(const TNode& node, float out[3]) {
    const Vec3 d = Vec3TransformNormal(Vec3{0, -1, 0}, node.Rotation);
    out[0] = d.x;
    out[1] = d.y;
    out[2] = d.z;
}

TSceneLights GatherSceneLights(const TScene* scene) {
    TSceneLights lights;
    if (!scene) return lights;
    if (const TTypeEntry* ambient = scene->FindTypeList("AmbientLight")) {
        for (TNode* node : ambient->Nodes) {
            const auto* source = dynamic_cast<const ILightSource*>(node);
            if (!source) continue;
            for (int c = 0; c < 3; ++c) lights.Ambient[c] = Channel(source->LightColor()[c]);
            lights.HasAmbient = true;
            break;
        }
    }
    if (const TTypeEntry* directions = scene->FindTypeList("DirectionLight")) {
        for (TNode* node : directions->Nodes) {
            if (lights.DirCount == TSceneLights::kMaxDirections) break;
            const auto* source = dynamic_cast<const ILightSource*>(node);
            if (!source) continue;
            // Each light takes four floats, so the third one starts at index 8; the fourth float
            // stays zero.
            float* dir = lights.Dir + lights.DirCount * 4;
            float* color = lights.DirColor + lights.DirCount * 4;
            LightDirection(*node, dir);
            for (int c = 0; c < 3; ++c) color[c] = Channel(source->LightColor()[c]);
            ++lights.DirCount;
        }
    }
    return lights;
}
