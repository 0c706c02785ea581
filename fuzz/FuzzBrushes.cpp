// Fuzz target for the terrain's brush table: the editor always gets at least the four sizes of
// its list, and every brush is a square of 1..31 a side with a weight and a 0/1 flag a vertex.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "nodes/terrain/TerraBrushes.h"
#include "platform/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Log().Enabled = 0;
    const std::vector<TTerraBrush> brushes =
        ParseTerraBrushes(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
    if (brushes.size() < size_t(kTerraBuiltInBrushes) || brushes.size() > size_t(kTerraBrushMaxCount)) abort();
    for (const TTerraBrush& b : brushes) {
        if (b.Size < 1 || b.Size > kTerraBrushMaxSize) abort();
        const size_t cells = size_t(b.Size) * size_t(b.Size);
        if (b.Weights.size() != cells || b.Flags.size() != cells) abort();
        for (int f : b.Flags)
            if (f != 0 && f != 1) abort();
    }
    return 0;
}
