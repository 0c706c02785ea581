/*
 * Fetches a data file's bytes from the disk or from the archive. Readers that need a path get the
 * real one, or, for packed data, the bytes go through ReadDataFile into a temporary file whose
 * path is passed on.
 */
#include "packed/DataFiles.h"

#include <string>

#include "packed/PackedData.h"
#include "packed/TPackedTempFile.h"
#include "platform/Paths.h"

bool ReadDataFile(const char* path, bool usePacked, std::vector<uint8_t>& out) {
    out.clear();
    if (!path || !*path) return false;
    if (!usePacked) return ReadFileBytes(path, out, kMaxPackedMemberSize);
    PackedArchive archive = LoadPackedData(kPackedDataId);
    std::string name = NormalizeDataPath(path);
    return ExtractPackedFile(out, name.c_str(), archive, "");
}

bool ReadDataFileThroughPath(const char* path, bool usePacked, const char* tempPrefix,
                             const std::function<bool(const char* diskPath)>& read) {
    if (!path || !*path || !read) return false;
    if (!usePacked) {
        std::string disk = ResolveDiskPath(path);
        if (!FileExists(disk.c_str())) return false;
        return read(disk.c_str());
    }
    std::vector<uint8_t> bytes;
    if (!ReadDataFile(path, true, bytes)) return false;
    // temp stays in scope until read has returned, so the copy exists for the whole call.
    TPackedTempFile temp;
    if (!temp.Create(tempPrefix, bytes.data(), bytes.size())) return false;
    return read(temp.Path().c_str());
}
