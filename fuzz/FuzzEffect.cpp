// Fuzz target for the effect file parser: whatever parses must be a complete effect (techniques
// with passes, stage names that resolve, indices in range), and running every technique on the
// recording device must leave the device's states as they were.
#include <cstdint>
#include <cstdlib>

#include "platform/gfx/RecordingDevice.h"
#include "render/Effect.h"
#include "render/EffectFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TEffectFile file;
    std::string error;
    if (!ParseEffectFile(data, size, "fuzz.fx", file, error)) {
        if (error.rfind("fuzz.fx(", 0) != 0 || !file.Techniques.empty()) abort();
        return 0;
    }
    if (file.Techniques.empty() || file.Techniques.size() > kMaxEffectTechniques) abort();
    for (const TEffectTechniqueDesc& t : file.Techniques) {
        if (t.Passes.empty() || t.Passes.size() > kMaxEffectPasses) abort();
        for (const TEffectPassDesc& p : t.Passes) {
            if (p.Vertex != "fixed" && !file.FindVertex(p.Vertex)) abort();
            if (p.Fragment != "fixed" && !file.FindFragment(p.Fragment)) abort();
            for (const TEffectAssignment& a : p.States)
                if (a.Index > kEffectMaxStage) abort();
        }
    }
    for (const TEffectParamDecl& d : file.Params)
        if (d.PerElement == 0 || d.PerElement > 16 || d.Elements > kMaxEffectArray) abort();

    CRecordingDevice device;
    CEffect effect(device);
    if (!effect.Create(file, "fuzz.fx", error)) return 0;
    uint32_t before[RS_COUNT];
    for (uint32_t s = 0; s < RS_COUNT; s++) before[s] = device.GetRenderState(s);
    const float values[64] = {1, 2, 3};
    for (const TEffectParamDecl& d : file.Params) effect.SetValues(d.Name.c_str(), values, 4, 16);
    for (size_t t = 0; t < effect.TechniqueCount(); t++) {
        int passes = effect.Begin(effect.TechniqueName(t).c_str());
        for (int p = 0; p < passes; p++) {
            effect.BeginPass(p);
            effect.Commit();
            effect.EndPass();
        }
        effect.End();
        for (uint32_t s = 0; s < RS_COUNT; s++)
            if (device.GetRenderState(s) != before[s]) abort();
        if (device.GetProgram() != 0) abort();
    }
    return 0;
}
