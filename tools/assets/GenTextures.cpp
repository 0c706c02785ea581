// The textures family: one sky seen all around (as a cube map and as the six pictures of a sky
// box), a soft particle and a test pattern. The sky is a function of the view direction (a
// height gradient with clouds from seeded value noise), so the six sides meet without seams.
#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "AssetFamilies.h"
#include "AssetImages.h"
#include "image/Image.h"
#include "image/ImageFile.h"
#include "platform/Random.h"

namespace {

constexpr uint32_t kSeed = 0x54455854u;

struct V3 {
    float x, y, z;
};

float Smooth(float t) { return t * t * (3 - 2 * t); }
float Mix(float a, float b, float t) { return a + (b - a) * t; }

// Value noise on a 3D lattice, values and permutation drawn from the engine's generator.
class Noise {
public:
    Noise() {
        for (int i = 0; i < 256; ++i) {
            Perm[i] = i;
            Values[i] = RandomUnit();
        }
        for (int i = 255; i > 0; --i) std::swap(Perm[i], Perm[Random() % (i + 1)]);
    }
    float At(float x, float y, float z) const {
        int xi = int(std::floor(x)), yi = int(std::floor(y)), zi = int(std::floor(z));
        float fx = Smooth(x - xi), fy = Smooth(y - yi), fz = Smooth(z - zi);
        auto v = [&](int a, int b, int c) { return Values[Perm[(Perm[(Perm[a & 255] + b) & 255] + c) & 255]]; };
        float x00 = Mix(v(xi, yi, zi), v(xi + 1, yi, zi), fx), x10 = Mix(v(xi, yi + 1, zi), v(xi + 1, yi + 1, zi), fx);
        float x01 = Mix(v(xi, yi, zi + 1), v(xi + 1, yi, zi + 1), fx);
        float x11 = Mix(v(xi, yi + 1, zi + 1), v(xi + 1, yi + 1, zi + 1), fx);
        return Mix(Mix(x00, x10, fy), Mix(x01, x11, fy), fz);
    }
    float Fbm(V3 p) const {
        float sum = 0, amp = 0.5f, norm = 0;
        for (int o = 0; o < 5; ++o) {
            sum += amp * At(p.x, p.y, p.z);
            norm += amp;
            amp *= 0.5f;
            p = {p.x * 2.03f, p.y * 2.03f, p.z * 2.03f};
        }
        return sum / norm;
    }

private:
    int Perm[256];
    float Values[256];
};

// The sky in direction d (any length): RGB 0..1.
void Sky(const Noise& noise, V3 d, float out[3]) {
    float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    d = {d.x / len, d.y / len, d.z / len};
    float e = d.y;
    const float zenith[3] = {0.22f, 0.42f, 0.78f}, horizon[3] = {0.74f, 0.82f, 0.90f}, ground[3] = {0.33f, 0.31f, 0.27f};
    float up = std::sqrt(Clamp01(e));
    for (int k = 0; k < 3; ++k) out[k] = Mix(horizon[k], zenith[k], up);
    if (e < 0) {
        float down = Clamp01(-e * 6);
        for (int k = 0; k < 3; ++k) out[k] = Mix(out[k], ground[k], down);
    }
    // Clouds thin out towards the horizon and never hang below it.
    float n = noise.Fbm({d.x * 3.0f + 11, d.y * 3.0f, d.z * 3.0f - 7});
    float cover = Smooth(Clamp01((n - 0.5f) / 0.2f)) * Clamp01(e * 4);
    float shade = 0.82f + 0.18f * Clamp01(e * 2);
    for (int k = 0; k < 3; ++k) out[k] = Mix(out[k], shade, cover * 0.85f);
}

// Direction of texel (u, v) (0..1, v down) of a cube face in Direct3D's face order and layout.
V3 FaceDirection(int face, float u, float v) {
    float s = 2 * u - 1, t = 2 * v - 1;
    switch (face) {
        case 0: return {1, -t, -s};   // +X
        case 1: return {-1, -t, s};   // -X
        case 2: return {s, 1, t};     // +Y
        case 3: return {s, -1, -t};   // -Y
        case 4: return {s, -t, 1};    // +Z
        default: return {-s, -t, -1}; // -Z
    }
}


void PaintFace(const Noise& noise, int face, uint32_t size, uint8_t* rgba) {
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            float c[3];
            Sky(noise, FaceDirection(face, (x + 0.5f) / size, (y + 0.5f) / size), c);
            uint8_t* p = rgba + (size_t(y) * size + x) * 4;
            p[0] = Byte(c[0]);
            p[1] = Byte(c[1]);
            p[2] = Byte(c[2]);
            p[3] = 255;
        }
}

