// Ten emitters of 400 live particles each and 1,000 billboards. The update of the 4,000
// particles (the CPU work of every frame, headless) should stay under 1 ms; the vertex builds
// and a whole frame drawn at 800 x 600 on the GL device show what drawing adds.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/TypeTable.h"
#include "mesh/CClipLoader.h"
#include "mesh/CMeshManager.h"
#include "mesh/CMeshRenderer.h"
#include "nodes/env/TNode_BillBoards.h"
#include "nodes/env/TNode_ParticaleEmmiter.h"
#include "platform/Random.h"
#include "platform/gfx/GLDevice.h"
#include "platform/window/Displays.h"
#include "render/BufferManager.h"
#include "render/CEffectManager.h"
#include "render/CTextureManager.h"
#include "render/Math.h"
#include "render/RenderDevice.h"
#include "scene/TScene.h"
#include "scene/TTypeRegistry.h"

namespace {

constexpr int kEmitters = 10;
constexpr int kBoards = 1000;

// Fountains that keep every slot alive: long lives, and a batch each frame that finds the
// table full (the dropped spawns cost their random numbers, as in a saturated scene).
void Populate(TScene& scene, std::vector<TNode_ParticaleEmmiter*>& emitters, TNode_BillBoards*& boards) {
    // The fixed seed gives each call the same random sequence, so repeated runs start from the
    // same particles.
    SeedRandom(1);
    for (int i = 0; i < kEmitters; ++i) {
        auto* e = static_cast<TNode_ParticaleEmmiter*>(scene.CreateNode("ParticaleEmmiter"));
        // Spaces the ten emitters one unit apart, from x = -4.5 to 4.5, centred on the camera the
        // drawing benchmarks use.
        e->SetPosition(-4.5f + i, 0, 3);
        e->SpawnMaxConus = 25;
        e->Gravity = 2;
        e->MinSpeed = 1;
        e->MaxSpeed = 3;
        // Equal limits leave no spread in the lifetimes, and 1000 is 60,000 steps of the 1/60 the
        // timed loops advance by.
        e->MinTimeLife = e->MaxTimeLife = 1000;
        // Matches the update step of the timed loops, so with ten per spawn the ten emitters ask
        // for about 100 particles a frame.
        e->TimeToSpawn = 1.0f / 60;
        e->NumPerSpawn = 10;
        e->MaxRotSpeed = 2;
        e->Update(0);
        // Fills the table at once; at ten particles per spawn, 400 slots would otherwise need 40
        // spawn periods before the load was steady.
        for (int k = 0; k < TParticleEmitter::kCapacity; ++k) e->SpawnOne();
        emitters.push_back(e);
    }
    boards = static_cast<TNode_BillBoards*>(scene.CreateNode("BillBoards"));
    // Spreads the boards over x -10 to 9.98, y 2 to 4.7 and z 6 to 9, in front of the camera.
    for (int i = 0; i < kBoards; ++i)
        boards->Boards.push_back({-10 + 0.02f * i, 2 + (i % 10) * 0.3f, 6 + (i % 7) * 0.5f, 0.4f, 0.8f});
}

void BM_UpdateParticles(benchmark::State& state) {
    TScene scene(AllTypes());
    std::vector<TNode_ParticaleEmmiter*> emitters;
    TNode_BillBoards* boards = nullptr;
    Populate(scene, emitters, boards);
    scene.StartRunning();
    for (TNode_ParticaleEmmiter* e : emitters) {
        // Empties and refills each table after the scene has started, so the timed loop begins at
        // full load whatever starting did to the particles.
        e->FreeAll();
        for (int k = 0; k < TParticleEmitter::kCapacity; ++k) e->SpawnOne();
    }
    for (auto _ : state) {
        scene.Update(1.0f / 60);
        benchmark::DoNotOptimize(emitters[0]->Particles[0].Position);
    }
    // Counted after the loop as a check on the load: a figure below 4,000 means the time covers
    // fewer particles than intended.
    int alive = 0;
    for (TNode_ParticaleEmmiter* e : emitters) alive += e->AliveCount();
    state.counters["particles"] = alive;
}
BENCHMARK(BM_UpdateParticles)->Unit(benchmark::kMicrosecond);

// The scene is neither started nor updated here, so each iteration builds vertices from the same
// particles and boards and no simulation time is mixed in.
void BM_BuildVertices(benchmark::State& state) {
    TScene scene(AllTypes());
    std::vector<TNode_ParticaleEmmiter*> emitters;
    TNode_BillBoards* boards = nullptr;
    Populate(scene, emitters, boards);
    // Sized for one emitter and overwritten by each in turn, since only the cost of building
    // matters.
    std::vector<TParticleVertex> particles(TNode_ParticaleEmmiter::kVertexCount);
    // Six vertices a board, two triangles each, so 6,000 in all.
    std::vector<TBoardVertex> sprites(size_t(kBoards) * 6);
    const Matrix view = MatrixLookAtLH({0, 3, -9}, {0, 1, 3}, {0, 1, 0});
    for (auto _ : state) {
        int quads = 0;
        for (TNode_ParticaleEmmiter* e : emitters) quads += e->BuildVertices(particles.data(), view);
        quads += boards->BuildVertices(sprites.data(), view);
        benchmark::DoNotOptimize(quads);
    }
}
BENCHMARK(BM_BuildVertices)->Unit(benchmark::kMicrosecond);

// Update, vertex builds, uploads and drawing of the whole frame on the GL device (llvmpipe on
// these machines: the fill of the sprites dominates).
void BM_FrameGL(benchmark::State& state) {
    SetDisplaySource([] { return VirtualDisplays(); });
    CGLBackend backend;
    CRenderDevice device(backend);
    device.InitD3D();
    device.Video().Settings.Windowed = 1;
    device.OffscreenWidth = 800;
    device.OffscreenHeight = 600;
    // Any result but zero is a failure. Leaving here is simple because the managers and the scene
    // do not exist yet.
    if (device.CreateDevice(nullptr) != 0) {
        state.SkipWithError("no GL device");
        return;
    }
    device.SetRenderState(RS_LIGHTING, 0);
    device.Transforms().SetView(MatrixLookAtLH({0, 3, -9}, {0, 1, 3}, {0, 1, 0}));
    device.Transforms().SetProjection(MatrixPerspectiveFovLH(1.0f, 800.0f / 600.0f, 0.5f, 100.0f));
    CBufferManager buffers(device);
    CTextureManager textures(device);
    CEffectManager effects;
    effects.SetDevice(device.Gfx());
    effects.DiskRoot = TAVIK_SOURCE_DIR;
    effects.LoadAll();
    textures.DiskRoot = TAVIK_SOURCE_DIR;
    textures.Init(FMT_X8R8G8B8);
    {
        // The inner block destroys the scene before the managers and the device its services point
        // to are released.
        TScene scene(AllTypes());
        TSceneServices services;
        services.Transforms = &device.Transforms();
        services.Device = &device;
        services.Buffers = &buffers;
        services.Textures = &textures;
        services.Effects = &effects;
        scene.SetServices(services);
        std::vector<TNode_ParticaleEmmiter*> emitters;
        TNode_BillBoards* boards = nullptr;
        Populate(scene, emitters, boards);
        scene.StartRunning();
        for (auto _ : state) {
            scene.Update(1.0f / 60);
            device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f);
            device.BeginScene();
            scene.Render();
            device.EndScene();
            device.Present();
            // Reading one pixel back waits for the frame to finish, so rasterising falls inside
            // the timed iteration instead of being left queued.
            uint8_t pixel[4];
            device.Gfx()->ReadPixels(GfxSurface(), 400, 300, 1, 1, pixel);
        }
        // Drops the nodes while their services are still set, then detaches the services before
        // the managers go.
        scene.Clear();
        scene.SetServices({});
    }
    effects.Release();
    textures.FreeAll();
    buffers.Release();
    // Goes last, because the buffers, textures and effects were all set up on this device.
    device.Release();
}
// A fixed count keeps the slow software-drawn run short; 20 frames advance the scene by a third of
// a second.
BENCHMARK(BM_FrameGL)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
