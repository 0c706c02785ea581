// The editor program's command line: batch work for scripts and tests, then the window.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "animeditor/AnimGraphMain.h"
#include "animeditor/CAnimGraphEditor.h"
#include "mesh/CClipLoader.h"
#include "mesh/TAnimGraph.h"
#include "platform/Paths.h"
#include "platform/gfx/GLDevice.h"

namespace {

const char* const kUsage =
    "usage: tavik-animgraph [options]\n"
    "  --load FILE.eap        open the project\n"
    "  --resave IN OUT        load IN and write it to OUT, then exit (no window)\n"
    "  --screenshot PNG       draw off-screen and save a frame (with --load: that project)\n"
    "  --frames N             the frame --screenshot saves (default 3)\n"
    "  --preview              start with the preview playing (the model beside the graph)\n"
    "  --play FILE.eap        play the graph with the runtime for --seconds (default 5),\n"
    "                         printing the nodes it enters and the events it fires; no window\n"
    "  --seconds S            how long --play plays\n"
    "  --help                 this text\n"
    "Run it from the folder that holds Data.\n";

// Bad arguments give exit code 2, which sets them apart from the 1 returned when a file cannot be
// read, written or played.
int Usage(const char* bad) {
    fprintf(stderr, "tavik-animgraph: %s\n%s", bad, kUsage);
    return 2;
}

// The whole text must be a number: end == text rejects an empty argument and a leftover character
// rejects "5s". NaN fails the comparisons, and the upper limit keeps the later conversions to int
// in range, as 1e6 seconds * 30 is 3e7 steps. out is written even when the result is false.
bool Positive(const char* text, double& out) {
    char* end = nullptr;
    out = strtod(text, &end);
    return end && *end == 0 && end != text && out > 0 && out < 1e6;
}

int Resave(const char* in, const char* out) {
    TAnimProject project;
    std::error_code ec;
    // The error_code overload yields an empty path instead of throwing when the current folder
    // cannot be read.
    project.WorkDir = std::filesystem::current_path(ec).string();
    std::string error;
    if (!project.LoadProject(in, &error)) {
        fprintf(stderr, "tavik-animgraph: cannot load %s: %s\n", in, error.c_str());
        return 1;
    }
    if (!project.SaveProject(out, &error)) {
        fprintf(stderr, "tavik-animgraph: cannot write %s: %s\n", out, error.c_str());
        return 1;
    }
    return 0;
}

int Play(const char* path, double seconds) {
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes, kMaxGraphFileBytes)) {
        fprintf(stderr, "tavik-animgraph: cannot read %s\n", path);
        return 1;
    }
    CClipLoader clips;
    TAnimGraph graph;
    std::string error;
    if (!graph.LoadText(reinterpret_cast<const char*>(bytes.data()), bytes.size(), clips, &error)) {
        fprintf(stderr, "tavik-animgraph: %s is not a graph: %s\n", path, error.c_str());
        return 1;
    }
    // The precision caps each parameter at 32 characters, so printing does not depend on a
    // terminator within them.
    graph.SetSink(
        [](const TCommandParam* p) { printf("event %.32s %.32s %.32s\n", p[0], p[1], p[2]); }, "command");
    const TAnimGraphNode* last = nullptr;
    // Playing runs in fixed steps of 1/30 second without waiting for real time, so a run does not
    // depend on the machine's speed. The default 5 seconds give 150 steps, and the inclusive loop
    // adds a pass that prints the node reached by the 150th update.
    const int steps = int(seconds * 30);
    for (int i = 0; i <= steps; ++i) {
        if (graph.Current != last) {
            last = graph.Current;
            printf("node %s\n", last ? last->Name : "(none)");
        }
        graph.Update(1.0f / 30);
    }
    fflush(stdout);
    // Success means the graph still has a current node at the end; one that stopped gives 1.
    return graph.Current ? 0 : 1;
}

}  // namespace

int RunAnimGraphEditor(TScene& scene, int argc, char** argv) {
    std::string load, screenshot, play;
    const char* resaveIn = nullptr;
    const char* resaveOut = nullptr;
    double frames = 3, seconds = 5;
    bool preview = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // True when count more arguments follow the option. With argc 3, "--load" at index 1 has
        // its value, but "--resave" does not have its two. An option short of values falls through
        // to the final else and is reported there.
        auto value = [&](int count) { return i + count < argc; };
        if (!strcmp(a, "--help") || !strcmp(a, "-h")) {
            fputs(kUsage, stdout);
            return 0;
        } else if (!strcmp(a, "--load") && value(1)) {
            load = argv[++i];
        } else if (!strcmp(a, "--resave") && value(2)) {
            resaveIn = argv[++i];
            resaveOut = argv[++i];
        } else if (!strcmp(a, "--screenshot") && value(1)) {
            screenshot = argv[++i];
        } else if (!strcmp(a, "--preview")) {
            preview = true;
        } else if (!strcmp(a, "--play") && value(1)) {
            play = argv[++i];
        } else if (!strcmp(a, "--frames") && value(1)) {
            if (!Positive(argv[++i], frames)) return Usage("--frames needs a positive number");
        } else if (!strcmp(a, "--seconds") && value(1)) {
            if (!Positive(argv[++i], seconds)) return Usage("--seconds needs a positive number");
        } else {
            const std::string what = std::string("unknown option or missing value: ") + a;
            return Usage(what.c_str());
        }
    }
    // Resaving wins over playing when both are given, and both finish before the graphics backend
    // is created, so they need no display.
    if (resaveIn) return Resave(resaveIn, resaveOut);
    if (!play.empty()) return Play(play.c_str(), seconds);

    CGLBackend backend;
    CAnimGraphEditor editor(scene, backend);
    editor.PreviewOnStart = preview;
    TCoreOptions options;
    options.Title = "Tavik animation graph";
    // The graph editor plays no sound.
    options.Sound = false;
    if (!screenshot.empty()) {
        options.Offscreen = true;
        options.SettingsFile = "";
        options.VideoFile = "";
        options.LogFile = "";
        // The frame limit sits above the frame to be saved, 8 for the default 3, so that the run
        // does not stop before the picture is taken.
        options.MaxFrames = int(frames) + 5;
        options.MaxFPS = 0;
        editor.ScreenshotPath = screenshot;
        editor.ScreenshotFrame = int(frames);
    }
    if (!load.empty()) {
        // The path is set even if loading fails, so InitApplication can still show it in the file
        // field.
        editor.ProjectPath = load;
        // Loading comes before Init, so the scene is not ready yet and the search for a preview
        // model waits for StartScene. A failed load ends only a screenshot run; otherwise the
        // editor still opens.
        if (!editor.LoadProject(load.c_str()) && !screenshot.empty()) {
            fprintf(stderr, "tavik-animgraph: cannot load %s\n", load.c_str());
            return 1;
        }
    }
    if (!editor.Init(options)) return 1;
    return editor.Run();
}
