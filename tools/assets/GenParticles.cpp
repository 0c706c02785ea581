// The particles family: sprites for the particle emitters beyond the plain soft spot. Smoke is a
// lumpy grey puff whose alpha carries the shape, for emitters drawn as ordinary transparency;
// the spark is a hot four-pointed star on black, for additive emitters and glowing billboards.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "AssetFamilies.h"
#include "AssetImages.h"
#include "image/Image.h"
#include "image/ImageFile.h"
#include "platform/Random.h"

namespace {

constexpr uint32_t kSeed = 0x50415254u;
constexpr uint32_t kSize = 64;


// A few overlapping soft blobs around the centre make the puff's outline irregular; a light
// speckle keeps it from looking smooth. The rim always fades to nothing.
bool Smoke(const std::string& root) {
    struct Blob {
        float x, y, r;
    } blobs[7];
    for (Blob& b : blobs) {
        const float a = RandomUnit() * 6.2831853f, d = RandomUnit() * 0.3f;
        b = {std::cos(a) * d, std::sin(a) * d, 0.35f + RandomUnit() * 0.3f};
    }
    TImage image;
    if (!image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, kSize, kSize, 1, 1)) return false;
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            const float px = (x + 0.5f) / kSize * 2 - 1, py = (y + 0.5f) / kSize * 2 - 1;
            float density = 0;
            for (const Blob& b : blobs) {
                const float d = std::hypot(px - b.x, py - b.y) / b.r;
                density += std::max(0.0f, 1 - d * d) * 0.45f;
            }
            const float rim = Clamp01((1 - std::hypot(px, py)) * 3);
            const float speckle = 0.85f + 0.15f * RandomUnit();
            const float alpha = Clamp01(density) * rim * speckle;
            const float grey = 0.55f + 0.35f * Clamp01(density);
            uint8_t* p = image.LevelData(0, 0) + (size_t(y) * kSize + x) * 4;
            p[0] = p[1] = p[2] = Byte(grey);
            p[3] = Byte(alpha);
        }
    return SaveAsset(root + "/Textures/smoke.png", image);
}

// Bright core, four thin rays along the axes, a warm tint towards the edges.
bool Spark(const std::string& root) {
    TImage image;
    if (!image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, kSize, kSize, 1, 1)) return false;
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            const float px = (x + 0.5f) / kSize * 2 - 1, py = (y + 0.5f) / kSize * 2 - 1;
            const float r = std::hypot(px, py);
            const float core = std::pow(Clamp01(1 - r * 2.2f), 1.5f);
            const float halo = std::pow(Clamp01(1 - r), 3.0f) * 0.5f;
            const float rays = (std::exp(-std::fabs(px) * 40) + std::exp(-std::fabs(py) * 40)) * Clamp01(1 - r) * 0.9f;
            const float v = Clamp01(core + halo + rays);
            uint8_t* p = image.LevelData(0, 0) + (size_t(y) * kSize + x) * 4;
            p[0] = Byte(v);
            p[1] = Byte(v * (0.75f + 0.25f * core));
            p[2] = Byte(v * (0.4f + 0.6f * core));
            p[3] = Byte(v);
        }
    return SaveAsset(root + "/Textures/spark.png", image);
}

}  // namespace

bool GenerateParticles(const std::string& dataRoot) {
    SeedRandom(kSeed);
    bool ok = Smoke(dataRoot);
    ok = Spark(dataRoot) && ok;
    return ok;
}
