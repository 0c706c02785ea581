// Fuzz target for the scene loader: whatever loads is saved, and once settled (the first pass
// may cut texts, drop points that end no segment, recompute automatic tangents) the text is a
// fixed point of save and load. The loaded scene then runs as the screensaver would run it,
// which must end every step: triggers, followers, path cameras and the director on garbage data.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/TypeTable.h"
#include "platform/Random.h"
#include "scene/TScene.h"
#include "scene/TTypeRegistry.h"

namespace {

const TTypeRegistry& Types() {
    static const TTypeRegistry types = [] {
        TTypeRegistry t;
        RegisterAllTypes(t);
        return t;
    }();
    return types;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    TScene scene(Types());
    if (scene.LoadSceneText(reinterpret_cast<const char*>(data), size) != 0) return 0;
    const std::string first = scene.SaveSceneText();
    TScene settled(Types()), back(Types());
    if (settled.LoadSceneText(first.data(), first.size()) != 0) abort();
    const std::string text = settled.SaveSceneText();
    if (back.LoadSceneText(text.data(), text.size()) != 0 || back.SaveSceneText() != text) abort();
    if (back.NodeCount() != scene.NodeCount()) abort();

    SeedRandom(1);
    scene.StartRunning();
    for (int i = 0; i < 300; ++i) scene.Update(i % 11 == 0 ? 0.5f : 0.016f);
    scene.Update(1e30f);
    scene.StopRunning();
    return 0;
}
