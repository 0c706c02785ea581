#pragma once
// What the saver needs of the texture manager: textures loaded by file name and folder into
// handles, a handle bound to a stage, animated textures advanced, everything released. The
// engine's texture manager answers through a thin adapter; CSaverTextures is a small stand-in
// over the render device for builds and tests that have no texture manager.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/GfxTypes.h"

struct TSaverTexture {
    char Name[256] = "none";
    int Index = -1;  // -1: not loaded
};

class ISaverTextures {
public:
    virtual ~ISaverTextures() = default;
    // Read from the packed data archive instead of the disk.
    virtual void SetUsePackedData(bool packed) = 0;
    // folder ends with a separator ("Data\Digits\"). A missing file gives index -1.
    virtual TSaverTexture Load(const char* name, const char* folder) = 0;
    // Index -1 binds nothing to the stage.
    virtual void Bind(uint32_t stage, int index) = 0;
    virtual void Update(float seconds) = 0;
    virtual void FreeAll() = 0;
};

class CRenderDevice;

class CSaverTextures : public ISaverTextures {
public:
    explicit CSaverTextures(CRenderDevice& device) : Device(device) {}
    ~CSaverTextures() override { FreeAll(); }

    void SetUsePackedData(bool packed) override { Packed = packed; }
    TSaverTexture Load(const char* name, const char* folder) override;
    void Bind(uint32_t stage, int index) override;
    void Update(float) override {}
    void FreeAll() override;

    int Count() const { return static_cast<int>(Entries.size()); }

private:
    struct TEntry {
        std::string Key;
        GfxId Texture = 0;
        int Kind = 0;
    };
    CRenderDevice& Device;
    bool Packed = false;
    std::vector<TEntry> Entries;
};
