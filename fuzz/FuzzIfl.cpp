// Fuzz target for the animated texture list reader, with the clock driven over the frames read.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "image/IflList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TIflList list;
    const bool ok = ParseIflList(data, size, "fuzz.ifl", list);
    if (ok != !list.Frames.empty()) abort();
    for (const TIflFrame& f : list.Frames) {
        if (!(f.Duration >= 0 && f.Duration <= kMaxIflDuration)) abort();
        if (memchr(f.Name, 0, sizeof f.Name) == nullptr || f.Name[0] == 0) abort();
    }
    for (float step : {0.016f, 0.5f, 1e6f, 3.3e38f}) {
        list.Update(step);
        if (!std::isfinite(list.Clock) || list.Clock < 0) abort();
        if (!list.Frames.empty() && list.CurrentFrame() >= list.Frames.size()) abort();
    }
    return 0;
}
