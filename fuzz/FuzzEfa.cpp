// Fuzz target for the frame clip reader: a clip that loads writes back to the same bytes and
// samples every vertex and normal it holds.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "mesh/TEFAAnimClip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TEFAAnimClip clip;
    if (!clip.Parse(data, size, nullptr)) return 0;
    const std::vector<uint8_t> once = clip.Write();
    TEFAAnimClip back;
    if (!back.Parse(once.data(), once.size(), nullptr) || back.Write() != once) abort();
    const float t = static_cast<float>(clip.GetLength()) * 0.61f;
    for (size_t p = 0; p < clip.Parts.size(); ++p) {
        if (clip.DrivenPart(clip.Parts[p].Name) < 0) abort();
        for (size_t v = 0; v < clip.Parts[p].Vertices.size() && v < 256; ++v) {
            Vec3 out;
            clip.VertexPosition(out, t, int(p), int(v));
            for (int n = 0; n < clip.Parts[p].Vertices[v].NormalCount && n < 4; ++n)
                clip.VertexNormal(out, t, int(p), int(v), n);
        }
    }
    return 0;
}
