// The water family: the foam the ocean lays over its waves, as an animated list of frames whose
// alpha carries the foam (they tile, and the last frame leads back into the first), and the
// projected decal of the wave ocean's default layer: a round platform seen from above on a
// transparent ground.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "AssetFamilies.h"
#include "AssetImages.h"
#include "image/Image.h"
#include "image/ImageFile.h"
#include "platform/Random.h"

namespace {

constexpr uint32_t kSeed = 0x57415452u;
constexpr uint32_t kFoamSize = 64;
constexpr int kFoamFrames = 8;
constexpr uint32_t kDecalSize = 128;
constexpr float kTau = 6.2831853f;


// Waves of whole periods across the tile, so every frame tiles; each travels by whole turns of
// its phase over the cycle, so the list loops without a jump.
bool Foam(const std::string& root) {
    struct Wave {
        int fx, fy, turns;
        float phase, weight;
    } waves[12];
    for (Wave& w : waves) {
        w.fx = int(RandomUnit() * 9) - 4;
        w.fy = int(RandomUnit() * 9) - 4;
        if (w.fx == 0 && w.fy == 0) w.fx = 3;
        w.turns = RandomUnit() < 0.5f ? 1 : -1;
        w.phase = RandomUnit() * kTau;
        w.weight = 0.5f + RandomUnit();
    }
    std::string list;
    for (int f = 0; f < kFoamFrames; ++f) {
        TImage image;
        if (!image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, kFoamSize, kFoamSize, 1, 1)) return false;
        const float cycle = float(f) / kFoamFrames;
        for (uint32_t y = 0; y < kFoamSize; ++y)
            for (uint32_t x = 0; x < kFoamSize; ++x) {
                float sum = 0, total = 0;
                for (const Wave& w : waves) {
                    const float a = kTau * (w.fx * float(x) + w.fy * float(y)) / kFoamSize + w.phase + kTau * w.turns * cycle;
                    sum += w.weight * std::sin(a);
                    total += w.weight;
                }
                // Foam gathers on the crests of the interference: a sharp threshold of the sum.
                const float v = sum / total;
                const float foam = std::pow(Clamp01((v - 0.15f) * 2.5f), 1.5f);
                uint8_t* p = image.LevelData(0, 0) + (size_t(y) * kFoamSize + x) * 4;
                p[0] = Byte(0.85f + 0.15f * foam);
                p[1] = Byte(0.9f + 0.1f * foam);
                p[2] = 255;
                p[3] = Byte(foam);
            }
        char name[32];
        snprintf(name, sizeof name, "foam_%d.png", f);
        if (!SaveAsset(root + "/Textures/Water2/" + name, image)) return false;
        list += std::string(name) + " 0.1\n";
    }
    const std::string path = root + "/Textures/Water2/water.ifl";
    std::ofstream out(path, std::ios::binary);
    out << list;
    if (!out) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// A round deck of planks with a dark rim and four posts; outside the rim fully transparent.
bool Platform(const std::string& root) {
    TImage image;
    if (!image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, kDecalSize, kDecalSize, 1, 1)) return false;
    for (uint32_t y = 0; y < kDecalSize; ++y)
        for (uint32_t x = 0; x < kDecalSize; ++x) {
            const float px = (x + 0.5f) / kDecalSize * 2 - 1, py = (y + 0.5f) / kDecalSize * 2 - 1;
            const float r = std::hypot(px, py);
            const float plank = 0.75f + 0.25f * std::sin(py * 40.0f) * std::sin(py * 40.0f);
            const float grain = 0.9f + 0.1f * RandomUnit();
            float red = 0.55f * plank * grain, green = 0.38f * plank * grain, blue = 0.2f * plank * grain;
            if (r > 0.82f) red *= 0.45f, green *= 0.45f, blue *= 0.45f;
            for (float cx : {-0.55f, 0.55f})
                for (float cy : {-0.55f, 0.55f})
                    if (std::hypot(px - cx, py - cy) < 0.08f) red = green = blue = 0.15f;
            uint8_t* p = image.LevelData(0, 0) + (size_t(y) * kDecalSize + x) * 4;
            p[0] = Byte(red);
            p[1] = Byte(green);
            p[2] = Byte(blue);
            p[3] = Byte(Clamp01((0.95f - r) * 30.0f));
        }
    return SaveAsset(root + "/Textures/Decals/cannon_plat.tga", image);
}

}  // namespace

bool GenerateWater(const std::string& dataRoot) {
    SeedRandom(kSeed);
    bool ok = Foam(dataRoot);
    ok = Platform(dataRoot) && ok;
    return ok;
}
