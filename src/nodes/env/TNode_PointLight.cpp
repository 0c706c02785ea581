/*
 * Adds a radius to the shared light behaviour: it is reset on Init, saved and loaded beside the
 * colour, and drawn around the selected light while the scene is not running.
 */
#include "nodes/env/TNode_PointLight.h"

#include "render/CMarkerShapes.h"
#include "render/RenderDevice.h"
#include "scene/SceneValues.h"
#include "scene/TScene.h"

TNode_PointLight::TNode_PointLight() : TNode_Light("PointLight", "Lamp.EMD", 1.0f) {}

void TNode_PointLight::Init() {
    TNode_Light::Init();
    Radius = 10.0f;
    ScaleXYZ = {1, 1, 1};
}

void TNode_PointLight::Render() {
    TNode_Light::Render();
    // Stricter than the base marker, which also appears on unselected lights when editor icons are
    // shown.
    if (!Scene || Scene->IsSceneRunning() || !Selected) return;
    if (CRenderDevice* device = ServicesOf(Scene).Device)
        for (int plane = 0; plane < 3; ++plane)
            device->Markers().DrawCircle(Position.x, Position.y, Position.z, Radius, plane, 0xFFFFFF80, 0xFF808040, false);
}

void TNode_PointLight::WriteProperties(TSceneWriter& w) {
    w.Real(5, "Radius", Radius);
    WriteColor(w);
}

void TNode_PointLight::ReadProperties(const tinyxml2::XMLElement* e) {
    ReadReal(e, "Radius", Radius);
    ReadColor(e);
}
