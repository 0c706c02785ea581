/*
 * Builds the archive in memory in Bytes: the constructor writes the marker and main header, each
 * member is appended as a header followed by its data, and Finish adds the end block to an archive
 * that is still open. AddDirectory, AddFile and the recursive AddFolder all pass through
 * AddMember, so its name and size limits hold for each entry. Finished shuts out further members,
 * and SolidStarted records that a later packed member continues an earlier one. Finish returns a
 * reference to the writer's own buffer, valid only while the writer lives.
 */
#include "packed/TRarWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "packed/PackedArchive.h"
#include "packed/PackedCrc.h"
#include "packed/TRar20Packer.h"

namespace {

constexpr uint8_t kHostMsDos = 0;
constexpr uint8_t kUnpVer = 20;
constexpr uint8_t kMethodStored = 0x30;
constexpr uint8_t kMethodNormal = 0x33;
constexpr uint16_t kMainSolid = 0x0008;
constexpr uint16_t kFileSolid = 0x0010;
constexpr uint16_t kDictionary1M = 0x0080;  // dictionary size code 4: the whole 1 MiB window
// Tells a reader that a data size follows the common header fields, so it can step over header and
// data together.
constexpr uint16_t kLongBlock = 0x8000;
// The same three bits as the dictionary code, all set (7 << 5, where the 1 MiB code is 4 << 5).
// AddMember never packs a directory, so the two values do not mix.
constexpr uint16_t kDirectoryFlags = 0x00E0;
constexpr uint16_t kSkipIfUnknown = 0x4000;

// Low byte first; bits above 16 are dropped, so 0x12345 is written as 45 23.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// Appends a block header whose bytes after the CRC are given, with the CRC filled in.
void PutHeader(std::vector<uint8_t>& out, const std::vector<uint8_t>& afterCrc) {
    // The header CRC is the low half of a CRC-32 and covers all that follows it, so the header
    // must be complete by now.
    Put16(out, PackedCrc32(afterCrc.data(), afterCrc.size()) & 0xFFFF);
    out.insert(out.end(), afterCrc.begin(), afterCrc.end());
}

// Reads a file by its exact name (data paths get their separators and letter case resolved,
// names found in a folder walk must not).
bool ReadExactFile(const char* path, std::vector<uint8_t>& out) {
    out.clear();
    // O_NOFOLLOW refuses a symbolic link as the last name, so links stay out even if the entry
    // changed after the folder walk looked at it.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st;
    // Type and size come from the open descriptor, so they describe the file being read, and the
    // limit is tested before memory is taken.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= kMaxPackedMemberSize;
    if (ok) {
        out.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        // One read may return less than asked. A file that shrank meanwhile ends early and fails;
        // one that grew is cut at the size seen above.
        while (got < out.size()) {
            ssize_t n = read(fd, out.data() + got, out.size() - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        ok = got == out.size();
    }
    close(fd);
    if (!ok) out.clear();
    return ok;
}

}  // namespace

uint32_t DosTimeFromUnix(time_t t) {
    struct tm tm {};
    if (!localtime_r(&t, &tm)) return kPackedDefaultTime;
    int year = std::clamp(tm.tm_year + 1900, 1980, 2107);
    // Seconds are kept in steps of two and months count from 1: 10:30:42 on 15 March 2024 packs
    // 44, 3, 15, 10, 30, 21. Only the year is clamped, so 15 March 1975 becomes 15 March 1980.
    return (uint32_t(year - 1980) << 25) | (uint32_t(tm.tm_mon + 1) << 21) | (uint32_t(tm.tm_mday) << 16) |
           (uint32_t(tm.tm_hour) << 11) | (uint32_t(tm.tm_min) << 5) | uint32_t(tm.tm_sec / 2);
}

TRarWriter::TRarWriter(TRarPacking packing) : Packing(packing) {
    // Packer stays null for Store, and AddMember takes that as the sign to leave the data as it
    // is.
    if (packing != TRarPacking::Store) Packer = std::make_unique<TRar20Packer>();
    static const uint8_t marker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
    Bytes.assign(marker, marker + sizeof marker);
    std::vector<uint8_t> main;
    main.push_back(0x73);
    Put16(main, packing == TRarPacking::Solid ? kMainSolid : 0);  // no comment
    // CRC 2, type 1, flags 2, size 2 and six reserved bytes make 13.
    Put16(main, 13);  // header size
    Put16(main, 0);   // reserved
    Put32(main, 0);
    PutHeader(Bytes, main);
}

TRarWriter::~TRarWriter() = default;

// Nothing is appended to Bytes until every check has passed, so a refusal leaves the archive's
// bytes as they were.
bool TRarWriter::AddMember(const char* name, const void* data, size_t size, uint32_t dosTime, uint32_t attr,
                           bool directory) {
    std::string relative;
    if (Finished || !name || !SafePackedMemberPath(name, relative)) return false;
    std::string stored = relative;
    std::replace(stored.begin(), stored.end(), '/', '\\');
    // The header size is a 16-bit field counting 32 fixed bytes plus the name, which leaves at
    // most 65503 bytes for the name.
    if (stored.size() > 0xFFFF - 32 || size > kMaxPackedMemberSize) return false;

    const uint8_t* p = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> packed;
    uint16_t flags = kLongBlock | (directory ? kDirectoryFlags : 0);
    uint8_t method = kMethodStored;
    // A solid stream packs every member once it has begun, even one that grows and even an
    // empty one (no bytes, the solid flag): some readers restart the stream at a stored member.
    bool solidEmpty = Packing == TRarPacking::Solid && SolidStarted && size == 0;
    if (Packer && !directory && (size > 0 || solidEmpty)) {
        // Read before SolidStarted is set below, so the member that opens the stream does not
        // carry the solid flag. Empty files ahead of it are simply stored.
        bool solid = Packing == TRarPacking::Solid && SolidStarted;
        packed = Packing == TRarPacking::Solid ? Packer->Pack(p, size, solid) : Packer->PackMember(p, size);
        // Outside a solid stream packing must win outright: 100 bytes that pack to 100 are stored.
        if (Packing == TRarPacking::Solid || packed.size() < size) {
            method = kMethodNormal;
            flags |= kDictionary1M | (solid ? kFileSolid : 0);
            SolidStarted = true;
        }
    }
    const size_t dataSize = method == kMethodStored ? size : packed.size();
    // Counts this header (32 plus the name), its data and the 7 bytes of the end block, so Finish
    // always has room under the limit.
    if (dataSize > 0xFFFFFFFFu || Bytes.size() + 32 + stored.size() + dataSize + 7 > kMaxPackedImageSize) {
        // The packer has taken the member in; a solid stream cannot drop it again.
        if (Packing == TRarPacking::Solid && method == kMethodNormal) Finished = true;
        return false;
    }

    std::vector<uint8_t> h;
    h.push_back(0x74);
    Put16(h, flags);
    // The 32 includes the two CRC bytes that PutHeader puts in front; adding or removing a field
    // here means changing it, the name limit and the size check together.
    Put16(h, static_cast<uint32_t>(32 + stored.size()));
    Put32(h, static_cast<uint32_t>(dataSize));  // packed size
    Put32(h, static_cast<uint32_t>(size));      // unpacked size
    h.push_back(kHostMsDos);
    // Taken over the unpacked data whatever the method, so it checks the result of extraction.
    Put32(h, PackedCrc32(data, size));
    Put32(h, dosTime);
    h.push_back(kUnpVer);
    h.push_back(method);
    Put16(h, static_cast<uint32_t>(stored.size()));
    Put32(h, directory ? 0x10 : attr);
    h.insert(h.end(), stored.begin(), stored.end());
    PutHeader(Bytes, h);
    if (method == kMethodStored && size > 0) Bytes.insert(Bytes.end(), p, p + size);
    if (method != kMethodStored) Bytes.insert(Bytes.end(), packed.begin(), packed.end());
    ++Members;
    Unpacked += size;
    return true;
}

bool TRarWriter::AddDirectory(const char* name, uint32_t dosTime) {
    return AddMember(name, nullptr, 0, dosTime, 0x10, true);
}

bool TRarWriter::AddFile(const char* name, const void* data, size_t size, uint32_t dosTime, uint32_t attr) {
    if (!data && size > 0) return false;
    // Clears the directory bit, so attributes of 0x30 are stored as 0x20 and a file is not listed
    // as a folder.
    return AddMember(name, data, size, dosTime, attr & ~0x10u, false);
}

// Stores the folder before its contents, so a parent entry precedes its children. After a failure
// the members already added stay in the archive.
bool TRarWriter::AddFolder(const char* diskFolder, const char* storedName, std::string* error,
                           std::vector<std::string>* skipped) {
    namespace fs = std::filesystem;
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    auto modified = [](const fs::path& p) {
        struct stat st;
        return stat(p.c_str(), &st) == 0 ? DosTimeFromUnix(st.st_mtime) : kPackedDefaultTime;
    };
    std::error_code ec;
    // Looks at the link itself, so a symbolic link given as the folder is refused.
    if (!fs::is_directory(fs::symlink_status(diskFolder, ec))) return fail(std::string(diskFolder) + " is not a folder");
    if (!AddDirectory(storedName, modified(diskFolder))) return fail(std::string("cannot store ") + storedName);

    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(diskFolder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    if (ec) return fail(std::string("cannot read the folder ") + diskFolder);
    // The system lists entries in no fixed order; sorting gives the same tree the same member
    // order each time.
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path().filename() < b.path().filename(); });

    for (const fs::directory_entry& e : entries) {
        std::string leaf = e.path().filename().string();
        std::string child = std::string(storedName) + "\\" + leaf;
        // A link to a folder has the link's own type here and lands in skipped, so the recursion
        // cannot run in a circle.
        fs::file_status st = e.symlink_status(ec);
        if (ec) return fail("cannot read " + e.path().string());
        if (leaf.find('\\') != std::string::npos) {
            // A "\" inside a name would read back as a separator.
            if (skipped) skipped->push_back(e.path().string());
        } else if (fs::is_directory(st)) {
            if (!AddFolder(e.path().c_str(), child.c_str(), error, skipped)) return false;
        } else if (fs::is_regular_file(st)) {
            std::vector<uint8_t> bytes;
            if (!ReadExactFile(e.path().c_str(), bytes)) return fail("cannot read " + e.path().string());
            if (!AddFile(child.c_str(), bytes.data(), bytes.size(), modified(e.path())))
                return fail("cannot store " + e.path().string());
        } else if (skipped) {
            skipped->push_back(e.path().string());
        }
    }
    return true;
}

const std::vector<uint8_t>& TRarWriter::Finish() {
    if (!Finished) {
        std::vector<uint8_t> end;
        end.push_back(0x7B);
        Put16(end, kSkipIfUnknown);
        // CRC 2, type 1, flags 2 and size 2: the block is a bare header of 7 bytes.
        Put16(end, 7);
        PutHeader(Bytes, end);
        Finished = true;
    }
    return Bytes;
}
