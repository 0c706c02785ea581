#pragma once
// The archive a built screensaver carries its Data tree in: RAR 2.0, read straight from memory.
// The same relative path that names a file on disk names its member ("Data\cfg\settings.txt",
// "Data/cfg/settings.txt" and "DATA\CFG\SETTINGS.TXT" all find the same member).
//
// The reader is reentrant: every call keeps its working state (window, tables, solid state)
// to itself, so calls on different archives, or from different threads, never meet. Nothing is
// logged here; callers log as their own loaders do.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TRar20Unpacker;

// An archive image in memory. The bytes belong to whoever made the image (LoadPackedData keeps
// its images for the life of the process); the reader never writes or frees them.
struct PackedArchive {
    const uint8_t* data = nullptr;  // null when there is no archive
    uint32_t size = 0;              // bytes in the image, 0 when there is no archive
    uint32_t offset = 0;            // read position; every operation starts it at 0
};

// One member as listed, every header field copied.
struct PackedFileEntry {
    std::string name;      // stored path, separators as stored (the archives we make use "\")
    uint16_t name_size = 0;
    uint32_t pack_size = 0;
    uint32_t unp_size = 0;
    uint8_t host_os = 0;
    uint32_t file_crc = 0;
    uint32_t file_time = 0;  // DOS date and time
    uint8_t unp_ver = 0;
    uint8_t method = 0;      // 0x30 stored, anything else packed
    uint32_t attr = 0;       // 0x10 directory
    uint16_t head_flags = 0; // 0x0004 encrypted, 0x0010 solid, 0x00E0 all set for a directory
    bool head_crc_ok = false;  // the header's own CRC; the reader does not require it

    bool IsDirectory() const;
};

// Every call that unpacks takes an optional unpacker to work in. Without one it makes its own
// and drops it at the end (a 1 MiB window each time); a caller that unpacks many members in a
// row lends one, whose state each call starts afresh.

// The id of the Data archive.
constexpr int kPackedDataId = 455;
// Longest lookup name the reader compares.
constexpr size_t kMaxPackedNameLength = 259;
// Largest member the reader unpacks, and the largest image it takes.
constexpr uint64_t kMaxPackedMemberSize = uint64_t(1) << 30;
constexpr uint64_t kMaxPackedImageSize = uint64_t(1) << 30;

// Wraps bytes as an archive; an image larger than kMaxPackedImageSize gives an empty archive.
PackedArchive MakePackedArchive(const void* data, size_t size);

// True when a lookup name names a stored name: both compare equal once every "\" and "/"
// reads as "_" and letters are upper-cased. Names longer than kMaxPackedNameLength never match.
bool PackedNameMatches(const char* lookup, const char* stored, size_t storedLength);

// Unpacks the first file member (directories never match) whose name matches. On success out
// holds exactly the member's bytes and their CRC-32 agrees with the header. On any failure
// (absent member, malformed archive, unsupported version, encrypted member, sizes that do not
// add up, data ending early, CRC mismatch, no memory) returns false with out empty. The
// password is accepted for the interface's sake; encrypted members are not supported.
bool ExtractPackedFile(std::vector<uint8_t>& out, const char* name, PackedArchive& archive, const char* password = "",
                       TRar20Unpacker* unpacker = nullptr);

// The same for the member at a position of the listing (tools extract by position, so that
// members whose names compare equal are all reachable). Directories give false.
bool ExtractPackedMember(std::vector<uint8_t>& out, size_t index, PackedArchive& archive,
                         TRar20Unpacker* unpacker = nullptr);

// Unpacks every member in one walk (a solid archive is unpacked once, not once per member) and
// hands each to visit with its bytes, in archive order. Directories come with ok set and no
// bytes; a member that cannot be unpacked or fails its CRC comes with ok false and no bytes
// (in a solid archive the members after it then fail too). Returns false when the archive is
// malformed, possibly after some members were visited.
using TPackedVisitor = std::function<void(size_t index, const PackedFileEntry& entry, const std::vector<uint8_t>& data, bool ok)>;
bool VisitPackedMembers(PackedArchive& archive, const TPackedVisitor& visit, TRar20Unpacker* unpacker = nullptr);

// Lists every member in archive order, directories included, and returns the count. An archive
// that is malformed anywhere gives 0 and an empty list.
int ListPackedFiles(PackedArchive& archive, std::vector<PackedFileEntry>& out);

// Turns a stored name into a relative path with "/" separators that stays inside the folder it
// is extracted to. Refuses names that are empty, absolute ("\x", "/x"), carry a drive letter
// ("C:x"), have a ".." component, or hold control characters. "." and empty components drop.
bool SafePackedMemberPath(const std::string& stored, std::string& relative);
