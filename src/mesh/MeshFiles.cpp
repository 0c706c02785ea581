/*
 * Reads whole mesh files from disk or archive under one size limit, and builds clip paths.
 */
#include "mesh/MeshFiles.h"

#include "packed/DataFiles.h"
#include "platform/Paths.h"

bool ReadMeshDataFile(const char* path, bool usePacked, std::vector<uint8_t>& out, size_t maxBytes) {
    out.clear();
    if (!usePacked) return ReadFileBytes(NormalizeDataPath(path).c_str(), out, maxBytes);
    if (!ReadDataFile(path, true, out)) return false;
    // The archive read takes no limit, so the size is tested afterwards.
    if (out.size() > maxBytes) {
        out.clear();
        return false;
    }
    return true;
}

std::string ClipDataPath(const char* folder, const char* name, bool usePacked) {
    std::string path = JoinDataPath(folder, name);
    if (!path.empty() && path[0] == '/' && (usePacked || !FileExists(ResolveDiskPath(path.c_str()).c_str()))) path.erase(0, 1);
    return path;
}
