// tavik-export: exports a scene as one screensaver (or its data alone) the way the scene editor
// does, without the editor: the scene is loaded with every manager on a recording device (no
// display, no sound output), so the managers know every file the scene uses.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/TypeTable.h"
#include "editor/export/SaverExport.h"
#include "editor/export/UsedMedia.h"
#include "mesh/CClipLoader.h"
#include "mesh/CMeshManager.h"
#include "mesh/CMeshRenderer.h"
#include "platform/Log.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/window/Displays.h"
#include "render/BufferManager.h"
#include "render/CEffectManager.h"
#include "render/CTextureManager.h"
#include "render/RenderDevice.h"
#include "scene/TScene.h"
#include "scene/TTypeRegistry.h"
#include "sound/CSoundManager.h"

namespace fs = std::filesystem;

namespace {

const char* const kHelp =
    "usage: tavik-export [OPTIONS] SCENE INI     export SCENE as a screensaver\n"
    "       tavik-export [OPTIONS] --data SCENE  copy SCENE and its media to Out/\n"
    "\n"
    "SCENE is a scene file (as given, else under Data/Scenes/); INI the export settings (as\n"
    "given, else under SaverData/). The scene is loaded with every manager, and the scene with\n"
    "every file it uses (minus editor and GUI media) and the saver's fixed files is packed into\n"
    "the saver program's copy in the INI's OutDirectory (default OUT). An output folder that an\n"
    "earlier export did not write is never deleted.\n"
    "\n"
    "  --work DIR      the folder holding Data/ and the output (default: the current folder)\n"
    "  --saver PROGRAM the saver program to append the data to, used when the work folder has no\n"
    "                  Data/Bin/<SaverFileName> (default: tavik-saver beside this program)\n"
    "  --store         store the files instead of packing them\n"
    "  --solid         pack them as one solid stream\n"
    "  --help          this text\n"
    "\n"
    "Exit status: 0 done, 1 the export failed (every failure is named on standard error), 2 usage.\n";

int Usage(const std::string& why) {
    fprintf(stderr, "tavik-export: %s\n\n%s", why.c_str(), kHelp);
    return 2;
}

// An argument path as given, else below the folder the data keeps such files in.
std::string FindFile(const std::string& given, const fs::path& work, const char* folder) {
    std::error_code ec;
    if (fs::is_regular_file(given, ec)) return fs::absolute(given, ec).string();
    fs::path other = work / folder / given;
    if (fs::is_regular_file(other, ec)) return fs::absolute(other, ec).string();
    return {};
}

std::string DefaultSaver() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    for (const char* relative : {"tavik-saver", "../../src/app/tavik-saver"}) {
        fs::path p = self.parent_path() / relative;
        if (fs::is_regular_file(p, ec)) return fs::weakly_canonical(p, ec).string();
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> positional;
    TExportOptions options;
    std::string work;
    bool dataOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            fputs(kHelp, stdout);
            return 0;
        } else if (a == "--data") {
            dataOnly = true;
        } else if (a == "--store") {
            options.Packing = TRarPacking::Store;
        } else if (a == "--solid") {
            options.Packing = TRarPacking::Solid;
        } else if (a == "--work" || a == "--saver") {
            if (i + 1 >= argc) return Usage(a + " needs a value");
            (a == "--work" ? work : options.SaverProgram) = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage("unknown option " + a);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != (dataOnly ? 1u : 2u)) return Usage(dataOnly ? "name one SCENE" : "name SCENE and INI");

    std::error_code ec;
    const fs::path workPath = fs::absolute(work.empty() ? "." : work, ec);
    const std::string scenePath = FindFile(positional[0], workPath, "Data/Scenes");
    if (scenePath.empty()) {
        fprintf(stderr, "tavik-export: cannot find the scene %s\n", positional[0].c_str());
        return 1;
    }
    TExportSettings settings;
    if (!dataOnly) {
        const std::string ini = FindFile(positional[1], workPath, "SaverData");
        std::string why;
        if (ini.empty() || !ReadExportSettings(ini.c_str(), settings, &why)) {
            fprintf(stderr, "tavik-export: %s\n", ini.empty() ? ("cannot find the settings " + positional[1]).c_str() : why.c_str());
            return 1;
        }
    }
    if (options.SaverProgram.empty()) options.SaverProgram = DefaultSaver();
    else options.SaverProgram = fs::absolute(options.SaverProgram, ec).string();
    // The managers read relative to the working folder, as in the editor.
    if (chdir(workPath.c_str()) != 0) {
        fprintf(stderr, "tavik-export: cannot enter %s\n", workPath.c_str());
        return 1;
    }

    TTypeRegistry types;
    RegisterAllTypes(types);
    TScene scene(types);
    DisplaySource previous = SetDisplaySource([] { return VirtualDisplays(); });
    CRecordingBackend backend;
    CRenderDevice device(backend);
    device.InitD3D();
    device.Video().Settings.Windowed = 1;
    device.OffscreenWidth = device.OffscreenHeight = 64;
    if (device.CreateDevice(nullptr) != 0) {
        fprintf(stderr, "tavik-export: the recording device cannot start\n");
        return 1;
    }
    CBufferManager buffers(device);
    CTextureManager textures(device);
    CEffectManager effects;
    CMeshRenderer renderer(device, buffers, &textures);
    CMeshManager meshes;
    CClipLoader clips;
    CSoundManager sound;
    if (!sound.InitLoopback(44100)) {
        fprintf(stderr, "tavik-export: the sound manager cannot start, so the scene's sounds cannot be found\n");
        return 1;
    }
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
    scene.SetServices(services);

    int result = 1;
    if (scene.LoadScene(scenePath.c_str()) != 0) {
        fprintf(stderr, "tavik-export: cannot load the scene %s\n", scenePath.c_str());
    } else {
        TExportReport report;
        const TExportSource source = ExportSourceOf(scene);
        bool ok = dataOnly ? ExportData(source, options, report) : ExportScreensaver(settings, source, options, report);
        for (const std::string& f : report.Failures) fprintf(stderr, "tavik-export: %s\n", f.c_str());
        for (const std::string& f : report.Excluded) printf("left out (editor media): %s\n", f.c_str());
        if (ok) {
            printf("wrote %s: %zu files, %llu bytes", report.Output.c_str(), report.Files,
                   static_cast<unsigned long long>(report.UnpackedBytes));
            if (!dataOnly) printf(" packed into %llu", static_cast<unsigned long long>(report.ArchiveBytes));
            printf("\n");
            result = 0;
        } else {
            fprintf(stderr, "tavik-export: export failed\n");
        }
    }
    scene.Clear();
    scene.SetServices({});
    meshes.SetDevice(nullptr);
    effects.Release();
    textures.FreeAll();
    buffers.Release();
    device.Release();
    SetDisplaySource(previous);
    return result;
}
