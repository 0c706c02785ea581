// The wave ocean's CPU work per frame (spectrum, three 32 x 32 inverse FFTs, vertex fill) should
// stay under 0.5 ms; the 2-D transform alone beside FFTW's on the same data when FFTW is found;
// and a whole frame with the reflection pass at 800 x 600 on the GL device.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/TypeTable.h"
#include "nodes/env/TNode_BillBoards.h"
#include "nodes/water/OceanWaves.h"
#include "nodes/water/TNode_Ocean.h"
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

#ifdef TAVIK_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

constexpr int N = TOceanWaves::kN;

void BM_OceanUpdateCPU(benchmark::State& state) {
    SeedRandom(1);
    TOceanWaves waves;
    waves.Init();
    std::vector<TOceanVertex> grid(TOceanWaves::kVertexCount);
    double t = 0;
    for (auto _ : state) {
        t += 1.0 / 60;
        waves.Synthesize(t, 0.4f, 0.25f);
        waves.FillVertices(grid.data(), 0.25f, true);
        benchmark::DoNotOptimize(grid[100].y);
    }
}
BENCHMARK(BM_OceanUpdateCPU)->Unit(benchmark::kMicrosecond);

void Fill(std::vector<double>& re, std::vector<double>& im) {
    SeedRandom(2);
    for (int i = 0; i < N * N; ++i) {
        re[i] = Random() / 32767.0 - 0.5;
        im[i] = Random() / 32767.0 - 0.5;
    }
}

// Argument 1: the AVX2 build where the CPU has it (what the update runs); 0: the baseline build.
void BM_InverseFFT2D(benchmark::State& state) {
    const bool wide = state.range(0) != 0;
    std::vector<double> re(N * N), im(N * N), re0(N * N), im0(N * N);
    Fill(re0, im0);
    for (auto _ : state) {
        std::memcpy(re.data(), re0.data(), sizeof(double) * N * N);
        std::memcpy(im.data(), im0.data(), sizeof(double) * N * N);
        TOceanWaves::InverseFFT2DTransposedIn(re.data(), im.data(), wide);  // the form the update uses
        benchmark::DoNotOptimize(re[5]);
    }
}
BENCHMARK(BM_InverseFFT2D)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

#ifdef TAVIK_HAVE_FFTW
// The same transform (32 x 32, complex, exponent +, unscaled) planned once with FFTW_MEASURE;
// the copy in is timed on both sides.
void BM_FFTW2D(benchmark::State& state) {
    std::vector<double> re0(N * N), im0(N * N);
    Fill(re0, im0);
    fftw_complex* data = fftw_alloc_complex(N * N);
    fftw_plan plan = fftw_plan_dft_2d(N, N, data, data, FFTW_BACKWARD, FFTW_MEASURE);
    for (auto _ : state) {
        for (int i = 0; i < N * N; ++i) {
            data[i][0] = re0[i];
            data[i][1] = im0[i];
        }
        fftw_execute(plan);
        benchmark::DoNotOptimize(data[5][0]);
    }
    fftw_destroy_plan(plan);
    fftw_free(data);
}
BENCHMARK(BM_FFTW2D)->Unit(benchmark::kMicrosecond);
#endif

// A frame of the ocean (with its reflection of 50 tagged billboards) on the GL device.
void BM_OceanFrameGL(benchmark::State& state) {
    SetDisplaySource([] { return VirtualDisplays(); });
    CGLBackend backend;
    CRenderDevice device(backend);
    device.InitD3D();
    device.Video().Settings.Windowed = 1;
    device.OffscreenWidth = 800;
    device.OffscreenHeight = 600;
    if (device.CreateDevice(nullptr) != 0) {
        state.SkipWithError("no GL device");
        return;
    }
    device.SetRenderState(RS_LIGHTING, 0);
    device.Transforms().SetView(MatrixLookAtLH({0, 6, -9}, {0, 2, 30}, {0, 1, 0}));
    device.Transforms().SetProjection(MatrixPerspectiveFovLH(1.0f, 800.0f / 600.0f, 0.5f, 300.0f));
    CBufferManager buffers(device);
    CTextureManager textures(device);
    CEffectManager effects;
    effects.SetDevice(device.Gfx());
    effects.DiskRoot = TAVIK_SOURCE_DIR;
    effects.LoadAll();
    textures.DiskRoot = TAVIK_SOURCE_DIR;
    textures.Init(FMT_X8R8G8B8);
    {
        TScene scene(AllTypes());
        TSceneServices services;
        services.Transforms = &device.Transforms();
        services.Device = &device;
        services.Buffers = &buffers;
        services.Textures = &textures;
        services.Effects = &effects;
        scene.SetServices(services);
        SeedRandom(3);
        scene.CreateNode("Ocean");
        auto* boards = static_cast<TNode_BillBoards*>(scene.CreateNode("BillBoards"));
        for (int i = 0; i < 50; ++i) boards->Boards.push_back({-10 + 0.4f * i, 3.0f + float(i % 5), 20.0f + float(i % 7), 2, 1});
        std::unique_ptr<TNode_GFX> reflection(AllTypes().CreateModifier("Reflection"));
        reflection->SetScene(&scene);
        reflection->AttachTo(boards);
        boards->AddModifier(std::move(reflection));
        scene.StartRunning();
        for (auto _ : state) {
            scene.Update(1.0f / 60);
            device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f);
            device.BeginScene();
            scene.Render();
            device.EndScene();
            device.Present();
            uint8_t pixel[4];
            device.Gfx()->ReadPixels(GfxSurface(), 400, 300, 1, 1, pixel);
        }
        scene.Clear();
        scene.SetServices({});
    }
    effects.Release();
    textures.FreeAll();
    buffers.Release();
    device.Release();
}
BENCHMARK(BM_OceanFrameGL)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
