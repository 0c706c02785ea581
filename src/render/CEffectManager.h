#pragma once
// Every effect of the data tree, made once at start and addressed by base name ("Single",
// "Phong", "Glow"). Nodes Find an effect every frame and go through the manager with the handle;
// a handle of an effect that did not load (index -1) turns every call into a no-operation, so a
// missing or broken effect file only means that nothing is drawn with it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/GfxDevice.h"
#include "render/Effect.h"

struct TEffectHandle {
    char Name[128] = {};  // the base name asked for, without extension
    int32_t Index = -1;   // position in Effects, -1 when not found
};

struct TEffectRecord {
    char FileName[256] = {};  // with extension, no folder ("Phong.fx")
    char Folder[256] = {};    // the archive folder in packed mode, empty on disk
    uint8_t IsMeshEffect = 0; // from the EMD sub-folder (the material effects of meshes)
    std::unique_ptr<CEffect> Effect;
};

class CEffectManager {
public:
    CEffectManager() = default;
    ~CEffectManager() { Release(); }
    CEffectManager(const CEffectManager&) = delete;
    CEffectManager& operator=(const CEffectManager&) = delete;

    std::vector<TEffectRecord> Effects;
    int32_t PassCount = 0;
    int32_t CurrentPass = 0;
    bool use_packed_data = false;
    int32_t NoCullInPasses = 0;
    TEffectHandle Active;
    // Prefix of the disk paths ("" = the working directory); tests point it at a scratch tree.
    std::string DiskRoot;

    // The device effects are made on; must be set before LoadAll and outlive the effects.
    void SetDevice(IGfxDevice* device) { Device = device; }
    IGfxDevice* GetDevice() const { return Device; }

    // Makes every effect of "Data/Shaders" and then "Data/Shaders/EMD" (by name order within a
    // folder), from the disk or, with use_packed_data, from the archive. A file that does not
    // parse or build is logged (file and line) and skipped. A file already loaded is not loaded
    // again, so a second call adds only what is new.
    void LoadAll();
    // Releases every effect (before the device goes).
    void Release();

    // Case-insensitive match of name + ".fx" against the file names; the first wins.
    TEffectHandle Find(const char* baseName) const;

    void Begin(const TEffectHandle& h, const char* technique);
    bool NextPass(const TEffectHandle& h);
    void EndPass(const TEffectHandle& h);
    // 0, or -1 for a handle that is not loaded.
    int End(const TEffectHandle& h);
    void SetFloat(const TEffectHandle& h, const char* name, float value);
    void SetFloatArray(const TEffectHandle& h, const char* name, const float* values, uint32_t count);
    void SetVectorArray(const TEffectHandle& h, const char* name, const float* vectors, uint32_t count);
    void SetMatrix(const TEffectHandle& h, const char* name, const float m[16]);
    void SetMatrixArray(const TEffectHandle& h, const char* name, const float* m, uint32_t count);
    void Commit(const TEffectHandle& h);
    void SetNoCullInPasses(int32_t value) { NoCullInPasses = value; }
    // A GL device is never lost; kept for the restore sequence's sake.
    void OnLostDevice() {}
    void OnResetDevice() {}

    // The effect behind a handle; null when it is not loaded.
    CEffect* Get(const TEffectHandle& h) const;

private:
    void LoadFolder(const char* folder, bool meshEffects);
    void LoadPacked();
    void Add(const std::string& path, const std::vector<uint8_t>& bytes, const char* fileName, const char* folder,
             bool meshEffect);
    bool IsLoaded(const char* fileName, const char* folder, bool meshEffect) const;

    IGfxDevice* Device = nullptr;
    // "effect/technique" pairs already reported missing, so a node asking every frame logs once.
    mutable std::vector<std::string> MissingTechniques;
};
