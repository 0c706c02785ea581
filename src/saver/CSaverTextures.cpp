#include "saver/ISaverTextures.h"

#include <cstring>

#include "packed/DataFiles.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "render/RenderDevice.h"

TSaverTexture CSaverTextures::Load(const char* name, const char* folder) {
    TSaverTexture handle;
    CopyText(handle.Name, name);
    if (!name || !*name || strcmp(name, "none") == 0) return handle;
    std::string path = std::string(folder ? folder : "") + name;
    for (size_t i = 0; i < Entries.size(); ++i)
        if (Entries[i].Key == path && Entries[i].Texture) {
            handle.Index = static_cast<int>(i);
            return handle;
        }
    std::vector<uint8_t> bytes;
    TEntry e;
    e.Key = path;
    if (!ReadDataFile(path.c_str(), Packed, bytes) ||
        !Device.LoadTextureMemory(e.Texture, bytes.data(), bytes.size(), path.c_str(), 0, 0, e.Kind)) {
        Log().Write("Texture %s not loaded", path.c_str());
        return handle;
    }
    Entries.push_back(e);
    handle.Index = static_cast<int>(Entries.size() - 1);
    return handle;
}

void CSaverTextures::Bind(uint32_t stage, int index) {
    GfxId texture = index >= 0 && index < static_cast<int>(Entries.size()) ? Entries[size_t(index)].Texture : 0;
    Device.SetTexture(stage, texture);
}

void CSaverTextures::FreeAll() {
    for (TEntry& e : Entries)
        if (e.Texture) Device.ReleaseTexture(e.Texture, e.Kind);
    Entries.clear();
}
