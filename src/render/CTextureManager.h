#pragma once
// Every texture, render target and extra depth surface of the engine. Nodes load textures by file
// name and folder and get a small handle; a second request for the same name and folder shares
// the entry. Entries are never removed, so indices stay valid for the whole run. Animated lists
// (".ifl") advance with Update and bind their current frame; render targets and depth surfaces
// are made with Create and drawn into through a small stack of saved targets.
#include <cstdint>
#include <string>
#include <vector>

#include "image/IflList.h"
#include "platform/gfx/GfxTypes.h"

class CRenderDevice;

struct TTextureHandle {
    char Name[256] = {};  // the requested name, "none" or empty
    int32_t Index = -1;   // -1 when nothing was loaded
};

struct TTextureFrame {
    float Duration = 0;    // seconds
    int32_t Texture = -1;  // the frame's own entry, -1 when it did not load
};

struct TTextureEntry {
    GfxId Texture = 0;
    GfxId DepthSurface = 0;  // kind 5
    char Name[128] = {};
    char Folder[128] = {};
    uint8_t Loaded = 0;
    uint8_t FromFile = 0;
    uint8_t Dynamic = 0;
    // Kind 6: the list with its clock, and the entry of each frame.
    TIflList List;
    std::vector<TTextureFrame> Frames;
    uint32_t Width = 0, Height = 0;  // created entries; 0 for loaded ones
    int32_t Kind = 0;                // 0 2D (and every file), 1 cube, 3 target, 5 depth, 6 list, 7 cube target
    uint32_t Format = 0;
    // What a file really held (0 2D, 1 cube, 2 volume): Bind, Save and Copy go by it.
    int32_t FileKind = 0;
};

class CTextureManager {
public:
    static constexpr int kTargetStackSize = 5;

    // The device must outlive the manager's resources (Release them first).
    explicit CTextureManager(CRenderDevice& device) : Device(device) {}
    ~CTextureManager() = default;
    CTextureManager(const CTextureManager&) = delete;
    CTextureManager& operator=(const CTextureManager&) = delete;

    uint8_t CompressionAvailable = 0;
    uint8_t CompressionEnabled = 1;
    uint32_t AdapterFormat = 0;
    uint32_t CompressedFormat = 0;
    uint32_t FallbackFormat = 0;
    uint32_t MaxTextureSize = 0;
    bool use_packed_data = false;
    std::vector<TTextureEntry> Entries;
    int32_t TargetStackTop = -1;
    GfxSurface SavedTargets[kTargetStackSize];
    GfxId SavedDepths[kTargetStackSize] = {};
    int32_t LastBound = -1;
    // Prefix of the disk paths ("" = the working directory); tests point it at a scratch tree.
    std::string DiskRoot;

    // After the device is made (and after every restore): formats and limits.
    void Init(uint32_t adapterFormat);
    int32_t Count() const { return static_cast<int32_t>(Entries.size()); }

    // folder ends with a separator ("Data/Textures/"). "none" or an empty name: index -1, no work.
    TTextureHandle Load(const char* name, const char* folder, bool reuse = true);
    // Load through manager when there is one; without one (headless scenes) a handle that only
    // keeps the name, so the file can be loaded once a manager arrives.
    static TTextureHandle LoadOrName(CTextureManager* manager, const char* name, const char* folder);
    TTextureHandle Create(uint32_t width, uint32_t height, int32_t kind, uint32_t format, bool reuse = false);
    // Binds the entry's texture (a list's current frame) to stage 0..7; index -1, or an entry
    // that is not loaded, leaves the stage empty. 1 when a texture was bound.
    int Bind(uint32_t stage, int32_t index);
    uint8_t IsLoaded(int32_t index) const;
    void Free(int32_t index);
    void FreeAll();
    // A DDS file of level 0 (every face of a cube). False, with a log line, for kinds that
    // cannot be read back (volumes, depth surfaces, lists).
    bool Save(const char* path, int32_t index);
    // Kinds 0 and 3: level's pixels as A8R8G8B8 words (rows of pitch bytes), old contents discarded.
    void* Lock(int32_t index, uint32_t level, uint32_t& pitch);
    void Unlock(int32_t index, uint32_t level);
    // Level of the entry as a surface (face 0 of a cube); kind 5 gives its depth surface as
    // Texture. False for a volume, a list or an entry that is not loaded.
    bool GetSurface(int32_t index, uint32_t level, GfxSurface& out) const;
    bool Copy(int32_t source, int32_t target);
    bool CopyBackBuffer(int32_t index);
    // Saves the current colour target and depth surface; -1 when the stack is full.
    int PushTarget();
    // Level 0 of a kind 3 or 7 entry with the depth surface of a kind 5 entry (-1: no depth).
    bool SetTarget(int32_t color, int32_t depth);
    // Restores the last saved pair; -1 when the stack is empty.
    int PopTarget();
    void Update(float seconds);
    void OnLostDevice();
    void OnResetDevice();

    const TTextureEntry* Entry(int32_t index) const;

private:
    bool Valid(int32_t index) const { return index >= 0 && index < Count(); }
    bool LoadInto(int32_t index, const std::vector<uint8_t>& bytes);
    bool LoadList(int32_t index, const std::vector<uint8_t>& bytes);
    bool ReadBytes(const char* name, const char* folder, std::vector<uint8_t>& out, bool& missing) const;
    bool MakeResource(TTextureEntry& e);
    // The kind the device should treat the entry's texture as.
    int32_t DeviceKind(const TTextureEntry& e) const;
    void ReleaseResource(TTextureEntry& e);

    CRenderDevice& Device;
};
