#pragma once
// The planar reflection both water nodes draw before their surface: the nodes tagged
// "ReflectedGeometry" seen through a view mirrored in a horizontal plane, into a render target,
// with everything below the water cut away by user clip plane 0.
#include <cstdint>

#include "render/MathTypes.h"

class TScene;

// The scene's type index entry that the "Reflection" modifier fills.
inline constexpr const char* kReflectedGeometry = "ReflectedGeometry";

struct TReflectionSetup {
    int32_t Target = -1;    // colour target (kind 3)
    int32_t Depth = -1;     // depth surface (kind 5)
    float MirrorY = 0;      // the mirror plane y = MirrorY
    float ClipY = 0;        // geometry below y = ClipY is cut away
    uint32_t ClearColor = 0;  // A, R, G, B
    bool CullClockwise = false;  // cull mode during the pass (the flat ocean's), else unchanged
};

// The reflection pass; does nothing without a device, transforms, textures or a target.
void RenderWaterReflection(TScene& scene, const TReflectionSetup& setup);
