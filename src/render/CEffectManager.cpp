/*
 * Loads effect files from disk or the packed archive into one list and steps callers through the
 * passes of a technique. LoadAll picks the source, and both loaders hand the bytes to Add, which
 * parses, builds and appends a record. At draw time the order is Find, Begin, then NextPass and
 * EndPass in a loop until NextPass returns false, then End. PassCount, CurrentPass and Active are
 * shared by all handles, so only one effect can be stepped through at a time. SetDevice has to
 * come before LoadAll.
 */
#include "render/CEffectManager.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "packed/PackedArchive.h"
#include "packed/PackedData.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "render/EffectFile.h"

namespace {

const char* kShaderFolder = "Data/Shaders";
const char* kMeshShaderFolder = "Data/Shaders/EMD";

bool HasFxExtension(const std::string& name) {
    // The length test rejects a file named just ".fx", which has no base name to find it by.
    return name.size() > 3 && EqualNoCase(name.c_str() + name.size() - 3, ".fx");
}

}  // namespace

// The active effect is ended while its record still exists, because End looks it up in Effects.
// MissingTechniques is kept, so a technique already reported stays silent after a reload.
void CEffectManager::Release() {
    if (Active.Index >= 0) End(Active);
    Effects.clear();
    Active = TEffectHandle();
    PassCount = 0;
    CurrentPass = 0;
}

// File name, folder and mesh flag must all match, and case counts here, unlike in Find. Disk
// records all have an empty folder, so there only the flag separates equal names from the plain
// and the EMD folder.
bool CEffectManager::IsLoaded(const char* fileName, const char* folder, bool meshEffect) const {
    for (const TEffectRecord& r : Effects)
        if (strcmp(r.FileName, fileName) == 0 && strcmp(r.Folder, folder) == 0 && (r.IsMeshEffect != 0) == meshEffect)
            return true;
    return false;
}

// The record is appended only after both parsing and building succeed, so a failure leaves Effects
// untouched. Appending at the end keeps the indices in existing handles valid, and CEffect
// pointers survive growth of the vector because each effect is a separate heap object.
void CEffectManager::Add(const std::string& path, const std::vector<uint8_t>& bytes, const char* fileName,
                         const char* folder, bool meshEffect) {
    TEffectFile file;
    std::string error;
    if (!ParseEffectFile(bytes.data(), bytes.size(), path.c_str(), file, error)) {
        Log().Write("%s", error.c_str());
        return;
    }
    auto effect = std::make_unique<CEffect>(*Device);
    if (!effect->Create(file, path.c_str(), error)) {
        Log().Write("%s", error.c_str());
        return;
    }
    TEffectRecord r;
    CopyText(r.FileName, fileName);
    CopyText(r.Folder, folder);
    r.IsMeshEffect = meshEffect ? 1 : 0;
    r.Effect = std::move(effect);
    Effects.push_back(std::move(r));
}

void CEffectManager::LoadFolder(const char* folder, bool meshEffects) {
    std::string disk = ResolveDiskPath((DiskRoot.empty() ? std::string(folder) : DiskRoot + "/" + folder).c_str());
    std::vector<std::string> names;
    std::error_code ec;
    // The iterator does not descend into sub-folders, so the plain folder's pass does not pick up
    // the EMD files. The error code overloads make a missing folder an empty list instead of an
    // exception.
    for (std::filesystem::directory_iterator it(disk, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (HasFxExtension(name) && it->is_regular_file(ec)) names.push_back(name);
    }
    // A fixed order, so the first of two equal names is the same on every machine.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        // Checked before reading, so a repeated LoadAll does not open files it already holds.
        if (IsLoaded(name.c_str(), "", meshEffects)) continue;
        std::string path = std::string(folder) + "/" + name;
        std::vector<uint8_t> bytes;
        if (!ReadFileBytes((disk + "/" + name).c_str(), bytes, kMaxEffectFileBytes)) {
            Log().Write("Effect %s cannot be read (missing, unreadable or larger than %zu bytes)", path.c_str(),
                        kMaxEffectFileBytes);
            continue;
        }
        Add(path, bytes, name.c_str(), "", meshEffects);
    }
}

// Goes through the whole listing once per folder. The index i doubles as the member number for
// extraction, so the list must keep the order ListPackedFiles gave it.
void CEffectManager::LoadPacked() {
    PackedArchive archive = LoadPackedData(kPackedDataId);
    std::vector<PackedFileEntry> list;
    ListPackedFiles(archive, list);
    // The plain folder first, as on disk, so its effects win a name shared with the EMD folder.
    for (int pass = 0; pass < 2; pass++) {
        const char* wanted = pass == 0 ? kShaderFolder : kMeshShaderFolder;
        for (size_t i = 0; i < list.size(); i++) {
            const PackedFileEntry& e = list[i];
            if (e.IsDirectory()) continue;
            std::string normal = NormalizeDataPath(e.name.c_str());
            size_t slash = normal.rfind('/');
            if (slash == std::string::npos) continue;
            std::string folder = normal.substr(0, slash), file = normal.substr(slash + 1);
            // The folder has to match in full, so a file in "Data/Shaders/EMD" is passed over in
            // the first round and taken in the second.
            if (!EqualNoCase(folder.c_str(), wanted) || !HasFxExtension(file)) continue;
            // The record keeps the folder as the archive spells it, including the last separator:
            // "Data\Shaders\Phong.fx" gives "Data\Shaders\". IsLoaded compares this same spelling
            // on a second call.
            size_t storedSlash = e.name.find_last_of("\\/");
            std::string storedFolder = e.name.substr(0, storedSlash + 1);
            if (IsLoaded(file.c_str(), storedFolder.c_str(), pass == 1)) continue;
            // The size is tested from the listing, before anything is unpacked.
            if (e.unp_size > kMaxEffectFileBytes) {
                Log().Write("Effect %s is larger than %zu bytes", normal.c_str(), kMaxEffectFileBytes);
                continue;
            }
            std::vector<uint8_t> bytes;
            if (!ExtractPackedMember(bytes, i, archive)) {
                Log().Write("Effect %s cannot be read from the archive", normal.c_str());
                continue;
            }
            Add(normal, bytes, file.c_str(), storedFolder.c_str(), pass == 1);
        }
    }
}

