#include <ctime>

#include "app/AppMode.h"
#include "app/Engine.h"
#include "mesh/CClipLoader.h"
#include "mesh/CMeshManager.h"
#include "mesh/CMeshRenderer.h"
#include "mesh/TModelServices.h"
#include "platform/Random.h"
#include "platform/gfx/GLDevice.h"
#include "render/BufferManager.h"
#include "render/CEffectManager.h"
#include "render/CTextureManager.h"
#include "render/RenderDevice.h"
#include "saver/CSaverShell.h"
#include "sound/CSoundManager.h"

namespace {

// The two screensaver shells. The managers the engine does not hold yet are made here for the
// run and handed to the shell; the models of the scene reach theirs through the scene.
int RunSaver(int appMode, int argc, char** argv) {
    TScene& scene = Engine().Scene;
    CGLBackend backend;
    CRenderDevice device(backend);
    CBufferManager buffers(device);
    CTextureManager textureManager(device);
    CSaverTextures textures(textureManager);
    CSoundManager sound;
    CEffectManager effects;
    CMeshRenderer renderer(device, buffers, &textureManager);
    CMeshManager meshes;
    CClipLoader clips;
    TModelServices models{&meshes, &clips, &effects, &renderer};

    TSaverServices services{scene, device, buffers, textures, &sound, nullptr, nullptr};
    services.PrepareManagers = [&] {
        effects.use_packed_data = true;
        effects.SetDevice(device.Gfx());
        effects.LoadAll();
        meshes.use_packed_data = true;
        meshes.SetDevice(&renderer);
        clips.use_packed_data = true;
        SetModelServices(&scene, &models);
    };
    services.ReleaseManagers = [&] {
        SetModelServices(&scene, nullptr);
        meshes.SetDevice(nullptr);
        effects.Release();
    };
    int result = RunSaverShell(appMode, services, argc, argv);
    SetModelServices(&scene, nullptr);
    return result;
}

}  // namespace

int RunApplication(int appMode, int argc, char** argv) {
    SeedRandom(static_cast<uint32_t>(time(nullptr)));
    switch (appMode) {
        // Each application takes its case here when it lands: 0 the scene editor,
        // 1 the animation-graph editor.
        case 2:
        case 3:
            // A recording that could not be made is the one failure a caller must see.
            return RunSaver(appMode, argc, argv);
        default:
            break;
    }
    return 0;
}
