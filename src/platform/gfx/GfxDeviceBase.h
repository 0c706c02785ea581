#pragma once
// The state both back ends share: render, texture-stage and sampler states with their defaults,
// transforms, the clip plane, the texture of each stage and the current program. A Set that
// repeats the value already held stops here and never reaches the back end; the counters show
// how many calls went through and how many were skipped.
#include "platform/gfx/GfxDevice.h"

struct GfxStateStats {
    uint64_t StatesApplied = 0;  // render, stage and sampler states that changed
    uint64_t StatesSkipped = 0;  // Set calls that repeated the current value
};

class CGfxDeviceBase : public IGfxDevice {
public:
    CGfxDeviceBase();

    void SetRenderState(uint32_t state, uint32_t value) override;
    uint32_t GetRenderState(uint32_t state) const override;
    void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    uint32_t GetTextureStageState(uint32_t stage, uint32_t type) const override;
    void SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override;
    uint32_t GetSamplerState(uint32_t sampler, uint32_t type) const override;
    void SetTransform(GfxTransform which, const float m[16]) override;
    void GetTransform(GfxTransform which, float m[16]) const override;
    void SetClipPlane(uint32_t index, const float plane[4]) override;
    void GetClipPlane(uint32_t index, float plane[4]) const override;
    void SetWorldClipPlane(const float plane[4]) override;
    bool IsClipPlaneWorld() const override { return ClipPlaneWorld; }
    GfxId GetTexture(uint32_t stage) const override;
    GfxId GetProgram() const override { return Program; }

    const GfxStateStats& StateStats() const { return Stats; }
    void ClearStateStats() { Stats = GfxStateStats(); }

    // The value a render state has on a new or reset device.
    static uint32_t DefaultRenderState(uint32_t state);
    static uint32_t DefaultStageState(uint32_t stage, uint32_t type);
    static uint32_t DefaultSamplerState(uint32_t type);

protected:
    // Puts every state, transform and binding back to its default (creation and reset).
    void ResetStates();

    // Called once per change, after the new value is stored.
    virtual void OnRenderState(uint32_t state, uint32_t value) {}
    virtual void OnStageState(uint32_t stage, uint32_t type, uint32_t value) {}
    virtual void OnSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {}
    virtual void OnTransform(GfxTransform which) {}
    virtual void OnClipPlane() {}

    uint32_t RenderStates[RS_COUNT];
    uint32_t StageStates[kGfxStages][TSS_COUNT];
    uint32_t SamplerStates[kGfxSamplers][SAMP_COUNT];
    float Transforms[3][16];
    float ClipPlane0[4] = {0, 0, 0, 0};
    bool ClipPlaneWorld = false;  // ClipPlane0 is in world space for programs too
    GfxId Textures[kGfxSamplers] = {};
    GfxId Program = 0;
    GfxStateStats Stats;
};

// 4x4 helpers on row-major float[16] (the back ends cannot reach the render layer's math).
void GfxMatrixMultiply(float out[16], const float a[16], const float b[16]);
bool GfxMatrixInverse(float out[16], const float m[16]);
void GfxMatrixIdentity(float out[16]);
