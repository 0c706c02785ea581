// Skinned models drawn off-screen on the GL device at 800 x 600: N instances of the DirectX
// figure of Debian's assimp-testmodels (54 bones, about 5,100 triangles in three parts), each
// with its own animation graph at its own phase, skinned on the GPU through the material
// effect's "Bones". One iteration is one frame: the scene's update (graphs advance), the clear,
// every model's draw, the present, and a pixel read that waits for the GPU to finish. Besides
// the wall time per frame, each reports the process's CPU time per frame, the driver's threads
// included (llvmpipe draws on every core).
//
// The figure is imported at start into a scratch folder; without assimp-testmodels the
// benchmark says so and skips.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "MeshImport.h"
#include "app/TypeTable.h"
#include "image/ImageFile.h"
#include "mesh/CClipLoader.h"
#include "mesh/CMeshManager.h"
#include "mesh/CMeshRenderer.h"
#include "mesh/TNode_Model.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/gfx/GLDevice.h"
#include "platform/window/Displays.h"
#include "platform/window/Window.h"
#include "render/BufferManager.h"
#include "render/CEffectManager.h"
#include "render/CTextureManager.h"
#include "render/Math.h"
#include "render/RenderDevice.h"
#include "scene/TScene.h"
#include "scene/TTypeRegistry.h"

namespace {

const char* kFigure = "/usr/share/assimp/models/X/BCN_Epileptic.X";

// The imported figure's folder (with a trailing separator), empty when it cannot be made.
const std::string& FigureFolder() {
    static const std::string folder = [] {
        if (!FileExists(kFigure)) return std::string();
        const std::string dir = (std::filesystem::temp_directory_path() / "tavik-bench-models").string() + "/";
        std::filesystem::create_directories(dir);
        TImportOptions options;
        options.ClipFolder = dir;
        TImportResult r;
        std::string error;
        if (!ImportModel(kFigure, "Figure", options, r, &error) || !WriteImport(r, (dir + "Figure.EMD").c_str(), &error))
            return std::string();
        return dir;
    }();
    return folder;
}

struct TRig {
    // windowed: an 800 x 600 window on the X server of DISPLAY, each frame shown in it.
    explicit TRig(bool windowed = false) : Scene(Types) {
        RegisterAllTypes(Types);
        if (windowed) {
            if (!Window.Create("Tavik benchmark", 800, 600)) return;
        } else {
            SetDisplaySource([] { return VirtualDisplays(); });
        }
        Device.InitD3D();
        Device.Video().Settings.Windowed = 1;
        Device.OffscreenWidth = 800;
        Device.OffscreenHeight = 600;
        Ready = Device.CreateDevice(windowed ? &Window : nullptr) == 0;
        if (!Ready) return;
        Device.SetRenderState(RS_LIGHTING, 0);
        Device.Transforms().SetView(MatrixLookAtLH({0, 3, -9}, {0, 1, 3}, {0, 1, 0}));
        Device.Transforms().SetProjection(MatrixPerspectiveFovLH(1.0f, 800.0f / 600.0f, 0.5f, 100.0f));
        Effects.SetDevice(Device.Gfx());
        Effects.DiskRoot = TAVIK_SOURCE_DIR;
        Effects.LoadAll();
        Textures.Init(FMT_X8R8G8B8);
        Meshes.SetDevice(&Renderer);
        Services.Transforms = &Device.Transforms();
        Services.Device = &Device;
        Services.Buffers = &Buffers;
        Services.Textures = &Textures;
        Services.Effects = &Effects;
        Services.Meshes = &Meshes;
        Services.Clips = &Clips;
        Services.MeshRenderer = &Renderer;
        Scene.SetServices(Services);
    }
    ~TRig() {
        Scene.Clear();
        Scene.SetServices({});
        Effects.Release();
        Textures.FreeAll();
        Buffers.Release();
        Device.Release();
    }

