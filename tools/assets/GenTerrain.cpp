// The terrain family: the ground materials (grass, rock, sand and the black base the blended
// materials are added onto), the grass blades cut out by their alpha, and a scorch-mark decal.
// The ground pictures repeat without seams: their noise wraps around at the picture's edge.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "AssetFamilies.h"
#include "AssetImages.h"
#include "image/Image.h"
#include "image/ImageFile.h"
#include "platform/Random.h"

namespace {

constexpr uint32_t kSeed = 0x54455252u;
constexpr uint32_t kGround = 128;

float Smooth(float t) { return t * t * (3 - 2 * t); }

// Value noise on a lattice that wraps every `period` cells, so a picture of whole periods tiles.
class TileNoise {
public:
    explicit TileNoise(int period) : Period(period), Values(size_t(period) * size_t(period)) {
        for (float& v : Values) v = RandomUnit();
    }
    float At(float x, float y) const {
        const int xi = int(std::floor(x)), yi = int(std::floor(y));
        const float fx = Smooth(x - float(xi)), fy = Smooth(y - float(yi));
        const auto v = [&](int a, int b) {
            a = ((a % Period) + Period) % Period;
            b = ((b % Period) + Period) % Period;
            return Values[size_t(a) + size_t(b) * size_t(Period)];
        };
        const float top = v(xi, yi) + (v(xi + 1, yi) - v(xi, yi)) * fx;
        const float bottom = v(xi, yi + 1) + (v(xi + 1, yi + 1) - v(xi, yi + 1)) * fx;
        return top + (bottom - top) * fy;
    }

private:
    int Period;
    std::vector<float> Values;
};

// Octaves of wrapping noise over a picture of `size` pixels: 0..1.
float Fbm(const std::vector<TileNoise>& octaves, float x, float y, uint32_t size) {
    float sum = 0, amp = 0.5f, norm = 0;
    int cells = 4;
    for (const TileNoise& n : octaves) {
        sum += amp * n.At(x / float(size) * float(cells), y / float(size) * float(cells));
        norm += amp;
        amp *= 0.5f;
        cells *= 2;
    }
    return sum / norm;
}

std::vector<TileNoise> Octaves() {
    std::vector<TileNoise> o;
    for (int cells = 4; cells <= 64; cells *= 2) o.emplace_back(cells);
    return o;
}

// A ground picture: two colours mixed by broad noise, with fine speckle on top.
bool Ground(const std::string& path, const float a[3], const float b[3], float speckle) {
    const auto broad = Octaves();
    const auto fine = Octaves();
    TImage image;
    if (!image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, kGround, kGround, 1, 1)) return false;
    for (uint32_t y = 0; y < kGround; ++y)
        for (uint32_t x = 0; x < kGround; ++x) {
            const float m = Smooth(Clamp01((Fbm(broad, float(x), float(y), kGround) - 0.3f) / 0.4f));
            const float s = 1 + speckle * (Fbm(fine, float(x) * 4, float(y) * 4, kGround) - 0.5f);
            uint8_t* p = image.LevelData(0, 0) + (size_t(y) * kGround + x) * 4;
            for (int k = 0; k < 3; ++k) p[k] = Byte((a[k] + (b[k] - a[k]) * m) * s);
            p[3] = 255;
        }
    return SaveAsset(path, image);
}

bool Black(const std::string& path) {
    TImage image;
    if (!image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, 8, 8, 1, 1)) return false;
    for (size_t i = 0; i < image.Data.size(); i += 4) image.Data[i + 3] = 255;
    return SaveAsset(path, image);
}

// Blades: thin tapering strokes rising from the bottom edge, leaning a little; alpha carries
// the shape, so the alpha test cuts them out.
bool Blades(const std::string& path) {
    constexpr uint32_t w = 64, h = 64;
    TImage image;
    if (!image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, w, h, 1, 1)) return false;
    struct Blade {
        float Foot, Lean, Height, Width, Shade;
    } blades[14];
    for (Blade& b : blades)
        b = {4 + RandomUnit() * 56, (RandomUnit() - 0.5f) * 18, 0.55f + RandomUnit() * 0.45f, 1.4f + RandomUnit() * 1.6f,
             0.7f + RandomUnit() * 0.3f};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const float up = float(h - 1 - y) / float(h - 1);  // 0 at the ground, 1 at the top
            // Clear texels keep the blade colour, so filtering at the edges does not darken them.
            float cover = 0, shade = 0.7f;
            for (const Blade& b : blades) {
                if (up > b.Height) continue;
                const float t = up / b.Height;
                const float centre = b.Foot + b.Lean * t * t;
                const float half = b.Width * (1 - t);
                const float d = std::fabs(float(x) + 0.5f - centre);
                const float c = Clamp01(half + 0.5f - d);
                if (c > cover) cover = c, shade = b.Shade * (0.55f + 0.45f * t);
            }
            uint8_t* p = image.LevelData(0, 0) + (size_t(y) * w + x) * 4;
            p[0] = Byte(0.25f * shade);
            p[1] = Byte(0.62f * shade);
            p[2] = Byte(0.16f * shade);
            p[3] = Byte(cover);
        }
    return SaveAsset(path, image);
}

// A scorch mark: dark in the middle, ragged at the rim, fading out before the picture's edge
// so the decal's rectangle never shows.
bool Scorch(const std::string& path) {
    constexpr uint32_t s = 64;
    const auto noise = Octaves();
    TImage image;
    if (!image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, s, s, 1, 1)) return false;
    for (uint32_t y = 0; y < s; ++y)
        for (uint32_t x = 0; x < s; ++x) {
            const float px = (float(x) + 0.5f) / s * 2 - 1, py = (float(y) + 0.5f) / s * 2 - 1;
            const float r = std::hypot(px, py) + (Fbm(noise, float(x), float(y), s) - 0.5f) * 0.5f;
            const float a = Clamp01((0.85f - r) * 3);
            uint8_t* p = image.LevelData(0, 0) + (size_t(y) * s + x) * 4;
            p[0] = Byte(0.12f + 0.1f * r);
            p[1] = Byte(0.09f + 0.08f * r);
            p[2] = Byte(0.07f + 0.05f * r);
            p[3] = Byte(a * 0.9f);
        }
    return SaveAsset(path, image);
}

}  // namespace

bool GenerateTerrain(const std::string& dataRoot) {
    SeedRandom(kSeed);
    const std::string terra = dataRoot + "/Textures/Terra/";
    const float grassA[3] = {0.22f, 0.42f, 0.12f}, grassB[3] = {0.36f, 0.55f, 0.18f};
    const float rockA[3] = {0.40f, 0.38f, 0.36f}, rockB[3] = {0.58f, 0.56f, 0.52f};
    const float sandA[3] = {0.76f, 0.68f, 0.48f}, sandB[3] = {0.86f, 0.80f, 0.60f};
    bool ok = Black(terra + "Black.bmp");
    ok = Ground(terra + "grass.jpg", grassA, grassB, 0.35f) && ok;
    ok = Ground(terra + "rock.jpg", rockA, rockB, 0.5f) && ok;
    ok = Ground(terra + "sand.jpg", sandA, sandB, 0.2f) && ok;
    ok = Blades(dataRoot + "/Textures/Grass/blades.png") && ok;
    ok = Scorch(dataRoot + "/Textures/Decals/scorch.png") && ok;
    return ok;
}
