/*
 * Turns the text of a brush table into at least kTerraBuiltInBrushes brushes. ParseTerraBrushes
 * pulls checked tokens through TTokens and stops at the first bad one, then fills the missing
 * places from BuiltInTerraBrush. Problems are logged, not returned, so callers get a usable list
 * even from empty text.
 */
#include "nodes/terrain/TerraBrushes.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/Log.h"

TTerraBrush BuiltInTerraBrush(int k) {
    TTerraBrush b;
    b.Size = 2 * k + 1;
    for (int r = 0; r < b.Size; ++r)
        for (int c = 0; c < b.Size; ++c) {
            const float d = std::sqrt(float((r - k) * (r - k) + (c - k) * (c - k)));
            // For k = 1 the centre weighs 1, an edge 0.5 and a corner about 0.29. The floor of 0.1
            // matters from k = 2, whose corner would otherwise get about 0.06.
            b.Weights.push_back(k == 0 ? 1.0f : std::max(0.1f, 1.0f - d / float(k + 1)));
            b.Flags.push_back(1);
        }
    return b;
}

namespace {

// A small reader over the text that never walks past its end.
struct TTokens {
    const char* p;
    const char* end;
    // False at the end of the text and for tokens of 64 characters or more.
    bool Next(std::string& out) {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
        const char* start = p;
        while (p < end && !(*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
        out.assign(start, p);
        return !out.empty() && out.size() < 64;
    }
    bool Int(int& v) {
        std::string t;
        if (!Next(t)) return false;
        char* e = nullptr;
        errno = 0;
        const long n = strtol(t.c_str(), &e, 10);
        // Refuses trailing characters such as "3x" and values outside a million either way; v is
        // then left unchanged.
        if (*e || errno || n < -1000000 || n > 1000000) return false;
        v = int(n);
        return true;
    }
    bool Real(float& v) {
        std::string t;
        if (!Next(t)) return false;
        char* e = nullptr;
        const float f = strtof(t.c_str(), &e);
        // A number too large for a float comes back from strtof as infinity and is refused here,
        // as are "inf" and "nan".
        if (*e || !std::isfinite(f)) return false;
        v = f;
        return true;
    }
};

}  // namespace

std::vector<TTerraBrush> ParseTerraBrushes(const std::string& text, const char* sourceName) {
    std::vector<TTerraBrush> out;
    TTokens in{text.data(), text.data() + text.size()};
    int count = 0;
    if (!in.Int(count) || count < 0) {
        Log().Write("Terrain brushes %s: no brush count; built-in brushes used", sourceName);
        // A count of 0 skips the loop, so only built-in brushes result.
        count = 0;
    } else if (count > kTerraBrushMaxCount) {
        Log().Write("Terrain brushes %s: %d brushes, only the first %d read", sourceName, count, kTerraBrushMaxCount);
        count = kTerraBrushMaxCount;
    }
    for (int b = 0; b < count; ++b) {
        TTerraBrush brush;
        if (!in.Int(brush.Size) || brush.Size < 1 || brush.Size > kTerraBrushMaxSize) {
            Log().Write("Terrain brushes %s: brush %d has no valid size (1..%d); the rest are ignored", sourceName, b,
                        kTerraBrushMaxSize);
            break;
        }
        bool ok = true;
        for (int e = 0; e < brush.Size * brush.Size && ok; ++e) {
            float w = 0;
            int f = 0;
            ok = in.Real(w) && in.Int(f);
            // Pushed even when reading failed; the incomplete brush is dropped below.
            brush.Weights.push_back(w);
            brush.Flags.push_back(f == 1 ? 1 : 0);
        }
        if (!ok) {
            Log().Write("Terrain brushes %s: brush %d is cut short; it and the rest are ignored", sourceName, b);
            break;
        }
        out.push_back(std::move(brush));
    }
    if (out.size() < size_t(kTerraBuiltInBrushes)) {
        if (count > 0)
            Log().Write("Terrain brushes %s: %zu brushes, built-in ones complete the four sizes", sourceName, out.size());
        // Starts at the number read, so parsed brushes keep their index: after two of them, sides
        // 5 and 7 are added as brushes 2 and 3.
        for (int k = int(out.size()); k < kTerraBuiltInBrushes; ++k) out.push_back(BuiltInTerraBrush(k));
    }
    return out;
}
