// Fuzz target for the scene loader: whatever loads is saved, and once settled (the first pass
// may cut texts, drop points that end no segment, recompute automatic tangents) the text is a
// fixed point of save and load. The loaded scene then runs as the screensaver would run it,
// which must end every step: triggers, followers, path cameras and the director on garbage data,
// with short and long steps.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/TypeTable.h"
#include "platform/Random.h"
#include "scene/TScene.h"
#include "scene/TTypeRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    TScene scene(AllTypes());
    if (scene.LoadSceneText(reinterpret_cast<const char*>(data), size) != 0) return 0;
    const std::string first = scene.SaveSceneText();
    TScene settled(AllTypes()), back(AllTypes());
    if (settled.LoadSceneText(first.data(), first.size()) != 0) abort();
    const std::string text = settled.SaveSceneText();
    if (back.LoadSceneText(text.data(), text.size()) != 0 || back.SaveSceneText() != text) abort();
    if (back.NodeCount() != scene.NodeCount()) abort();

    // Frame-sized steps between ever longer ones: paths, fades and triggers cross their ends
    // within a few steps, where playing every frame would cost a whole ocean transform each.
    static const float kSteps[] = {0.016f, 0.016f, 0.5f, 0.016f, 2.0f, 0.016f, 7.5f, 0.016f, 30.0f, 0.016f};
    SeedRandom(1);
    scene.StartRunning();
    for (int round = 0; round < 2; ++round)
        for (float dt : kSteps) scene.Update(dt);
    scene.Update(1e30f);
    scene.StopRunning();
    return 0;
}
