#pragma once
// Colours of sprites and screen quads: floats made into the A, R, G, B bytes of a vertex colour.
// Powers and colours come from commands and scene files and may lie outside 0..1; each channel
// is clamped, so a bright sun saturates instead of wrapping round to a dark one.
#include <algorithm>
#include <cmath>
#include <cstdint>

inline uint32_t ColorByte(float v) {
    if (!(v > 0)) return 0;  // also NaN
    return static_cast<uint32_t>(std::min(v, 1.0f) * 255.0f);
}

inline uint32_t PackArgb(float a, float r, float g, float b) {
    return ColorByte(a) << 24 | ColorByte(r) << 16 | ColorByte(g) << 8 | ColorByte(b);
}
