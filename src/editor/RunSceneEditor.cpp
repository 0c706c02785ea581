#include "editor/RunSceneEditor.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "editor/C_App.h"
#include "editor/EditorCommandLine.h"
#include "editor/export/HeadlessExport.h"
#include "packed/InstalledData.h"
#include "platform/gfx/GLDevice.h"
#include "platform/window/WindowMessages.h"

namespace {

// The Data folder to work in: the one named, $TAVIK_DATA, ./Data, or the installed one.
std::string FindDataFolder(const std::string& given) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!given.empty()) return given;
    if (const char* env = getenv("TAVIK_DATA"); env && *env) return env;
    if (fs::is_directory("Data/Shaders", ec)) return "Data";
    return InstalledDataFolder();
}

// A file named on the line as given, else in its usual folder under the working folder.
std::string FindJobFile(const std::string& given, const char* folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_regular_file(given, ec)) return fs::absolute(given, ec).string();
    const fs::path other = fs::path(folder) / given;
    if (fs::is_regular_file(other, ec)) return fs::absolute(other, ec).string();
    return {};
}

// The batch export: no window, no sound output; every failure is named on standard error.
int RunExportJob(TScene& scene, const TEditorCommandLine& line) {
    THeadlessExportJob job;
    job.DataOnly = line.ExportData;
    job.ScenePath = FindJobFile(line.Load, "Data/Scenes");
    if (job.ScenePath.empty()) {
        fprintf(stderr, "tavik-editor: cannot find the scene %s\n", line.Load.c_str());
        return 1;
    }
    if (!job.DataOnly) {
        job.IniPath = FindJobFile(line.ExportIni, "SaverData");
        if (job.IniPath.empty()) {
            fprintf(stderr, "tavik-editor: cannot find the export settings %s\n", line.ExportIni.c_str());
            return 1;
        }
    }
    job.Options.SaverProgram = SaverBesideProgram();
    return RunHeadlessExport(scene, job, "tavik-editor");
}

}  // namespace

int RunSceneEditor(TScene& scene, int argc, char** argv) {
    TEditorCommandLine line = ParseEditorCommandLine(argc, argv);
    if (line.Help) {
        fputs(EditorUsage(), stdout);
        return 0;
    }
    if (!line.Error.empty()) {
        fprintf(stderr, "tavik-editor: %s\n%s", line.Error.c_str(), EditorUsage());
        return 2;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    // The scene and picture named on the line are where the caller meant them, before the
    // working folder moves to the data root.
    if (!line.Screenshot.empty()) line.Screenshot = fs::absolute(line.Screenshot, ec).string();
    if (!line.Load.empty() && fs::exists(line.Load, ec)) line.Load = fs::absolute(line.Load, ec).string();
    if (!line.ExportIni.empty() && fs::exists(line.ExportIni, ec))
        line.ExportIni = fs::absolute(line.ExportIni, ec).string();
    const std::string data = FindDataFolder(line.DataFolder);
    if (data.empty() || !fs::is_directory(data, ec)) {
        fprintf(stderr, "tavik-editor: no Data folder found; name one with --data DIR\n");
        return 1;
    }
    fs::current_path(fs::absolute(data, ec).lexically_normal().parent_path(), ec);
    if (ec) {
        fprintf(stderr, "tavik-editor: cannot work in %s\n", data.c_str());
        return 1;
    }
    if (!line.ExportIni.empty() || line.ExportData) return RunExportJob(scene, line);
    InstallWindowMessages();
    TCoreOptions options;
    const bool batch = !line.Screenshot.empty();
    options.Offscreen = batch;
    options.Sound = !batch;
    if (line.Width > 0) options.Width = line.Width, options.Height = line.Height;
    if (batch) {
        // A preview leaves the user's settings and log alone.
        options.SettingsFile = "";
        options.VideoFile = "";
        options.LogFile = "";
        options.MaxFPS = 0;
        if (line.Frames <= 0) line.Frames = 1;
    }
    options.MaxFrames = line.Frames;
    CGLBackend backend;
    C_App app(scene, backend, line);
    if (!app.Init(options)) return 1;
    return app.Run();
}
