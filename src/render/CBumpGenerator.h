#pragma once
// The moving normal map of the water surfaces. On the CPU a bank of pre-smoothed random tiles is
// blended over time per octave and summed into a 128 x 128 height texture (fixed point, 14
// fraction bits); on the GPU the effect "normalmapgen" (technique "NormalMap") turns the heights
// into a 256 x 256 normal-map render target that the water binds.
//
// The height texture holds each 16-bit height (offset so that 0 lies at mid-range) as its high
// byte in red and its low byte in green; "normalmapgen" reads it texel by texel.
#include <cstdint>
#include <vector>

#include "render/CTextureManager.h"

class CBufferManager;
class CEffectManager;
class CRenderDevice;

class CBumpGenerator {
public:
    static constexpr int kTile = 16;                 // tiles are 16 x 16
    static constexpr int kLayers = 256;              // layers of the noise bank
    static constexpr int kHeightSize = 128;          // the height field and texture
    static constexpr int kNormalSize = 256;          // the normal-map target
    static constexpr int kMaxOctaves = 32;

    CBumpGenerator(CRenderDevice& device, CTextureManager& textures, CEffectManager& effects, CBufferManager& buffers)
        : Device(device), Textures(textures), Effects(effects), Buffers(buffers) {}
    CBumpGenerator(const CBumpGenerator&) = delete;
    CBumpGenerator& operator=(const CBumpGenerator&) = delete;

    int Width = 0, Height = 0;
    float WidthF = 0, HeightF = 0;
    std::vector<int32_t> NoiseBank;                  // kLayers layers of kTile x kTile
    int32_t OctaveTiles[kMaxOctaves][kTile * kTile] = {};
    std::vector<int32_t> HeightField;                // kHeightSize x kHeightSize, the first group
    float Weights[kMaxOctaves] = {};
    int32_t FixedWeights[kMaxOctaves] = {};
    // Kept in double: the fastest octave runs Time x 1.27^31 and must not lose its fraction
    // after hours of running.
    double Time = 0;
    float Speed = 1.4f;
    float Persistence = 0.607f;
    float FrequencyStep = 1.27f;
    int Octaves = 8;
    TTextureHandle HeightTexture;
    TTextureHandle NormalTarget;
    TTextureHandle DepthTarget;
    int Quad = -1;

    // Defaults, the noise bank (from the engine's random generator), the three textures and the
    // quad. The bank is made even without a device, so the CPU side works headless.
    void Create(int width, int height);
    void Release();
    void Advance(float dt) { Time += double(dt) * Speed; }
    // The CPU side: weights, octave tiles and the height field for the current Time.
    void BuildHeights();
    // BuildHeights, upload, and the GPU pass into NormalTarget.
    void Render();
    TTextureHandle GetNormalMap() const { return NormalTarget; }

    // The octave count in use: Octaves kept within 1..32.
    int OctaveCount() const;

private:
    void FillNoiseBank();
    void Upload();

    CRenderDevice& Device;
    CTextureManager& Textures;
    CEffectManager& Effects;
    CBufferManager& Buffers;
};
