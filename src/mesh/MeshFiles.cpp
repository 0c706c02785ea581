#include "mesh/MeshFiles.h"

#include "platform/Log.h"
#include "platform/Paths.h"

bool ReadMeshDataFile(const char* path, bool usePacked, std::vector<uint8_t>& out, size_t maxBytes) {
    out.clear();
    if (usePacked) {
        // The archive reader is not part of this build yet.
        Log().Write("Packed data is not available for %s", path);
        return false;
    }
    return ReadFileBytes(NormalizeDataPath(path).c_str(), out, maxBytes);
}

std::string ClipDataPath(const char* folder, const char* name, bool usePacked) {
    std::string path = JoinDataPath(folder, name);
    if (!path.empty() && path[0] == '/' && (usePacked || !FileExists(ResolveDiskPath(path.c_str()).c_str()))) path.erase(0, 1);
    return path;
}
