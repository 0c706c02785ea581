// A 256 x 256-cell terrain with 8 materials and a field of grass. The goal: one step of a brush
// stroke (raise with the 7 x 7 brush, rebuild what it touched, grass re-seated on the new
// ground) under 16 ms, so editing keeps the frame rate; and a whole frame at 800 x 600 on the
// GL device. Strokes are measured in the middle of a patch and on the corner of four.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "app/TypeTable.h"
#include "nodes/terrain/TNode_GFX_TerraGrass.h"
#include "nodes/terrain/TNode_Terra.h"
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

constexpr int kCells = 256;
constexpr int kMaterials = 8;

// Rolling hills, materials in bands by height, a clump on every other vertex.
TNode_Terra* Populate(TScene& scene, TNode_GFX_TerraGrass*& grass) {
    auto* t = static_cast<TNode_Terra*>(scene.CreateNode("Terrain"));
    t->ResizeGrid(float(kCells), float(kCells), kCells + 1, kCells + 1);
    const char* files[] = {"grass.jpg", "rock.jpg", "sand.jpg"};
    for (int m = 0; m < kMaterials; ++m) t->AddMaterial(files[m % 3]);
    for (TerraVertex& v : t->Grid.Vertices) {
        v.y = 6 * std::sin(v.x * 0.05f) * std::cos(v.z * 0.07f);
        v.MaterialIndex = 1 + int((v.y + 6) / 12 * kMaterials + 0.5f * std::sin(v.x)) % kMaterials;
    }
    t->RebuildAll();
    grass = static_cast<TNode_GFX_TerraGrass*>(AllTypes().CreateModifier("Grass"));
    grass->SetScene(&scene);
    grass->AttachTo(t);
    t->AddModifier(std::unique_ptr<TNode_GFX>(grass));
    grass->AddType("blades.png");
    for (size_t k = 0; k < grass->Types[0].Intensity.size(); k += 2) grass->Types[0].Intensity[k] = 1;
    grass->RebuildType(0);
    t->SetBrush(3);
    t->Mode = TNode_Terra::EditRaise;
    return t;
}

void Stroke(benchmark::State& state, TNode_Terra* t, TNode_GFX_TerraGrass* grass) {
    const int at = int(state.range(0));  // 0: inside a patch, 1: on the corner of four
    const int j = at ? TNode_Terra::kPatchCells : TNode_Terra::kPatchCells / 2;
    const TTerraBrush& brush = t->Brushes[3];
    t->BrushCells.clear();
    for (int k = 0; k < brush.Size * brush.Size; ++k)
        t->BrushCells.push_back({j + k % brush.Size - brush.Size / 2, j + k / brush.Size - brush.Size / 2, 1,
                                 brush.Weights[size_t(k)]});
    const int before = t->PatchRebuilds;
    int steps = 0;
    for (auto _ : state) {
        t->StrokeStep(1.0f / 60);
        grass->Update(1.0f / 60);
        ++steps;
    }
    state.counters["patches/step"] = double(t->PatchRebuilds - before) / std::max(1, steps);
}

// The CPU side alone: geometry and grass built without a device.
void BM_StrokeHeadless(benchmark::State& state) {
    TScene scene(AllTypes());
    TNode_GFX_TerraGrass* grass = nullptr;
    TNode_Terra* t = Populate(scene, grass);
    Stroke(state, t, grass);
}
BENCHMARK(BM_StrokeHeadless)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

struct GLRig {
    GLRig() {
        SetDisplaySource([] { return VirtualDisplays(); });
        device.InitD3D();
        device.Video().Settings.Windowed = 1;
        device.OffscreenWidth = 800;
        device.OffscreenHeight = 600;
        ok = device.CreateDevice(nullptr) == 0;
        if (!ok) return;
        device.SetRenderState(RS_LIGHTING, 0);
        device.Transforms().SetView(MatrixLookAtLH({0, 40, -150}, {0, 0, 0}, {0, 1, 0}));
        device.Transforms().SetProjection(MatrixPerspectiveFovLH(1.0f, 800.0f / 600.0f, 0.5f, 1000.0f));
        effects.SetDevice(device.Gfx());
        effects.DiskRoot = TAVIK_SOURCE_DIR;
        effects.LoadAll();
        textures.DiskRoot = TAVIK_SOURCE_DIR;
        textures.Init(FMT_X8R8G8B8);
        services.Transforms = &device.Transforms();
        services.Device = &device;
        services.Buffers = &buffers;
        services.Textures = &textures;
        services.Effects = &effects;
        scene.SetServices(services);
    }
    ~GLRig() {
        scene.Clear();
        scene.SetServices({});
        effects.Release();
        textures.FreeAll();
        buffers.Release();
        device.Release();
    }
    void Frame() {
        device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f);
        device.BeginScene();
        scene.Render();
        device.EndScene();
        device.Present();
        uint8_t pixel[4];
        device.Gfx()->ReadPixels(GfxSurface(), 400, 300, 1, 1, pixel);
    }
    CGLBackend backend;
    CRenderDevice device{backend};
    CBufferManager buffers{device};
    CTextureManager textures{device};
    CEffectManager effects;
    TSceneServices services;
    TScene scene{AllTypes()};
    bool ok = false;
};

// With the uploads of the rebuilt patches and grass to the GL device.
void BM_StrokeGL(benchmark::State& state) {
    GLRig rig;
    if (!rig.ok) return state.SkipWithError("no GL device");
    TNode_GFX_TerraGrass* grass = nullptr;
    TNode_Terra* t = Populate(rig.scene, grass);
    Stroke(state, t, grass);
    rig.Frame();
}
BENCHMARK(BM_StrokeGL)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FrameGL(benchmark::State& state) {
    GLRig rig;
    if (!rig.ok) return state.SkipWithError("no GL device");
    TNode_GFX_TerraGrass* grass = nullptr;
    Populate(rig.scene, grass);
    if (state.range(0) == 0) grass->DeleteType(0);
    rig.scene.StartRunning();
    for (auto _ : state) {
        rig.scene.Update(1.0f / 60);
        rig.Frame();
    }
}
// Arg 0: the terrain alone; 1: with the grass.
BENCHMARK(BM_FrameGL)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
