// Fuzz target for the animation graph reader: once written and read back, the records write the
// same text again (the first pass may settle line ends and cut names),
// and the graph built from them (its clips come from an empty archive, so nothing is read from
// the disk) runs updates, links and bone evaluation without hanging.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mesh/CClipLoader.h"
#include "mesh/TAnimGraph.h"
#include "packed/PackedData.h"
#include "platform/Random.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        SetPackedDataImage(kPackedDataId, {});
        return true;
    }();
    (void)once;
    TAnimGraphFile file;
    if (!file.Parse(reinterpret_cast<const char*>(data), size, nullptr)) return 0;
    const std::string first = file.Write();
    TAnimGraphFile settled, back;
    if (!settled.Parse(first.data(), first.size(), nullptr)) abort();
    const std::string text = settled.Write();
    if (!back.Parse(text.data(), text.size(), nullptr) || back.Write() != text) abort();

    SeedRandom(1);
    CClipLoader loader;
    loader.use_packed_data = true;
    TAnimGraph graph;
    graph.SetSink([&graph](const TCommandParam* p) { graph.Link(p[1]); }, "command");
    graph.Build(file, loader);
    for (int i = 0; i < 200; ++i) {
        graph.Update(i % 7 == 0 ? 0.5f : 0.016f);
        if (i % 13 == 0 && !graph.Nodes.empty()) graph.Link(graph.Nodes[i % graph.Nodes.size()].Name);
        graph.EvaluateBones();
        if (i % 50 == 49) graph.Reset();
    }
    return 0;
}
