/*
 * Keeps a list of meshes keyed by name and folder and answers a repeated request from the list
 * instead of the disk. Load finds or adds the entry, LoadEntry reads and parses the file, and
 * Upload gives the mesh its textures and buffers when a device is set. Nothing here removes an
 * entry, so an index stays good while the list grows. SetDevice may come before or after loading,
 * since it uploads the meshes already present.
 */
#include "mesh/CMeshManager.h"

#include <cstring>
#include <string>

#include "mesh/EMDFile.h"
#include "mesh/IMeshDevice.h"
#include "mesh/MeshFiles.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace {

// Everything up to and including the last separator.
std::string FolderOf(const std::string& path) {
    // Either separator counts and the last one wins: "Data/Meshes/a.emd" gives "Data/Meshes/", a
    // bare name gives an empty folder.
    const size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

TMeshHandle MakeHandle(const TMeshEntry& entry, int index) {
    TMeshHandle h;
    CopyText(h.FileName, entry.FileName);
    CopyText(h.Folder, entry.Folder);
    // A failed entry keeps its place in the list, but its handle carries -1, for which Get returns
    // null.
    h.Index = entry.Loaded ? index : -1;
    return h;
}

}  // namespace

TMeshHandle CMeshManager::Load(const char* name, const char* folder) {
    name = name ? name : "";
    folder = folder ? folder : "";
    int index = -1;
    for (size_t i = 0; i < Entries.size(); ++i) {
        // The comparison is exact, so another letter case or slash direction makes a second entry.
        if (strcmp(Entries[i].FileName, name) == 0 && strcmp(Entries[i].Folder, folder) == 0) {
            index = static_cast<int>(i);
            break;
        }
    }
    // Only a loaded entry is answered at once. A failed one falls through and is read again into
    // the same slot, with the message shown again if that fails too.
    if (index >= 0 && Entries[index].Loaded) return MakeHandle(Entries[index], index);
    if (index < 0) {
        TMeshEntry& entry = Entries.emplace_back();
        // The mesh has its own heap object, so pointers from Get survive when Entries reallocates.
        entry.Mesh = std::make_unique<TEMDMesh>();
        CopyText(entry.FileName, name);
        CopyText(entry.Folder, folder);
        index = static_cast<int>(Entries.size() - 1);
    }
    // Taken only after the emplace_back above, which may move the entries and leave an earlier
    // reference dangling.
    TMeshEntry& entry = Entries[index];
    entry.Loaded = LoadEntry(entry);
    if (!entry.Loaded) {
        const std::string text = std::string("EMD file ") + name + " not loaded. There why some objects will be missed.";
        ShowMessage(text.c_str(), "Warning!", MessageIcon::Warning);
    }
    return MakeHandle(entry, index);
}

bool CMeshManager::LoadEntry(TMeshEntry& entry) {
    const std::string path = std::string(entry.Folder) + entry.FileName;
    std::vector<uint8_t> bytes;
    if (!ReadMeshDataFile(path.c_str(), use_packed_data, bytes, kMaxEMDFileBytes)) {
        Log().Write("EMD file %s not loaded: the file cannot be read", path.c_str());
        *entry.Mesh = TEMDMesh();
        return false;
    }
    std::string error;
    if (!ReadEMD(bytes.data(), bytes.size(), FolderOf(path).c_str(), *entry.Mesh, &error)) {
        Log().Write("EMD file %s not loaded: %s", path.c_str(), error.c_str());
        *entry.Mesh = TEMDMesh();
        return false;
    }
    if (entry.Mesh->LooseInfluences || entry.Mesh->LooseParents)
        Log().Write("EMD file %s: %d influences on missing bones weigh nothing, %d bone parents out of range are "
                    "ignored",
                    path.c_str(), entry.Mesh->LooseInfluences, entry.Mesh->LooseParents);
    if (MeshDevice) Upload(*entry.Mesh);
    return true;
}

void CMeshManager::LoadTextures(TEMDMesh& mesh) {
    for (TEMDMaterial& mat : mesh.Materials) {
        for (int i = 0; i < mat.TextureCount; ++i) {
            TEMDTextureSlot& slot = mat.Slots[i];
            // -1 stands for no texture and remains when the slot names no file.
            slot.Texture = -1;
            if (!slot.File[0]) continue;
            slot.Texture = MeshDevice->LoadTexture(slot.File, slot.Folder);
            // The slot's own folder comes first, then the common texture folder.
            if (slot.Texture < 0) slot.Texture = MeshDevice->LoadTexture(slot.File, "Data/Textures/");
        }
    }
}

void CMeshManager::Upload(TEMDMesh& mesh) {
    mesh.Device = MeshDevice;
    LoadTextures(mesh);
    for (TEMDPart& part : mesh.Parts)
        if (part.CornerCount > 0) MeshDevice->CreateBuffers(part);
}

TEMDMesh* CMeshManager::Get(int index) {
    if (index < 0 || index >= Count() || !Entries[index].Loaded) return nullptr;
    return Entries[index].Mesh.get();
}

void CMeshManager::ReloadTextures(int index) {
    TEMDMesh* mesh = Get(index);
    if (!mesh || !MeshDevice) return;
    // The old textures have to be released before LoadTextures overwrites their indices.
    for (TEMDMaterial& mat : mesh->Materials)
        for (int i = 0; i < mat.TextureCount; ++i)
            if (mat.Slots[i].Texture >= 0) MeshDevice->ReleaseTexture(mat.Slots[i].Texture);
    LoadTextures(*mesh);
}

void CMeshManager::AttachAnimation(int index, TAnimation* animation) {
    if (TEMDMesh* mesh = Get(index)) mesh->AttachAnimation(animation);
}

void CMeshManager::SetDevice(IMeshDevice* device) {
    MeshDevice = device;
    for (TMeshEntry& entry : Entries) {
        if (!entry.Loaded) continue;
        // Set for a null device too, so that no loaded mesh keeps a pointer to the previous one.
        entry.Mesh->Device = device;
        if (device) Upload(*entry.Mesh);
    }
}
