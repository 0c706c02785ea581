/*
 * Finds the render device through the scene's model services; null without services or a renderer.
 */
#include "nodes/logic/PathDrawing.h"

#include "mesh/CMeshRenderer.h"
#include "mesh/TModelServices.h"

CRenderDevice* SceneRenderDevice(const TScene* scene) {
    TModelServices* services = GetModelServices(scene);
    return services && services->Renderer ? &services->Renderer->Device() : nullptr;
}