    // count figures, 2 units high, in rows of ten; without their graphs they stand in the bind
    // pose and draw with the static technique.
    bool AddFigures(int count, bool animated) {
        const std::string& folder = FigureFolder();
        for (int i = 0; i < count; ++i) {
            auto* m = dynamic_cast<TNode_Model*>(Scene.CreateNode("Model"));
            m->LoadMesh("Figure.EMD", folder.c_str());
            if (m->MeshHandle.Index < 0) return false;
            if (animated) {
                m->LoadAnimGraph("Figure.eap", folder.c_str());
                if (!m->AnimGraph || !m->AnimGraph->Current) return false;
            }
            m->ScaleXYZ = {2, 2, 2};
            const int row = i / 10, column = i % 10;
            m->SetPosition(count == 1 ? 0.0f : -5.4f + 1.2f * column, 1, 1.5f * row);
        }
        Scene.StartRunning();
        return true;
    }

    void Frame() {
        Scene.Update(1.0f / 60);
        Device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF203040, 1.0f);
        Device.BeginScene();
        Scene.Render();
        Device.EndScene();
        Device.Present();
        uint8_t pixel[4];
        Device.Gfx()->ReadPixels(GfxSurface(), 400, 300, 1, 1, pixel);
    }

    // The frame as a PNG, for a person to look at.
    void Keep(const char* path) {
        TImage image;
        image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, 800, 600, 1, 1);
        if (!Device.Gfx()->ReadPixels(GfxSurface(), 0, 0, 800, 600, image.Data.data())) return;
        std::vector<uint8_t> bytes;
        if (EncodeImage(image, ImageFileType::Png, bytes)) WriteFileAtomic(path, bytes.data(), bytes.size());
    }

    CWindow Window;
    TTypeRegistry Types;
    CGLBackend Backend;
    CRenderDevice Device{Backend};
    CBufferManager Buffers{Device};
    CTextureManager Textures{Device};
    CEffectManager Effects;
    CMeshRenderer Renderer{Device, Buffers, &Textures};
    CMeshManager Meshes;
    CClipLoader Clips;
    TSceneServices Services;
    TScene Scene;
    bool Ready = false;
};

// CPU seconds of the whole process (the driver's threads too), user and system.
double ProcessCpuSeconds() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
}

void Figures(benchmark::State& state, bool animated, bool windowed = false) {
    const int count = static_cast<int>(state.range(0));
    if (count > 0 && FigureFolder().empty()) {
        state.SkipWithError("assimp-testmodels not installed: no figure to draw");
        return;
    }
    if (windowed && (!getenv("DISPLAY") || !*getenv("DISPLAY"))) {
        state.SkipWithError("no DISPLAY: run under xvfb-run for the windowed figures");
        return;
    }
    SeedRandom(17);
    TRig rig(windowed);
    if (!rig.Ready) {
        state.SkipWithError("no OpenGL 3.3 device");
        return;
    }
    if (!rig.AddFigures(count, animated)) {
        state.SkipWithError("the imported figure did not load");
        return;
    }
    rig.Frame();  // programs linked, buffers handed over
    if (const char* keep = getenv("TAVIK_BENCH_FRAME")) rig.Keep(keep);
    rig.Renderer.DrawCalls = 0;
    const double cpuBefore = ProcessCpuSeconds();
    for (auto _ : state) rig.Frame();
    state.counters["process_cpu_ms_per_frame"] =
        benchmark::Counter(1000.0 * (ProcessCpuSeconds() - cpuBefore) / static_cast<double>(state.iterations()));
    state.counters["draws_per_frame"] =
        benchmark::Counter(static_cast<double>(rig.Renderer.DrawCalls) / static_cast<double>(state.iterations()));
    state.counters["triangles_per_frame"] = benchmark::Counter(5126.0 * count);
}
void BM_SkinnedFigures(benchmark::State& state) { Figures(state, true); }
// Arg 0: the empty frame (clear, present, read), the fixed cost every frame pays.
BENCHMARK(BM_SkinnedFigures)->Arg(0)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frames shown in a window (under xvfb-run without a display): what the swap adds.
void BM_SkinnedFiguresWindowed(benchmark::State& state) { Figures(state, true, true); }
BENCHMARK(BM_SkinnedFiguresWindowed)->Arg(0)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same figures standing still: what skinning adds.
void BM_StillFigures(benchmark::State& state) { Figures(state, false); }
BENCHMARK(BM_StillFigures)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
