/*
 * Fetches a file's bytes, hands them to the clip, skeleton or graph parser, and turns a failure
 * into a log line and a false result. LoadClip and LoadSkeleton both read through ReadClipFile,
 * which can try a second folder and records the path that worked. LoadGraph reads its own file and
 * passes this loader on to the graph's LoadText. The public settings are consulted at the time of
 * each read, so they have to be set before loading.
 */
#include "mesh/CClipLoader.h"

#include <algorithm>

#include "mesh/MeshFiles.h"
#include "mesh/TAnimGraph.h"
#include "mesh/TESAAnimClip.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Text.h"

bool CClipLoader::ReadClipFile(const char* name, const char* folder, std::vector<uint8_t>& out) {
    auto remember = [this](const std::string& path) {
        // The search keeps the list free of duplicates. A path is noted once its bytes are read,
        // even if parsing them fails later.
        if (std::find(ClipFilesRead.begin(), ClipFilesRead.end(), path) == ClipFilesRead.end())
            ClipFilesRead.push_back(path);
        return true;
    };
    const std::string path = ClipDataPath(folder, name, use_packed_data);
    if (ReadMeshDataFile(path.c_str(), use_packed_data, out, kMaxClipFileBytes)) return remember(path);
    // The fallback applies to loose files only; with packed data a miss is final.
    if (!use_packed_data && !FallbackFolder.empty()) {
        const std::string other = JoinDataPath((FallbackFolder + "/").c_str(), name);
        if (ReadMeshDataFile(other.c_str(), false, out, kMaxClipFileBytes)) return remember(other);
    }
    return false;
}

bool CClipLoader::LoadClip(TAnimClip& clip, const char* name, const char* folder) {
    CopyText(clip.FileName, name);
    CopyText(clip.Folder, folder);
    // Cleared before the read, so a clip object used earlier does not still count as loaded when
    // the new file is missing.
    clip.Loaded = false;
    std::vector<uint8_t> bytes;
    if (!ReadClipFile(name, folder, bytes)) {
        Log().Write("Clip %s%s not loaded: the file cannot be read", folder, name);
        return false;
    }
    std::string error;
    if (!clip.Parse(bytes.data(), bytes.size(), &error)) {
        Log().Write("Clip %s%s not loaded: %s", folder, name, error.c_str());
        return false;
    }
    if (clip.LooseParents)
        Log().Write("Clip %s%s: %d track parents out of range are ignored", folder, name, clip.LooseParents);
    return true;
}

bool CClipLoader::LoadSkeleton(TAnimGraph& graph, const char* name, const char* folder) {
    std::vector<uint8_t> bytes;
    // Preset for a failed read: the || below then stops before ReadSkeleton could supply a reason.
    std::string error = "the file cannot be read";
    std::vector<TESABoneName> bones;
    if (!ReadClipFile(name, folder, bytes) || !TESAAnimClip::ReadSkeleton(bytes.data(), bytes.size(), bones, &error)) {
        Log().Write("Skeleton of %s%s not loaded: %s", folder, name, error.c_str());
        return false;
    }
    graph.SetSkeleton(bones);
    return true;
}

bool CClipLoader::LoadGraph(TAnimGraph& graph, const char* name, const char* folder) {
    const std::string path = JoinDataPath(folder, name);
    std::vector<uint8_t> bytes;
    if (!ReadMeshDataFile(path.c_str(), use_packed_data, bytes, kMaxGraphFileBytes)) {
        Log().Write("Animation graph %s not loaded: the file cannot be read", path.c_str());
        graph.LoadText(nullptr, 0, *this);
        return false;
    }
    bool known = false;
    for (const auto& entry : LoadedGraphs) known = known || (entry.first == name && entry.second == folder);
    // Noted before parsing, so a graph whose text is rejected is listed too.
    if (!known) LoadedGraphs.emplace_back(name, folder);
    std::string error;
    if (!graph.LoadText(reinterpret_cast<const char*>(bytes.data()), bytes.size(), *this, &error)) {
        Log().Write("Animation graph %s not loaded: %s", path.c_str(), error.c_str());
        return false;
    }
    return true;
}
