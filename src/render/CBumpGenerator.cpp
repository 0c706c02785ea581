/*
 * Turns blended random tiles into an animated height field and runs it through a shader pass that
 * yields the water's normal map. Create prepares the noise bank, textures and quad. Each Render
 * then goes through BuildHeights, which derives octave tiles and HeightField from Time, Upload,
 * which packs the field into HeightTexture, and an effect pass that draws into NormalTarget.
 * Render does not move Time, so without Advance between frames the same heights come out again.
 */
#include "render/CBumpGenerator.h"

#include <algorithm>
#include <cmath>

#include "platform/Random.h"
#include "render/BufferManager.h"
#include "render/CEffectManager.h"
#include "render/RenderDevice.h"

namespace {

constexpr int kTile = CBumpGenerator::kTile;

// Bilinear enlargement of a 16 x 16 tile by 2^bits, wrapping at 16, in integers.
int32_t Upscaled(const int32_t* tile, int x, int y, int bits) {
    // With bits = 3 and x = 13, tx is 1 and fx is 5, so columns 1 and 2 are mixed with weights 3
    // and 5 out of 8.
    int scale = 1 << bits;
    int tx = x >> bits, ty = y >> bits;
    int fx = x & (scale - 1), fy = y & (scale - 1);
    int x0 = tx % kTile, x1 = (tx + 1) % kTile, y0 = ty % kTile, y1 = (ty + 1) % kTile;
    // The four weights add up to scale * scale, which the shift by 2 * bits divides out again. The
    // 64-bit products leave room for full-range tile values times up to 64.
    int64_t v = int64_t(tile[y0 * kTile + x0]) * (scale - fx) * (scale - fy) +
                int64_t(tile[y0 * kTile + x1]) * fx * (scale - fy) + int64_t(tile[y1 * kTile + x0]) * (scale - fx) * fy +
                int64_t(tile[y1 * kTile + x1]) * fx * fy;
    return static_cast<int32_t>(v >> (2 * bits));
}

}  // namespace

int CBumpGenerator::OctaveCount() const { return std::clamp(Octaves, 1, kMaxOctaves); }

// Takes 256 * 16 * 16 = 65536 values from Random(), so every refill also moves the sequence that
// other users of the generator see.
void CBumpGenerator::FillNoiseBank() {
    std::vector<float> raw(size_t(kLayers) * kTile * kTile);
    for (float& r : raw) r = (static_cast<float>(Random()) / kRandomMax - 0.5f) * 4.0f;
    NoiseBank.assign(raw.size(), 0);
    for (int layer = 0; layer < kLayers; layer++) {
        const float* in = raw.data() + size_t(layer) * kTile * kTile;
        int32_t* out = NoiseBank.data() + size_t(layer) * kTile * kTile;
        for (int y = 0; y < kTile; y++)
            for (int x = 0; x < kTile; x++) {
                // The centre counts 6 and the eight neighbours 1 each, 14 in all, and 0.071428575
                // is 1/14. A uniform patch of 1.0 therefore stays 1.0 and is stored as 16384.
                float sum = 6.0f * in[y * kTile + x];
                // Neighbours wrap around the tile edge, so the smoothed tile repeats without a
                // seam. Adding kTile first keeps the index from going negative: y = 0 with dy = -1
                // gives row 15.
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++)
                        if (dx || dy) sum += in[((y + dy + kTile) % kTile) * kTile + (x + dx + kTile) % kTile];
                out[y * kTile + x] = static_cast<int32_t>(sum * 0.071428575f * 16384.0f);
            }
    }
}

void CBumpGenerator::Create(int width, int height) {
    Width = width;
    Height = height;
    WidthF = static_cast<float>(width);
    HeightF = static_cast<float>(height);
    Time = 0;
    Speed = 1.4f;
    Persistence = 0.607f;
    FrequencyStep = 1.27f;
    Octaves = 8;
    FillNoiseBank();
    HeightField.assign(size_t(kHeightSize) * kHeightSize, 0);
    if (!Device.Gfx()) return;
    // Made once: a second Create keeps the textures and the quad it already has.
    if (!Textures.IsLoaded(HeightTexture.Index))
        HeightTexture = Textures.Create(kHeightSize, kHeightSize, TEXKIND_2D, FMT_A8R8G8B8);
    if (!Textures.IsLoaded(NormalTarget.Index))
        NormalTarget = Textures.Create(kNormalSize, kNormalSize, TEXKIND_RENDERTARGET, FMT_A16B16G16R16F);
    if (!Textures.IsLoaded(DepthTarget.Index)) DepthTarget = Textures.Create(kNormalSize, kNormalSize, TEXKIND_DEPTH, FMT_D16);
    if (Quad < 0) Buffers.CreateVertexBuffer(Quad, kFormatScreen28, 4);
}

// Gives back the quad only. Resetting Quad to -1 is what lets a later Create make a new one.
void CBumpGenerator::Release() {
    if (Quad >= 0) Buffers.ReleaseVertexBuffer(Quad);
    Quad = -1;
}

