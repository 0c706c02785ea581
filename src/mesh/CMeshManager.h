#pragma once
// Loads each EMD file once (by exact name and folder) and hands out indices to the shared mesh
// objects. A failed load writes a log line and shows the "Warning!" message (which never blocks
// without a display); its handle's Index is -1 and every operation given it does nothing.
#include <memory>
#include <vector>

#include "mesh/TEMDMesh.h"

class IMeshDevice;
class TAnimation;

struct TMeshHandle {
    char FileName[128] = {};
    char Folder[128] = {};
    int Index = -1;
};

struct TMeshEntry {
    std::unique_ptr<TEMDMesh> Mesh;
    char FileName[128] = {};
    char Folder[128] = {};
    bool Loaded = false;
};

class CMeshManager {
public:
    // Set by the screensaver shell: files come from the packed archive.
    bool use_packed_data = false;
    std::vector<TMeshEntry> Entries;

    // folder ends with a separator ("Data/Meshes/", "Data/Editor/Meshes/").
    TMeshHandle Load(const char* name, const char* folder);
    // The mesh, or null when the index is out of range or its load failed.
    TEMDMesh* Get(int index);
    int Count() const { return static_cast<int>(Entries.size()); }
    // Frees and loads again the textures of every material.
    void ReloadTextures(int index);
    void AttachAnimation(int index, TAnimation* animation);

    // The device that makes textures and buffers; meshes loaded before it get theirs now.
    // Null: CPU data only.
    void SetDevice(IMeshDevice* device);
    IMeshDevice* Device() const { return MeshDevice; }

private:
    bool LoadEntry(TMeshEntry& entry);
    void Upload(TEMDMesh& mesh);
    void LoadTextures(TEMDMesh& mesh);

    IMeshDevice* MeshDevice = nullptr;
};
