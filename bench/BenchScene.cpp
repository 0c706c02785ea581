// Loading and saving a generated scene of 10,000 nodes, beside tinyxml2 alone parsing the same
// text: the loader's own work (creating nodes, reading their values, filing them in lists,
// layers and the type index, the update after loading) should stay within the parse's cost.
#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/TypeTable.h"
#include "nodes/logic/TNode_CameraTrack.h"
#include "nodes/logic/TNode_DualTriger.h"
#include "nodes/logic/TNode_StaticCamera.h"
#include "nodes/logic/TNode_Track.h"
#include "nodes/logic/TNode_Triger.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "scene/TScene.h"
#include "scene/TTypeRegistry.h"

namespace {

// Divisible by both 5 and 10, so the mix comes out even: 2,000 nodes of each type and 1,000 in
// each folder. BM_LoadSceneText also compares the loaded node count with it.
constexpr int kNodes = 10000;

// Triggers, dual triggers, tracks, path and fixed cameras in turn, in ten folders.
const std::string& SceneText() {
    // Built on the first call and then shared, so the parse, load and save benchmarks work on
    // identical text. Each calls this before its timing loop, which keeps the generation out of
    // the figures.
    static const std::string text = [] {
        TScene scene(AllTypes());
        char name[64], folder[64];
        for (int i = 0; i < kNodes; ++i) {
            static const char* const kTypes[] = {"Triger", "DualTriger", "Track", "CameraTrack", "StaticCamera"};
            TNode* node = scene.CreateNode(kTypes[i % 5]);
            snprintf(name, sizeof name, "Node%05d", i);
            // Type goes by i % 5 and folder by i % 10, so a folder holds a single type: Folder3
            // and Folder8 get the CameraTrack nodes, 1,000 each.
            snprintf(folder, sizeof folder, "Folder%d", i % 10);
            node->SetName(name);
            node->SetTreePath(folder);
            node->SetPosition(static_cast<float>(i), 1.5f, -2.25f);
            if (auto* t = dynamic_cast<TNode_Triger*>(node)) {
                t->TimeToSend = 2;
                // Both records name the trigger's own folder, not a node: node 15 is a Triger in
                // Folder5 and its commands go to "Folder5". The 2,000 triggers add 4,000 command
                // records to the text.
                for (int c = 0; c < 2; ++c) {
                    TCommandRecord& r = t->Commands.emplace_back();
                    CopyText(r.Node, folder);
                    CopyText(r.CommandName, "Show");
                    CopyText(r.Params[0], "1.5");
                }
            } else if (auto* d = dynamic_cast<TNode_DualTriger*>(node)) {
                CopyText(d->Cmd1Name, "Show");
                CopyText(d->Cmd2Name, "Hide");
                // These are the names of nodes 0 and 1 as the "Node%05d" format above writes them;
                // a change to that format has to be repeated here.
                CopyText(d->Targets.emplace_back().Text, "Node00000");
                CopyText(d->Targets.emplace_back().Text, "Node00001");
            } else if (auto* track = dynamic_cast<TNode_Track*>(node)) {
                track->AddAnchor({10, 0, 0});
                track->AddAnchor({10, 0, 10});
            } else if (auto* cam = dynamic_cast<TNode_CameraTrack*>(node)) {
                cam->AddAnchor({0, 5, 20});
            } else if (auto* fixed = dynamic_cast<TNode_StaticCamera*>(node)) {
                fixed->Rotate(10, 20, 30);
            }
        }
        // The scene is destroyed on return; the text is all that is kept of it.
        return scene.SaveSceneText();
    }();
    return text;
}

// Writes the shared text to the temporary directory once, for the two file-loading benchmarks. The
// file stays there after the run.
std::string SceneFile() {
    static const std::string path = [] {
        std::string p = (std::filesystem::temp_directory_path() / "tavik-bench-scene.xml").string();
        WriteFileAtomic(p.c_str(), SceneText().data(), SceneText().size());
        return p;
    }();
    return path;
}

// Each load benchmark runs once untimed first: whichever ran first would otherwise also pay for
// the allocator fetching its memory from the system.
void BM_TinyXml2Parse(benchmark::State& state) {
    const std::string& text = SceneText();
    {
        // The inner block destroys the warm-up document before the loop, so its memory is back
        // with the allocator when timing starts.
        tinyxml2::XMLDocument warm;
        warm.Parse(text.data(), text.size());
    }
    for (auto _ : state) {
        // Declared inside the loop, so freeing the parsed document is part of the measured time
        // here, while the scene benchmarks leave Clear() out of theirs.
        tinyxml2::XMLDocument doc;
        benchmark::DoNotOptimize(doc.Parse(text.data(), text.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TinyXml2Parse)->Unit(benchmark::kMillisecond);

void BM_LoadSceneText(benchmark::State& state) {
    const std::string& text = SceneText();
    {
        TScene warm(AllTypes());
        warm.LoadSceneText(text.data(), text.size());
    }
    for (auto _ : state) {
        TScene scene(AllTypes());
        // A zero result alone is not enough: the count must be exactly 10,000, so a scene that
        // lost nodes on the way is not timed as a good load.
        if (scene.LoadSceneText(text.data(), text.size()) != 0 || scene.NodeCount() != kNodes)
            state.SkipWithError("the scene did not load");
        state.PauseTiming();  // tearing the scene down is not loading
        // Clearing by hand while the clock is stopped leaves the destructor, which runs after
        // ResumeTiming, an already cleared scene.
        scene.Clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadSceneText)->Unit(benchmark::kMillisecond);

// The same parse with the file read added; set against BM_TinyXml2Parse it shows what the reading
// costs.
void BM_TinyXml2LoadFile(benchmark::State& state) {
    std::string path = SceneFile();
    {
        tinyxml2::XMLDocument warm;
        warm.LoadFile(path.c_str());
    }
    for (auto _ : state) {
        tinyxml2::XMLDocument doc;
        benchmark::DoNotOptimize(doc.LoadFile(path.c_str()));
    }
}
BENCHMARK(BM_TinyXml2LoadFile)->Unit(benchmark::kMillisecond);

void BM_LoadSceneFile(benchmark::State& state) {
    std::string path = SceneFile();
    {
        TScene warm(AllTypes());
        warm.LoadScene(path.c_str());
    }
    for (auto _ : state) {
        TScene scene(AllTypes());
        if (scene.LoadScene(path.c_str()) != 0) state.SkipWithError("the scene did not load");
        state.PauseTiming();
        scene.Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadSceneFile)->Unit(benchmark::kMillisecond);

void BM_SaveSceneText(benchmark::State& state) {
    TScene scene(AllTypes());
    const std::string& text = SceneText();
    // Loaded once, outside the timing: each iteration saves the same scene again.
    scene.LoadSceneText(text.data(), text.size());
    for (auto _ : state) benchmark::DoNotOptimize(scene.SaveSceneText());
    // The rate is worked out from the length of the source text, not from the length of what each
    // save returns.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SaveSceneText)->Unit(benchmark::kMillisecond);

void BM_SaveSceneFile(benchmark::State& state) {
    TScene scene(AllTypes());
    const std::string& text = SceneText();
    scene.LoadSceneText(text.data(), text.size());
    // A name of its own keeps the save from overwriting the file that the load benchmarks read.
    std::string path = SceneFile() + ".out";
    for (auto _ : state) benchmark::DoNotOptimize(scene.SaveScene(path.c_str()));
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveSceneFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