void CBumpGenerator::BuildHeights() {
    if (NoiseBank.size() != size_t(kLayers) * kTile * kTile) FillNoiseBank();
    int octaves = OctaveCount();

    // Weights fall off as Persistence^i and are scaled to add up to 1. With 0.607 and 8 octaves
    // the sum is about 2.498, so octave 0 gets about 0.40, or 6559 in fixed point.
    float sum = 0;
    for (int i = 0; i < kMaxOctaves; i++) {
        Weights[i] = i < octaves ? std::pow(Persistence, float(i)) : 0.0f;
        sum += Weights[i];
    }
    for (int i = 0; i < kMaxOctaves; i++) {
        if (sum != 0) Weights[i] /= sum;
        FixedWeights[i] = static_cast<int32_t>(Weights[i] * 16384.0f);
    }

    const double kDegree = 3.14159265358979323846 / 180.0;
    for (int i = 0; i < kMaxOctaves; i++) {
        int32_t* tile = OctaveTiles[i];
        // Octaves can be lowered between calls, so a tile that drops out is cleared; its old
        // values would otherwise stay in the height sum.
        if (i >= octaves) {
            // Octaves not in use add nothing.
            std::fill(tile, tile + kTile * kTile, 0);
            continue;
        }
        double t = Time * (i == 0 ? 1.0 : std::pow(double(FrequencyStep), i));
        if (!std::isfinite(t) || t < 0) t = 0;
        double whole = std::floor(t);
        double f = t - whole;
        // The wrap to 0..255 happens in double, because the whole part of a fast octave's time may
        // be too large for an int.
        int g = static_cast<int>(std::fmod(whole, double(kLayers)));
        // Phases f, f + 1 and f + 2 lie 60 degrees apart, where the three sin² values always add
        // up to 3/2; the factor 2/3 brings the total back to the octave's weight. At f = 0 the
        // layers g and g + 1 get half each and g + 2 gets nothing. Near f = 1 layer g has faded to
        // zero, so moving on to the next g causes no jump.
        auto weight = [&](double phase) {
            double s = std::sin(phase * 60.0 * kDegree);
            return static_cast<int32_t>((2.0 / 3.0) * s * s * FixedWeights[i]);
        };
        int32_t a = weight(f + 2), b = weight(f + 1), c = weight(f);
        const int32_t* l0 = NoiseBank.data() + size_t(g) * kTile * kTile;
        const int32_t* l1 = NoiseBank.data() + size_t((g + 1) % kLayers) * kTile * kTile;
        const int32_t* l2 = NoiseBank.data() + size_t((g + 2) % kLayers) * kTile * kTile;
        for (int k = 0; k < kTile * kTile; k++) tile[k] = ((l0[k] * a) >> 15) + ((l1[k] * b) >> 15) + ((l2[k] * c) >> 15);
    }

    // Only the first group of four octaves reaches the texture; octave 0 repeats 8 times over
    // it, octaves 1, 2 and 3 are enlarged by 8, 4 and 2.
    HeightField.resize(size_t(kHeightSize) * kHeightSize);
    // Octaves from 4 up still took their share when the weights were scaled, so with the default
    // settings the four summed here carry about 0.88 of the total.
    for (int y = 0; y < kHeightSize; y++)
        for (int x = 0; x < kHeightSize; x++)
            HeightField[size_t(y) * kHeightSize + x] = OctaveTiles[0][(y % kTile) * kTile + x % kTile] +
                                                      Upscaled(OctaveTiles[1], x, y, 3) +
                                                      Upscaled(OctaveTiles[2], x, y, 2) +
                                                      Upscaled(OctaveTiles[3], x, y, 1);
}

void CBumpGenerator::Upload() {
    uint32_t pitch = 0;
    auto* bytes = static_cast<uint8_t*>(Textures.Lock(HeightTexture.Index, 0, pitch));
    if (!bytes) return;
    for (int y = 0; y < kHeightSize; y++) {
        uint8_t* row = bytes + size_t(y) * pitch;
        for (int x = 0; x < kHeightSize; x++) {
            // Modulo 65536, subtracting 0x8000 equals adding it: height 0 becomes 0x8000 and
            // height 300 becomes 0x812C, stored as red 0x81 and green 0x2C.
            uint16_t v = static_cast<uint16_t>(HeightField[size_t(y) * kHeightSize + x] - 0x8000);
            // A8R8G8B8 word in memory: blue, green, red, alpha.
            row[x * 4 + 0] = 0;
            row[x * 4 + 1] = static_cast<uint8_t>(v & 0xFF);
            row[x * 4 + 2] = static_cast<uint8_t>(v >> 8);
            row[x * 4 + 3] = 255;
        }
    }
    Textures.Unlock(HeightTexture.Index, 0);
}

void CBumpGenerator::Render() {
    BuildHeights();
    // Tested after BuildHeights, so HeightField follows Time even when there is no texture to
    // fill.
    if (!Textures.IsLoaded(HeightTexture.Index) || !Textures.IsLoaded(NormalTarget.Index)) return;
    Upload();
    if (Textures.PushTarget() < 0) return;
    if (Textures.SetTarget(NormalTarget.Index, DepthTarget.Index)) {
        TEffectHandle effect = Effects.Find("normalmapgen");
        Buffers.ScreenQuad(Quad, 0, 0, 1, 1, 0xFFFFFFFF, 0, 0, 1, 1, 0.75f);
        Buffers.SetStream(0, Quad);
        Effects.Begin(effect, "NormalMap");
        while (Effects.NextPass(effect)) {
            Textures.Bind(0, HeightTexture.Index);
            Device.DrawPrimitive(PT_TRIANGLESTRIP, 0, 2);
            Effects.EndPass(effect);
        }
        Effects.End(effect);
        Textures.Bind(0, -1);
    }
    // Popped even when SetTarget failed, since the push before it succeeded and must be balanced.
    Textures.PopTarget();
}
