/*
 * Stores the services pointer in the scene without owning it; a null scene is tolerated.
 */
#include "mesh/TModelServices.h"

#include "scene/TScene.h"

void SetModelServices(TScene* scene, TModelServices* services) {
    if (scene) scene->ModelServices = services;
}

TModelServices* GetModelServices(const TScene* scene) { return scene ? scene->ModelServices : nullptr; }
