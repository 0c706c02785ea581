/*
 * Drives a whole export without a window and turns its outcome into a process exit code. The
 * display source is swapped for a virtual one, a recording device and the managers are built on
 * it, and the scene is loaded through them so that they record the media it uses. That record and
 * the scene's text go to the exporter, and Report prints the outcome. Teardown then runs in
 * reverse dependency order, because the managers are locals while the scene belongs to the caller.
 */
#include "editor/export/HeadlessExport.h"

#include <cstdio>
#include <filesystem>

#include "mesh/CClipLoader.h"
#include "mesh/CMeshManager.h"
#include "mesh/CMeshRenderer.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/window/Displays.h"
#include "render/BufferManager.h"
#include "render/CEffectManager.h"
#include "render/CTextureManager.h"
#include "render/RenderDevice.h"
#include "scene/TScene.h"
#include "sound/CSoundManager.h"

namespace fs = std::filesystem;

namespace {

// Left-out media are listed even after a failure; the totals follow a success only. The archive
// size is dropped for a data export, which builds no archive.
int Report(const char* program, bool dataOnly, bool ok, const TExportReport& report) {
    for (const std::string& f : report.Failures) fprintf(stderr, "%s: %s\n", program, f.c_str());
    for (const std::string& f : report.Excluded) printf("left out (editor media): %s\n", f.c_str());
    if (!ok) {
        fprintf(stderr, "%s: export failed\n", program);
        return 1;
    }
    printf("wrote %s: %zu files, %llu bytes", report.Output.c_str(), report.Files,
           static_cast<unsigned long long>(report.UnpackedBytes));
    if (!dataOnly) printf(" packed into %llu", static_cast<unsigned long long>(report.ArchiveBytes));
    printf("\n");
    return 0;
}

}  // namespace

std::string SaverBesideProgram() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    // Installed programs sit side by side; in the build tree the tools live apart from the apps.
    for (const char* relative : {"tavik-saver", "../../src/app/tavik-saver"}) {
        fs::path p = self.parent_path() / relative;
        // The error code overload returns false for a missing candidate instead of throwing, so
        // the loop moves on to the next place.
        if (fs::is_regular_file(p, ec)) return fs::weakly_canonical(p, ec).string();
    }
    return {};
}

int RunHeadlessExport(TScene& scene, const THeadlessExportJob& job, const char* program) {
    TExportSettings settings;
    // Read before anything global changes, so this early return has nothing to undo.
    if (!job.DataOnly) {
        std::string why;
        if (!ReadExportSettings(job.IniPath.c_str(), settings, &why)) {
            fprintf(stderr, "%s: %s\n", program, why.c_str());
            return 1;
        }
    }
    // Replaced for the whole run; both returns below must put the previous source back.
    DisplaySource previous = SetDisplaySource([] { return VirtualDisplays(); });
    CRecordingBackend backend;
    CRenderDevice device(backend);
    device.InitD3D();
    device.Video().Settings.Windowed = 1;
    device.OffscreenWidth = device.OffscreenHeight = 64;
    if (device.CreateDevice(nullptr) != 0) {
        fprintf(stderr, "%s: the recording device cannot start\n", program);
        SetDisplaySource(previous);
        return 1;
    }
    CBufferManager buffers(device);
    CTextureManager textures(device);
    CEffectManager effects;
    CMeshRenderer renderer(device, buffers, &textures);
    CMeshManager meshes;
    CClipLoader clips;
    CSoundManager sound;
    int result = 1;
    if (!sound.InitLoopback(44100)) {
        fprintf(stderr, "%s: the sound manager cannot start, so the scene's sounds cannot be found\n", program);
    } else {
        effects.SetDevice(device.Gfx());
        effects.LoadAll();
        textures.Init(FMT_X8R8G8B8);
        meshes.SetDevice(&renderer);
        TSceneServices services;
        services.Transforms = &device.Transforms();
        services.Device = &device;
        services.Buffers = &buffers;
        services.Textures = &textures;
        services.Effects = &effects;
        services.Meshes = &meshes;
        services.Clips = &clips;
        services.MeshRenderer = &renderer;
        services.Sound = &sound;
        // The services must be in place before LoadScene, since the managers they point to record
        // the files that ExportSourceOf collects afterwards.
        scene.SetServices(services);
        if (scene.LoadScene(job.ScenePath.c_str()) != 0) {
            fprintf(stderr, "%s: cannot load the scene %s\n", program, job.ScenePath.c_str());
        } else {
            TExportReport report;
            const TExportSource source = ExportSourceOf(scene);
            const bool ok = job.DataOnly ? ExportData(source, job.Options, report)
                                         : ExportScreensaver(settings, source, job.Options, report);
            result = Report(program, job.DataOnly, ok, report);
        }
        // The scene is emptied while the managers it was loaded with still exist, and its service
        // pointers are reset because they point to locals of this function.
        scene.Clear();
        scene.SetServices({});
        meshes.SetDevice(nullptr);
        effects.Release();
        textures.FreeAll();
    }
    buffers.Release();
    device.Release();
    SetDisplaySource(previous);
    return result;
}
