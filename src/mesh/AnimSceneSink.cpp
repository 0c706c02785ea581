/*
 * Builds a callback that holds the scene's address, so the scene must outlive it.
 */
#include "mesh/AnimSceneSink.h"

#include "scene/TScene.h"

TAnimSink MakeSceneCommandSink(TScene& scene) {
    TScene* target = &scene;
    return [target](const TCommandParam* p) {
        if (target->IsSceneRunning()) target->SendCommand(p[0], p[1], 5, p + 2);
    };
}
