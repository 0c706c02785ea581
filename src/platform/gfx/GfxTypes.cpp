/*
 * Stateless helpers that turn primitive counts into vertex counts, pixel layouts into byte sizes
 * and float colours into packed words.
 */
#include "platform/gfx/GfxTypes.h"

#include <cmath>

uint32_t GfxVertexCount(GfxPrimitive type, uint32_t count) {
    switch (type) {
    case PT_POINTLIST: return count;
    case PT_LINELIST: return count * 2;
    case PT_LINESTRIP: return count ? count + 1 : 0;
    case PT_TRIANGLELIST: return count * 3;
    case PT_TRIANGLESTRIP:
    case PT_TRIANGLEFAN: return count ? count + 2 : 0;
    default: return 0;
    }
}

uint32_t GfxPixelSize(GfxPixels layout) {
    switch (layout) {
    case GfxPixels::RGBA8:
    case GfxPixels::BGRA8:
    case GfxPixels::R32F: return 4;
    case GfxPixels::RGBA16F: return 8;
    case GfxPixels::RGBA32F: return 16;
    }
    return 4;
}

GfxGammaRamp GfxGammaRamp::Identity() {
    GfxGammaRamp r;
    // i * 256 puts i in the high byte, so the last entry is 65280, not 65535; IsIdentityRamp
    // compares that byte alone.
    for (int i = 0; i < 256; i++) r.Red[i] = r.Green[i] = r.Blue[i] = static_cast<uint16_t>(i * 256);
    return r;
}

uint32_t GfxColor(float r, float g, float b, float a) {
    auto byte = [](float v) -> uint32_t {
        // Written as a negation so that NaN also gives 0 and never reaches lround.
        if (!(v > 0.0f)) return 0;
        if (v >= 1.0f) return 255;
        return static_cast<uint32_t>(std::lround(v * 255.0f));
    };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}
