#include <ctime>

#include "animeditor/AnimGraphMain.h"
#include "app/AppMode.h"
#include "app/Engine.h"
#include "editor/RunSceneEditor.h"
#include "mesh/CClipLoader.h"
#include "mesh/CMeshManager.h"
#include "mesh/CMeshRenderer.h"
#include "platform/Random.h"
#include "platform/gfx/GLDevice.h"
#include "render/BufferManager.h"
#include "render/CEffectManager.h"
#include "render/CPostProcess.h"
#include "render/CTextureManager.h"
#include "render/RenderDevice.h"
#include "saver/CSaverShell.h"
#include "sound/CSoundManager.h"

namespace {

// The two screensaver shells. The device and the managers are made here for the run and handed
// to the shell, which hands them to the scene's nodes once the device exists.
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
    CPostProcess post(device, textureManager, effects, buffers);

    TSaverServices services{scene, device, buffers, textures, &sound, nullptr, nullptr, {}};
    services.Nodes.Textures = &textureManager;
    services.Nodes.Effects = &effects;
    services.Nodes.Meshes = &meshes;
    services.Nodes.Clips = &clips;
    services.Nodes.MeshRenderer = &renderer;
    // The saver runs the post-processing chain too, so a scene's glow shows in it.
    services.Nodes.PostProcess = &post;
    services.PrepareManagers = [&] {
        effects.use_packed_data = true;
        effects.SetDevice(device.Gfx());
        effects.LoadAll();
        meshes.use_packed_data = true;
        meshes.SetDevice(&renderer);
        clips.use_packed_data = true;
        post.Init();
    };
    services.ReleaseManagers = [&] {
        post.Release();
        meshes.SetDevice(nullptr);
        effects.Release();
    };
    int result = RunSaverShell(appMode, services, argc, argv);
    scene.SetServices({});
    return result;
}

}  // namespace

int RunApplication(int appMode, int argc, char** argv) {
    SeedRandom(static_cast<uint32_t>(time(nullptr)));
    switch (appMode) {
        case kAppSceneEditor:
            return RunSceneEditor(Engine().Scene, argc, argv);
        case kAppAnimGraphEditor:
            return RunAnimGraphEditor(Engine().Scene, argc, argv);
        case kAppSaver:
        case kAppSaverKolm:
            // A recording that could not be made is the one failure a caller must see.
            return RunSaver(appMode, argc, argv);
        default:
            break;
    }
    return 0;
}
