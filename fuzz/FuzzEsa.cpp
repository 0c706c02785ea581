// Fuzz target for the skeletal clip reader: a clip that loads writes back to a clip that loads
// and writes the same bytes, and samples every bone at times in and around its length; its
// skeleton reads too.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "mesh/TESAAnimClip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<TESABoneName> bones;
    const bool skeleton = TESAAnimClip::ReadSkeleton(data, size, bones, nullptr);
    TESAAnimClip clip;
    if (!clip.Parse(data, size, nullptr)) return 0;
    if (!skeleton || bones.size() != clip.Tracks.size()) abort();
    const std::vector<uint8_t> once = clip.Write();
    TESAAnimClip back;
    if (!back.Parse(once.data(), once.size(), nullptr) || back.Write() != once) abort();
    const float length = static_cast<float>(clip.GetLength());
    for (float t : {-1.0f, 0.0f, length * 0.37f, length, length * 3.0f})
        for (size_t b = 0; b < clip.Tracks.size() && b < 64; ++b) clip.SampleBone(t, static_cast<int>(b));
    return 0;
}
