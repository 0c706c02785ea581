#pragma once
// Writes RAR 2.0 archives, the form the screensaver's Data archive takes when we build it:
// marker, main header, one file header per member (version 20, DOS attributes, "\" separators,
// directories as their own entries) with correct header CRCs, and the end-of-archive block.
// Members are stored (method 0x30) or packed (method 0x33, TRar20Packer); archive tools of every
// kind list, test and extract them.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

class TRar20Packer;

enum class TRarPacking {
    Store,     // every member stored
    Compress,  // each member packed on its own, stored when packing does not make it smaller
    Solid,     // one solid stream: each member continues the one before (better on many small files)
};

// 2000-01-01 00:00:00 as a DOS date and time.
constexpr uint32_t kPackedDefaultTime = (20u << 25) | (1u << 21) | (1u << 16);

// A local calendar time as a DOS date and time (years clamped to 1980..2107).
uint32_t DosTimeFromUnix(time_t t);

class TRarWriter {
public:
    explicit TRarWriter(TRarPacking packing = TRarPacking::Store);
    ~TRarWriter();
    TRarWriter(const TRarWriter&) = delete;
    TRarWriter& operator=(const TRarWriter&) = delete;

    // Names may use "/" or "\"; they are stored with "\" and must be safe relative paths (see
    // SafePackedMemberPath). A bad name, a member past kMaxPackedMemberSize or an archive that
    // would pass kMaxPackedImageSize is refused with false and nothing added.
    bool AddDirectory(const char* name, uint32_t dosTime = kPackedDefaultTime);
    bool AddFile(const char* name, const void* data, size_t size, uint32_t dosTime = kPackedDefaultTime,
                 uint32_t attr = 0x20);
    // Adds the folder on disk as storedName, then everything below it in name order. Symbolic
    // links and special files are skipped and named in skipped. False (error set) on the first
    // entry that cannot be read or stored.
    bool AddFolder(const char* diskFolder, const char* storedName, std::string* error = nullptr,
                   std::vector<std::string>* skipped = nullptr);

    // Ends the archive; later Add calls fail. Calling it again returns the same bytes.
    const std::vector<uint8_t>& Finish();
    size_t MemberCount() const { return Members; }
    // Bytes of file data added so far, before packing.
    uint64_t UnpackedBytes() const { return Unpacked; }

private:
    bool AddMember(const char* name, const void* data, size_t size, uint32_t dosTime, uint32_t attr, bool directory);

    std::vector<uint8_t> Bytes;
    size_t Members = 0;
    uint64_t Unpacked = 0;
    bool Finished = false;
    TRarPacking Packing;
    std::unique_ptr<TRar20Packer> Packer;
    bool SolidStarted = false;  // a packed member opened the solid stream
};
