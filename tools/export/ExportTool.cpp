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
#include "editor/export/HeadlessExport.h"
#include "scene/TScene.h"
#include "scene/TTypeRegistry.h"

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

// Puts the reason above the help text and returns the exit status for wrong usage, so main can
// return the call's result directly.
int Usage(const std::string& why) {
    fprintf(stderr, "tavik-export: %s\n\n%s", why.c_str(), kHelp);
    return 2;
}

// An argument path as given, else below the folder the data keeps such files in.
std::string FindFile(const std::string& given, const fs::path& work, const char* folder) {
    // The overloads taking an error_code report trouble as false instead of throwing, so an
    // unreadable path counts as not found.
    std::error_code ec;
    // Made absolute here because main later changes the working folder, after which a relative
    // path would point elsewhere.
    if (fs::is_regular_file(given, ec)) return fs::absolute(given, ec).string();
    // An absolute given replaces everything to its left in a path join, so this second look then
    // tests the same path again.
    fs::path other = work / folder / given;
    if (fs::is_regular_file(other, ec)) return fs::absolute(other, ec).string();
    // An empty string means found in neither place; main checks for it before going on.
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
            // The next argument is taken as the value whatever it looks like, even when it begins
            // with a dash.
            if (i + 1 >= argc) return Usage(a + " needs a value");
            (a == "--work" ? work : options.SaverProgram) = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage("unknown option " + a);
        } else {
            positional.push_back(a);
        }
    }
    // With --data one name is expected, the scene; otherwise two, the scene and then the settings.
    if (positional.size() != (dataOnly ? 1u : 2u)) return Usage(dataOnly ? "name one SCENE" : "name SCENE and INI");

    std::error_code ec;
    // Resolved against the folder the program was started in; without --work that is the folder
    // itself.
    const fs::path workPath = fs::absolute(work.empty() ? "." : work, ec);
    const std::string scenePath = FindFile(positional[0], workPath, "Data/Scenes");
    if (scenePath.empty()) {
        fprintf(stderr, "tavik-export: cannot find the scene %s\n", positional[0].c_str());
        return 1;
    }
    THeadlessExportJob job;
    job.ScenePath = scenePath;
    job.DataOnly = dataOnly;
    if (!dataOnly) {
        job.IniPath = FindFile(positional[1], workPath, "SaverData");
        if (job.IniPath.empty()) {
            fprintf(stderr, "tavik-export: cannot find the settings %s\n", positional[1].c_str());
            return 1;
        }
    }
    // A saver path given by the user is relative to the starting folder, so it is made absolute
    // before chdir below. The options are copied into the job after this, or the job would hold
    // the unresolved path.
    if (options.SaverProgram.empty()) options.SaverProgram = SaverBesideProgram();
    else options.SaverProgram = fs::absolute(options.SaverProgram, ec).string();
    job.Options = options;
    // The managers read relative to the working folder, as in the editor.
    if (chdir(workPath.c_str()) != 0) {
        fprintf(stderr, "tavik-export: cannot enter %s\n", workPath.c_str());
        return 1;
    }
    // The registry is filled before the scene is built on it, and being declared first it is
    // destroyed last, so it outlives the scene.
    TTypeRegistry types;
    RegisterAllTypes(types);
    TScene scene(types);
    // The result becomes the exit status.
    return RunHeadlessExport(scene, job, "tavik-export");
}
