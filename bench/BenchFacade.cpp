// The render layer's own CPU cost per draw, measured over the recording back end with recording
// switched off: batches of the 64-byte mesh vertex drawn through the facade, screen-quad batches,
// and the state cache turning repeated states away. One GL case shows the same batch on llvmpipe
// for scale.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/gfx/GLDevice.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/window/Displays.h"
#include "render/BufferManager.h"
#include "render/Math.h"
#include "render/RenderDevice.h"

namespace {

struct TBench {
    explicit TBench(IGfxBackend& backend, uint32_t size = 256) : Device(backend), Buffers(Device) {
        SetDisplaySource([] { return VirtualDisplays(); });
        Device.InitD3D();
        Device.Video().Settings.Windowed = 1;
        Device.OffscreenWidth = size;
        Device.OffscreenHeight = size;
        Ok = Device.CreateDevice(nullptr) == 0;
    }
    ~TBench() {
        Buffers.Release();
        Device.Release();
        SetDisplaySource(nullptr);
    }
    CRenderDevice Device;
    CBufferManager Buffers;
    bool Ok = false;
};

CRecordingDevice* Quiet(CRecordingBackend& backend) {
    backend.LastDevice->Recording = false;
    backend.LastDevice->CaptureDraws = false;
    return backend.LastDevice;
}

// One mesh part per draw: world, stream, indices, texture, the material's states, the draw.
void BM_FacadeMeshDraws(benchmark::State& state) {
    CRecordingBackend backend;
    TBench b(backend);
    Quiet(backend);
    int vb = -1, ib = -1;
    b.Buffers.CreateVertexBuffer(vb, kFormatSkinned64, 1089);
    b.Buffers.CreateIndexBuffer(ib, 6144);
    std::memset(b.Buffers.LockIndexBuffer(ib), 0, 6144 * 2);
    b.Buffers.UnlockIndexBuffer(ib);
    GfxId texture = 0;
    b.Device.CreateTexture(texture, 64, 64, TEXKIND_2D, FMT_A8R8G8B8);
    const int parts = static_cast<int>(state.range(0));
    float x = 0;
    for (auto _ : state) {
        for (int p = 0; p < parts; p++) {
            b.Device.Transforms().SetWorld(MatrixTranslation(x, 0, float(p)));
            b.Buffers.SetStream(0, vb);
            b.Buffers.SetIndices(ib);
            b.Device.SetTexture(0, texture);
            b.Device.SetRenderState(RS_ALPHABLENDENABLE, p & 1);
            b.Device.SetRenderState(RS_ALPHATESTENABLE, 1);
            b.Device.SetRenderState(RS_ALPHAREF, 48);
            b.Device.SetSamplerState(0, SAMP_ADDRESSU, TADDRESS_WRAP);
            b.Device.DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 1089, 0, 2048);
        }
        x += 0.001f;
    }
    state.SetItemsProcessed(state.iterations() * parts);
    state.counters["draws"] = benchmark::Counter(double(state.iterations()) * parts, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FacadeMeshDraws)->Arg(1)->Arg(64);

// GUI-style text: a batch of quads written and drawn in one call.
void BM_FacadeQuadBatch(benchmark::State& state) {
    CRecordingBackend backend;
    TBench b(backend);
    Quiet(backend);
    const int quads = static_cast<int>(state.range(0));
    int batch = -1;
    b.Buffers.CreateVertexBuffer(batch, kFormatScreen28, uint32_t(quads) * 6);
    for (auto _ : state) {
        b.Buffers.BeginQuads(batch);
        for (int q = 0; q < quads; q++)
            b.Buffers.AddQuad(0.01f * (q % 64), 0.02f * (q / 64), 0.01f, 0.02f, 0xFFFFFFFF, 0, 0, 1, 1, 0.5f);
        benchmark::DoNotOptimize(b.Buffers.EndQuads());
    }
    state.SetItemsProcessed(state.iterations() * quads);
}
BENCHMARK(BM_FacadeQuadBatch)->Arg(64)->Arg(1024);

// Setting what is already set: the cost of a state the cache turns away.
void BM_StateCacheRepeats(benchmark::State& state) {
    CRecordingBackend backend;
    TBench b(backend);
    CRecordingDevice* device = Quiet(backend);
    for (auto _ : state) {
        b.Device.SetRenderState(RS_ZENABLE, 1);
        b.Device.SetRenderState(RS_CULLMODE, CULL_CCW);
        b.Device.SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
        b.Device.SetSamplerState(0, SAMP_MINFILTER, TEXF_LINEAR);
    }
    state.SetItemsProcessed(state.iterations() * 4);
    state.counters["reached back end"] = double(device->StateStats().StatesApplied);
}
BENCHMARK(BM_StateCacheRepeats);

// The same quad batch on the GL device (llvmpipe), 64 x 64 frame: draw submission plus raster.
void BM_GLQuadBatch(benchmark::State& state) {
    CGLBackend backend;
    TBench b(backend, 64);
    if (!b.Ok) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    const int quads = static_cast<int>(state.range(0));
    int batch = -1;
    b.Buffers.CreateVertexBuffer(batch, kFormatScreen28, uint32_t(quads) * 6);
    b.Device.SetRenderState(RS_ZENABLE, 0);
    b.Device.SetRenderState(RS_LIGHTING, 0);
    uint8_t pixel[4];
    for (auto _ : state) {
        b.Buffers.BeginQuads(batch);
        for (int q = 0; q < quads; q++)
            b.Buffers.AddQuad(0.01f * (q % 64), 0.02f * (q / 64), 0.01f, 0.02f, 0xFFFFFFFF, 0, 0, 1, 1, 0.5f);
        b.Buffers.EndQuads();
        // Reading a pixel waits for the frame, so the raster time is counted.
        b.Device.Gfx()->ReadPixels(GfxSurface(), 0, 0, 1, 1, pixel);
    }
    state.SetItemsProcessed(state.iterations() * quads);
}
BENCHMARK(BM_GLQuadBatch)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