void CEffectManager::LoadAll() {
    if (!Device) {
        Log().Write("Effects not loaded: no device");
        return;
    }
    if (use_packed_data) {
        LoadPacked();
    } else {
        LoadFolder(kShaderFolder, false);
        LoadFolder(kMeshShaderFolder, true);
    }
}

// The returned handle carries the requested name even when nothing matched. Its index is a
// position in Effects, so handles have to be looked up again after Release and a new LoadAll.
TEffectHandle CEffectManager::Find(const char* baseName) const {
    TEffectHandle h;
    CopyText(h.Name, baseName);
    std::string wanted = std::string(baseName ? baseName : "") + ".fx";
    for (size_t i = 0; i < Effects.size(); i++)
        if (EqualNoCase(Effects[i].FileName, wanted.c_str())) {
            h.Index = static_cast<int32_t>(i);
            break;
        }
    return h;
}

CEffect* CEffectManager::Get(const TEffectHandle& h) const {
    if (h.Index < 0 || static_cast<size_t>(h.Index) >= Effects.size()) return nullptr;
    return Effects[static_cast<size_t>(h.Index)].Effect.get();
}

// A handle that is not loaded returns before any shared state changes, so an effect that is
// already active stays active.
void CEffectManager::Begin(const TEffectHandle& h, const char* technique) {
    CEffect* e = Get(h);
    if (!e) return;
    // An effect still begun (a caller that never called End) is closed first, so its saved
    // states are not lost.
    if (CEffect* previous = Get(Active); previous && previous != e) previous->End();
    PassCount = e->Begin(technique);
    CurrentPass = 0;
    Active = h;
    // With no passes, NextPass returns false at once and the caller's loop draws nothing. The
    // effect is still Active, so End is still due.
    if (PassCount == 0) {
        std::string key = std::string(Effects[static_cast<size_t>(h.Index)].FileName) + "/" + (technique ? technique : "");
        if (std::find(MissingTechniques.begin(), MissingTechniques.end(), key) == MissingTechniques.end()) {
            MissingTechniques.push_back(key);
            Log().Write("Effect %s has no technique %s", Effects[static_cast<size_t>(h.Index)].FileName,
                        technique ? technique : "");
        }
    }
}

// Does not advance by itself: EndPass moves CurrentPass on, and a loop that leaves it out would
// get the same pass forever.
bool CEffectManager::NextPass(const TEffectHandle& h) {
    CEffect* e = Get(h);
    if (!e || CurrentPass >= PassCount) return false;
    e->BeginPass(CurrentPass);
    // Set after BeginPass, so that a cull mode chosen by the pass does not override it.
    if (NoCullInPasses == 1 && Device) Device->SetRenderState(RS_CULLMODE, CULL_NONE);
    return true;
}

void CEffectManager::EndPass(const TEffectHandle& h) {
    CEffect* e = Get(h);
    if (!e) return;
    e->EndPass();
    CurrentPass++;
}

// Clears Active whichever handle is passed in, so Release will not end an effect a second time.
int CEffectManager::End(const TEffectHandle& h) {
    CEffect* e = Get(h);
    if (!e) return -1;
    e->End();
    Active.Index = -1;
    return 0;
}

// This setter and the ones below go to the handle's own effect without looking at Active, so the
// manager passes values on whether or not the effect has been begun.
void CEffectManager::SetFloat(const TEffectHandle& h, const char* name, float value) {
    if (CEffect* e = Get(h)) e->SetFloat(name, value);
}

void CEffectManager::SetFloatArray(const TEffectHandle& h, const char* name, const float* values, uint32_t count) {
    if (CEffect* e = Get(h)) e->SetFloatArray(name, values, count);
}

void CEffectManager::SetVectorArray(const TEffectHandle& h, const char* name, const float* vectors, uint32_t count) {
    if (CEffect* e = Get(h)) e->SetVectorArray(name, vectors, count);
}

void CEffectManager::SetMatrix(const TEffectHandle& h, const char* name, const float m[16]) {
    if (CEffect* e = Get(h)) e->SetMatrix(name, m);
}

void CEffectManager::SetMatrixArray(const TEffectHandle& h, const char* name, const float* m, uint32_t count) {
    if (CEffect* e = Get(h)) e->SetMatrixArray(name, m, count);
}

void CEffectManager::Commit(const TEffectHandle& h) {
    if (CEffect* e = Get(h)) e->Commit();
}
