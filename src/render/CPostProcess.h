#pragma once
// Full-screen effect passes over a copy of the finished frame (the glow). Each entry names an
// effect (its base name), the techniques to draw with and the float parameters to set; Run draws
// every enabled entry over the frame with the frame reduced to 512 x 512 on stage 0. Entry and
// parameter names compare without regard to letter case.
#include <array>
#include <cstdint>
#include <vector>

#include "render/CTextureManager.h"

class CBufferManager;
class CEffectManager;
class CRenderDevice;

struct TPostParam {
    char Name[128] = {};
    float Value = 0;
};

struct TPostEntry {
    char Name[256] = {};  // also the base name of its effect
    std::vector<TPostParam> Params;
    std::vector<std::array<char, 32>> Techniques;
    uint8_t Enabled = 1;
};

class CPostProcess {
public:
    static constexpr size_t kMaxEntries = 100;
    static constexpr size_t kMaxParams = 30;
    static constexpr size_t kMaxTechniques = 30;

    CPostProcess(CRenderDevice& device, CTextureManager& textures, CEffectManager& effects, CBufferManager& buffers)
        : Device(device), Textures(textures), Effects(effects), Buffers(buffers) {}
    CPostProcess(const CPostProcess&) = delete;
    CPostProcess& operator=(const CPostProcess&) = delete;

    TTextureHandle SceneCopy;  // 1024 x 1024 render target
    TTextureHandle TargetA;    // 512 x 512 render targets
    TTextureHandle TargetB;
    int QuadBuffer = -1;
    std::vector<TPostEntry> Entries;

    // Makes the targets and the quad; only with vertex shader 2.0. False when nothing was made.
    bool Init();
    // Releases the quad buffer (the targets belong to the texture manager).
    void Release();
    bool IsReady() const { return Ready; }

    // A new entry, or the one of that name with its techniques and parameters emptied; the
    // entry becomes the one AddTechnique and AddParam add to. value is kept for the caller's
    // sake and not used. Beyond kMaxEntries nothing is added (a log line).
    void AddEntry(const char* name, float value);
    void AddTechnique(const char* name);
    void AddParam(const char* name, float value);
    void SetParam(const char* entry, const char* param, float value);
    void Enable(const char* entry, bool enabled);
    // Once per frame after the scene: every enabled entry over the back buffer.
    void Run();

    TPostEntry* FindEntry(const char* name);
    int EntryCount() const { return static_cast<int>(Entries.size()); }

private:
    CRenderDevice& Device;
    CTextureManager& Textures;
    CEffectManager& Effects;
    CBufferManager& Buffers;
    bool Ready = false;
    int Current = -1;  // the entry AddTechnique and AddParam add to
};
