#pragma once
// Writes RAR 2.0 archives with stored members, the form the screensaver's Data archive takes
// when we build it: marker, main header, one file header per member (method 0x30, version 20,
// DOS attributes, "\" separators, directories as their own entries) with correct header CRCs,
// and the end-of-archive block. Archive tools of every kind list, test and extract them.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// 2000-01-01 00:00:00 as a DOS date and time.
constexpr uint32_t kPackedDefaultTime = (20u << 25) | (1u << 21) | (1u << 16);

// A local calendar time as a DOS date and time (years clamped to 1980..2107).
uint32_t DosTimeFromUnix(time_t t);

class TRarWriter {
public:
    TRarWriter();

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

private:
    bool AddMember(const char* name, const void* data, size_t size, uint32_t dosTime, uint32_t attr, bool directory);

    std::vector<uint8_t> Bytes;
    size_t Members = 0;
    bool Finished = false;
};
