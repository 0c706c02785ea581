#include <ctime>

#include "app/AppMode.h"
#include "app/Engine.h"
#include "platform/Random.h"
#include "platform/gfx/GLDevice.h"
#include "render/BufferManager.h"
#include "render/CTextureManager.h"
#include "render/RenderDevice.h"
#include "saver/CSaverShell.h"
#include "sound/CSoundManager.h"

namespace {

// The two screensaver shells. The managers the engine does not hold yet are made here for the
// run and handed to the shell.
int RunSaver(int appMode, int argc, char** argv) {
    CGLBackend backend;
    CRenderDevice device(backend);
    CBufferManager buffers(device);
    CTextureManager textureManager(device);
    CSaverTextures textures(textureManager);
    CSoundManager sound;
    TSaverServices services{Engine().Scene, device, buffers, textures, &sound, nullptr, nullptr};
    return RunSaverShell(appMode, services, argc, argv);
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