// Each smaller level the 2x2 mean of the one above.
void BuildMips(TImage& image) {
    for (uint32_t f = 0; f < image.Faces; ++f)
        for (uint32_t level = 1; level < image.Levels; ++level) {
            uint32_t w = image.LevelWidth(level), h = image.LevelHeight(level), pw = image.LevelWidth(level - 1);
            const uint8_t* src = image.LevelData(f, level - 1);
            uint8_t* dst = image.LevelData(f, level);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    for (int k = 0; k < 4; ++k) {
                        int sum = src[((2 * y) * pw + 2 * x) * 4 + k] + src[((2 * y) * pw + 2 * x + 1) * 4 + k] +
                                  src[((2 * y + 1) * pw + 2 * x) * 4 + k] + src[((2 * y + 1) * pw + 2 * x + 1) * 4 + k];
                        dst[(y * w + x) * 4 + k] = uint8_t((sum + 2) / 4);
                    }
        }
}

bool CubeMap(const Noise& noise, const std::string& root) {
    const uint32_t size = 64;
    TImage cube;
    if (!cube.Allocate(ImageKind::Cube, PixelFormat::RGBA8, size, size, 1, MaxMipLevels(size, size, 1))) return false;
    for (int f = 0; f < 6; ++f) PaintFace(noise, f, size, cube.LevelData(uint32_t(f), 0));
    BuildMips(cube);
    return CompressImage(cube, PixelFormat::DXT1) && SaveAsset(root + "/Textures/cubemap.dds", cube);
}

// The point of the sky box (x, z in -1000..1000, y in -750..750) that texel (u, v) of a side
// lands on, by the texture coordinates the sky box node gives its sides (side order Front,
// Back, Right, Left, Up, Down). Painting each texel with the sky in that direction makes the
// sides meet without seams and the horizon level all round, whatever way a side is turned.
V3 BoxSideDirection(int side, float u, float v) {
    const float a = 2 * u - 1, b = 2 * v - 1;
    switch (side) {
        case 0: return {-1000 * a, -750 * b, 1000};   // Front
        case 1: return {1000 * a, -750 * b, -1000};   // Back
        case 2: return {1000, -750 * b, 1000 * a};    // Right
        case 3: return {-1000, -750 * b, -1000 * a};  // Left
        case 4: return {1000 * b, 750, 1000 * a};     // Up
        default: return {1000 * a, -750, -1000 * b};  // Down
    }
}

bool SkyBoxSides(const Noise& noise, const std::string& root) {
    const char* names[6] = {"sky_front.jpg", "sky_back.jpg", "sky_right.jpg", "sky_left.jpg", "sky_up.jpg", "sky_down.jpg"};
    const uint32_t size = 128;
    for (int side = 0; side < 6; ++side) {
        TImage image;
        if (!image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, size, size, 1, 1)) return false;
        for (uint32_t y = 0; y < size; ++y)
            for (uint32_t x = 0; x < size; ++x) {
                float c[3];
                Sky(noise, BoxSideDirection(side, (x + 0.5f) / size, (y + 0.5f) / size), c);
                uint8_t* p = image.LevelData(0, 0) + (size_t(y) * size + x) * 4;
                p[0] = Byte(c[0]);
                p[1] = Byte(c[1]);
                p[2] = Byte(c[2]);
                p[3] = 255;
            }
        if (!SaveAsset(root + "/Textures/SkyBox/" + names[side], image)) return false;
    }
    return true;
}

