// A scene played from a plain Data folder. The scene runs exactly as the screensaver runs it (the
// same loop, cameras, director, sound and post-processing): the folder is packed in memory with
// the scene in front as "Data\Scene.xml", and the saver plays that in a test window or records it.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ViewTool.h"
#include "app/AppMode.h"
#include "packed/PackedData.h"
#include "packed/TRarWriter.h"
#include "platform/Paths.h"

namespace {

constexpr size_t kMaxSceneBytes = 64u << 20;

// The nearest folder named Data (any letter case) that holds the scene.
std::string DataFolderAround(const std::filesystem::path& scene) {
    for (std::filesystem::path p = scene.parent_path(); p.has_relative_path(); p = p.parent_path())
        if (strcasecmp(p.filename().c_str(), "Data") == 0) return p.string();
    return {};
}

}  // namespace

int RunSceneView(const TViewOptions& options) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path scene = fs::absolute(options.File, ec);
    std::vector<uint8_t> bytes;
    if (ec || !ReadFileBytes(scene.c_str(), bytes, kMaxSceneBytes)) {
        fprintf(stderr, "tavik-view: cannot read the scene %s\n", options.File.c_str());
        return 1;
    }
    std::string data = options.DataFolder.empty() ? DataFolderAround(scene) : options.DataFolder;
    if (data.empty()) {
        fprintf(stderr, "tavik-view: %s is not inside a Data folder; name the folder with --data DIR\n",
                options.File.c_str());
        return 1;
    }
    // The first member of a name wins a lookup, so the scene asked for shadows the folder's own.
    TRarWriter writer;
    std::string why;
    if (!writer.AddFile("Data\\Scene.xml", bytes.data(), bytes.size()) || !fs::is_directory(data, ec) ||
        !writer.AddFolder(data.c_str(), "Data", &why)) {
        fprintf(stderr, "tavik-view: --data %s: %s\n", data.c_str(), why.empty() ? "not a folder" : why.c_str());
        return 1;
    }
    SetPackedDataImage(kPackedDataId, writer.Finish());
    unsetenv("TAVIK_DATA");

    std::vector<std::string> args = {"tavik-view"};
    std::string recording;
    const int frames = options.Frames > 0 ? options.Frames : 1;
    if (!options.Out.empty()) {
        std::string templ = (fs::temp_directory_path(ec) / "tavik-view-XXXXXX").string();
        if (!mkdtemp(templ.data())) {
            fprintf(stderr, "tavik-view: cannot make a temporary folder\n");
            return 1;
        }
        recording = templ;
        const int width = options.Width ? options.Width : 640, height = options.Height ? options.Height : 480;
        args.insert(args.end(), {"--record", recording, "--frames", std::to_string(frames), "--size",
                                 std::to_string(width) + "x" + std::to_string(height), "-no-clock"});
    } else {
        args.push_back("/t");
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int result = RunApplication(kAppSaver, int(args.size()), argv.data());

    if (!recording.empty()) {
        char last[32];
        snprintf(last, sizeof last, "/frame_%04d.png", frames - 1);
        if (result == 0) {
            fs::copy_file(recording + last, options.Out, fs::copy_options::overwrite_existing, ec);
            if (ec) {
                fprintf(stderr, "tavik-view: cannot save %s: %s\n", options.Out.c_str(), ec.message().c_str());
                result = 1;
            } else {
                printf("saved %s\n", options.Out.c_str());
            }
        }
        fs::remove_all(recording, ec);
    }
    return result;
}
