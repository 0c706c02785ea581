#pragma once
// What the saver needs of the texture manager: textures loaded by file name and folder into
// handles, a handle bound to a stage, animated textures advanced, everything released. The
// engine's CTextureManager answers through CSaverTextures; tests may put their own behind it.
#include <cstdint>

struct TSaverTexture {
    char Name[256] = "none";
    int Index = -1;  // -1: not loaded
};

class ISaverTextures {
public:
    virtual ~ISaverTextures() = default;
    // Once the device exists: the back buffer's format decides what the textures may use.
    virtual void Init(uint32_t backBufferFormat) = 0;
    // Read from the packed data archive instead of the disk.
    virtual void SetUsePackedData(bool packed) = 0;
    // folder ends with a separator ("Data\Digits\"). A missing file gives index -1.
    virtual TSaverTexture Load(const char* name, const char* folder) = 0;
    // Index -1 binds nothing to the stage.
    virtual void Bind(uint32_t stage, int index) = 0;
    virtual void Update(float seconds) = 0;
    virtual void FreeAll() = 0;
};

class CTextureManager;

// The engine's texture manager behind the saver's interface.
class CSaverTextures : public ISaverTextures {
public:
    explicit CSaverTextures(CTextureManager& manager) : Manager(manager) {}

    void Init(uint32_t backBufferFormat) override;
    void SetUsePackedData(bool packed) override;
    TSaverTexture Load(const char* name, const char* folder) override;
    void Bind(uint32_t stage, int index) override;
    void Update(float seconds) override;
    void FreeAll() override;

private:
    CTextureManager& Manager;
};