// A soft round spot, bright in the middle and black at the rim, for additive particles.
bool Particle(const std::string& root) {
    const uint32_t size = 64;
    TImage image;
    if (!image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, size, size, 1, 1)) return false;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
            float r = std::sqrt(dx * dx + dy * dy);
            float v = std::pow(Clamp01(1 - r), 2.2f);
            uint8_t* p = image.LevelData(0, 0) + (size_t(y) * size + x) * 4;
            p[0] = p[1] = p[2] = Byte(v);
            p[3] = 255;
        }
    return SaveAsset(root + "/Textures/particle.jpg", image);
}

// Orientation and filtering at a glance: red top left, green top right, blue bottom left, white
// bottom right, a one-texel grid every 32 texels, a grey ramp across the middle row band and a
// checker in the centre square.
bool TestPattern(const std::string& root) {
    const uint32_t size = 256;
    TImage image;
    if (!image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, size, size, 1, 1)) return false;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            bool right = x >= size / 2, bottom = y >= size / 2;
            uint8_t c[3] = {uint8_t(!bottom && !right ? 220 : bottom && right ? 230 : 40),
                            uint8_t(!bottom && right ? 200 : bottom && right ? 230 : 40),
                            uint8_t(bottom && !right ? 220 : bottom && right ? 230 : 40)};
            if (y >= 120 && y < 136) c[0] = c[1] = c[2] = uint8_t(x);
            if (x >= 96 && x < 160 && y >= 96 && y < 160 && !(y >= 120 && y < 136))
                c[0] = c[1] = c[2] = ((x / 8 + y / 8) % 2) ? 255 : 0;
            if (x % 32 == 0 || y % 32 == 0 || x == size - 1 || y == size - 1) c[0] = c[1] = c[2] = 128;
            uint8_t* p = image.LevelData(0, 0) + (size_t(y) * size + x) * 4;
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
            p[3] = 255;
        }
    return SaveAsset(root + "/Textures/testpattern.png", image);
}

// The sun's sprites in Data/Textures/Sun/, white with the shape in colour and alpha (the sun
// tints them and adds them to the frame): corona.tga a bright core with a wide soft halo and
// faint rays, coronacircle.tga a soft-edged disc, coronaringa.tga a thin ring.
bool SunSprites(const std::string& root) {
    const uint32_t size = 64;
    auto paint = [&](const char* name, auto shape) {
        TImage image;
        if (!image.Allocate(ImageKind::Texture2D, PixelFormat::RGBA8, size, size, 1, 1)) return false;
        for (uint32_t y = 0; y < size; ++y)
            for (uint32_t x = 0; x < size; ++x) {
                const float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
                const float v = Clamp01(shape(std::sqrt(dx * dx + dy * dy), std::atan2(dy, dx)));
                uint8_t* p = image.LevelData(0, 0) + (size_t(y) * size + x) * 4;
                p[0] = p[1] = p[2] = Byte(v);
                p[3] = Byte(v);
            }
        return SaveAsset(root + "/Textures/Sun/" + name, image);
    };
    bool ok = paint("corona.tga", [](float r, float a) {
        const float core = std::exp(-r * r * 60.0f);
        const float halo = std::pow(Clamp01(1 - r), 3.0f) * 0.55f;
        const float rays = std::pow(std::fabs(std::cos(a * 6.0f)), 24.0f) * std::pow(Clamp01(1 - r), 2.0f) * 0.25f;
        return core + halo + rays;
    });
    ok = paint("coronacircle.tga", [](float r, float) { return 0.45f * (1 - Smooth(Clamp01((r - 0.75f) / 0.2f))) * (0.6f + 0.4f * r); }) && ok;
    ok = paint("coronaringa.tga", [](float r, float) {
        const float d = (r - 0.8f) / 0.08f;
        return 0.6f * std::exp(-d * d) + 0.08f * (1 - Smooth(Clamp01((r - 0.7f) / 0.1f)));
    }) && ok;
    return ok;
}

}  // namespace

bool GenerateTextures(const std::string& dataRoot) {
    SeedRandom(kSeed);
    Noise noise;
    bool ok = CubeMap(noise, dataRoot);
    ok = SkyBoxSides(noise, dataRoot) && ok;
    ok = Particle(dataRoot) && ok;
    ok = TestPattern(dataRoot) && ok;
    ok = SunSprites(dataRoot) && ok;
    return ok;
}
