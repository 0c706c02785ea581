/*
 * Finds archives appended to a program file and keeps their images in memory. A trailer behind
 * each payload gives its offset, size and id, so a search starts at the end of the file and steps
 * backwards; the same walk serves memory and open files through a readAt callback. LoadPackedData
 * reads an image on the first request and remembers the outcome, while the two setters change what
 * later calls return. AppendPackedPayload writes the layout that the walk reads.
 */
#include "packed/PackedData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <new>

#include "platform/Log.h"
#include "platform/Paths.h"

namespace {

constexpr char kPayloadMagic[8] = {'T', 'A', 'V', 'I', 'K', 'P', 'K', '1'};
// More payloads than this behind one program are not ours.
constexpr int kMaxPayloads = 16;

// Little-endian read, highest byte first: the bytes 34 12 with a count of 2 give 0x1234. It works
// at any alignment and on any host byte order.
uint64_t Le(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Walks back over the trailers at the end of a file of fileSize bytes, read through readAt.
// Stops at the first payload with the wanted id (found) or at the first thing that is not a
// well-formed trailer; programSize is where the payloads begin.
template <class ReadAt>
bool WalkPayloads(uint64_t fileSize, ReadAt&& readAt, uint32_t id, TPayloadLocation* found, uint64_t* programSize) {
    uint64_t end = fileSize;
    for (int i = 0; i < kMaxPayloads && end >= kPayloadTrailerSize; ++i) {
        uint8_t t[kPayloadTrailerSize];
        if (!readAt(end - kPayloadTrailerSize, t, sizeof t)) break;
        if (memcmp(t + 16, kPayloadMagic, sizeof kPayloadMagic) != 0) break;
        uint64_t offset = Le(t, 8);
        uint64_t size = Le(t + 8, 4);
        uint32_t payloadId = static_cast<uint32_t>(Le(t + 12, 4));
        uint64_t trailerAt = end - kPayloadTrailerSize;
        // The payload must end exactly where its trailer begins. With a 1000-byte program and a
        // 500-byte payload, the trailer sits at 1500 and 1500 - 1000 matches the size. The offset
        // is compared first because the unsigned subtraction would otherwise wrap.
        if (offset > trailerAt || trailerAt - offset != size) break;
        // The last payload is met first, so when an id occurs twice the one nearest the end of the
        // file is used. A null found matches nothing and lets the walk run on.
        if (found && payloadId == id) {
            found->offset = offset;
            found->size = static_cast<uint32_t>(size);
            return true;
        }
        // The payload and its trailer are now treated as cut off, and the next trailer is expected
        // to end where this payload began.
        end = offset;
    }
    if (programSize) *programSize = end;
    return false;
}

// pread may deliver less than asked, so the loop continues from where it stopped. Reaching the end
// of the file fails just as an error does, so true means that out is completely filled.
bool PreadAll(int fd, uint64_t offset, void* out, size_t count) {
    uint8_t* p = static_cast<uint8_t*>(out);
    while (count > 0) {
        ssize_t n = pread(fd, p, count, static_cast<off_t>(offset));
        if (n <= 0) return false;
        p += n;
        offset += static_cast<uint64_t>(n);
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool StartsWithMarker(const uint8_t* p, size_t size) {
    static const uint8_t marker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
    static const uint8_t alt[7] = {0x55, 0x6E, 0x69, 0x71, 0x75, 0x45, 0x21};
    return size >= 7 && (memcmp(p, marker, 7) == 0 || memcmp(p, alt, 7) == 0);
}

// The payload with the given id of a file of fileSize bytes read through readAt, or the whole
// file when it is a plain archive and plainAllowed is set.
template <class ReadAt>
bool ReadImageThrough(uint64_t fileSize, ReadAt&& readAt, uint32_t id, std::vector<uint8_t>& image, bool plainAllowed) {
    TPayloadLocation where;
    uint64_t from = 0, count = 0;
    if (WalkPayloads(fileSize, readAt, id, &where, nullptr)) {
        from = where.offset;
        count = where.size;
    } else if (plainAllowed) {
        count = fileSize;
    }
    // count is still 0 when no payload was found and a plain file is not accepted. The upper limit
    // is tested before the resize, so a huge size never reaches the allocation.
    if (count == 0 || count > kMaxPackedImageSize) return false;
    try {
        image.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return readAt(from, image.data(), image.size()) && StartsWithMarker(image.data(), image.size());
}

std::string ExecutablePath() {
    char buf[PATH_MAX];
    // readlink does not terminate its result, so one byte of the buffer is held back for the NUL.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    buf[n] = '\0';
    return buf;
}

// Process-wide image store. Images are never freed or moved once handed out, as a locked
// resource of a module would not be.
struct TPackedStore {
    // Guards the three containers below; the functions that use the store hold it for their whole
    // run.
    std::mutex Mutex;
    // A deque keeps its elements in place when one is added at the back, so the pointers in Loaded
    // stay valid.
    std::deque<std::vector<uint8_t>> Images;
    // An entry may point to an empty image, which records that loading failed.
    std::map<int, const std::vector<uint8_t>*> Loaded;
    std::map<int, std::string> Paths;
};

TPackedStore& Store() {
    static TPackedStore store;
    return store;
}

}  // namespace

bool FindPayload(const uint8_t* file, size_t size, uint32_t id, TPayloadLocation& where) {
    auto readAt = [&](uint64_t off, void* out, size_t n) {
        // off is compared first so that size - off cannot wrap below zero.
        if (off > size || size - off < n) return false;
        memcpy(out, file + off, n);
        return true;
    };
    return WalkPayloads(size, readAt, id, &where, nullptr);
}

// Passing a null found makes the id irrelevant: the walk steps over up to kMaxPayloads payloads
// and reports where the earliest one starts. Without a trailer the result is the full size.
size_t PayloadFreeSize(const uint8_t* file, size_t size) {
    auto readAt = [&](uint64_t off, void* out, size_t n) {
        if (off > size || size - off < n) return false;
        memcpy(out, file + off, n);
        return true;
    };
    uint64_t programSize = size;
    WalkPayloads(size, readAt, 0, nullptr, &programSize);
    return static_cast<size_t>(programSize);
}

// The inverse of what WalkPayloads decodes: offset in bytes 0 to 7, size in 8 to 11, id in 12 to
// 15, then the magic, with numbers stored low byte first.
std::vector<uint8_t> MakePayloadTrailer(uint64_t offset, uint32_t size, uint32_t id) {
    std::vector<uint8_t> t(kPayloadTrailerSize);
    for (int i = 0; i < 8; ++i) t[i] = static_cast<uint8_t>(offset >> (8 * i));
    for (int i = 0; i < 4; ++i) t[8 + i] = static_cast<uint8_t>(size >> (8 * i));
    for (int i = 0; i < 4; ++i) t[12 + i] = static_cast<uint8_t>(id >> (8 * i));
    memcpy(t.data() + 16, kPayloadMagic, sizeof kPayloadMagic);
    return t;
}

bool ReadPackedImage(const uint8_t* file, size_t size, uint32_t id, std::vector<uint8_t>& image, bool plainAllowed) {
    image.clear();
    auto readAt = [&](uint64_t off, void* out, size_t n) {
        if (off > size || size - off < n) return false;
        memcpy(out, file + off, n);
        return true;
    };
    bool ok = file && ReadImageThrough(size, readAt, id, image, plainAllowed);
    // Swapping with an empty vector also releases the memory, which clear would keep.
    if (!ok) std::vector<uint8_t>().swap(image);
    return ok;
}

bool ReadPackedImageFile(const char* path, uint32_t id, std::vector<uint8_t>& image, bool plainAllowed) {
    image.clear();
    if (!path || !*path) return false;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = false;
    struct stat st;
    // Only a regular file has an st_size that tells where the trailer ends; a directory can be
    // opened for reading too, and is turned away here.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        auto readAt = [fd](uint64_t off, void* out, size_t n) { return PreadAll(fd, off, out, n); };
        ok = ReadImageThrough(static_cast<uint64_t>(st.st_size), readAt, id, image, plainAllowed);
    }
    close(fd);
    if (!ok) std::vector<uint8_t>().swap(image);
    return ok;
}

std::string PackedDataFallbackPath() {
    std::string exe = ExecutablePath();
    return exe.empty() ? std::string() : exe + ".data";
}

// A path set for the id replaces the default search altogether. The lock is held during the file
// read, so threads asking for the same id at once cause a single load.
PackedArchive LoadPackedData(int id) {
    TPackedStore& s = Store();
    std::lock_guard<std::mutex> lock(s.Mutex);
    auto it = s.Loaded.find(id);
    if (it == s.Loaded.end()) {
        std::vector<uint8_t> image;
        auto named = s.Paths.find(id);
        if (named != s.Paths.end()) {
            if (!ReadPackedImageFile(named->second.c_str(), static_cast<uint32_t>(id), image))
                Log().Write("Packed data %d: cannot read %s", id, named->second.c_str());
        } else if (!ReadPackedImageFile("/proc/self/exe", static_cast<uint32_t>(id), image, false) &&
                   id == kPackedDataId) {
            std::string fallback = PackedDataFallbackPath();
            if (!ReadPackedImageFile(fallback.c_str(), static_cast<uint32_t>(id), image))
                Log().Write("Packed data %d: not appended to the program and no %s", id, fallback.c_str());
        }
        // A failed load is stored as well, as an empty image, so later calls return an empty
        // archive without touching the disk until a setter changes the id.
        s.Images.push_back(std::move(image));
        it = s.Loaded.emplace(id, &s.Images.back()).first;
    }
    return MakePackedArchive(it->second->data(), it->second->size());
}

void SetPackedDataFile(int id, const char* path) {
    TPackedStore& s = Store();
    std::lock_guard<std::mutex> lock(s.Mutex);
    // Only the link to the image is dropped. The bytes stay in Images, so archives handed out
    // earlier remain readable, and the next LoadPackedData reads afresh.
    s.Loaded.erase(id);
    if (path && *path)
        s.Paths[id] = path;
    else
        s.Paths.erase(id);
}

// Takes effect at once, because LoadPackedData finds the entry in Loaded and opens no file.
void SetPackedDataImage(int id, std::vector<uint8_t> image) {
    TPackedStore& s = Store();
    std::lock_guard<std::mutex> lock(s.Mutex);
    s.Paths.erase(id);
    s.Images.push_back(std::move(image));
    s.Loaded[id] = &s.Images.back();
}

bool AppendPackedPayload(const char* program, const std::vector<uint8_t>& archive, const char* output, uint32_t id,
                         std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (archive.empty() || archive.size() > kMaxPackedImageSize || !StartsWithMarker(archive.data(), archive.size()))
        return fail("the archive is empty, too large or not a RAR archive");
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(program, bytes)) return fail(std::string("cannot read ") + program);
    struct stat st;
    // Taken from the input before anything is written, so the output keeps its execute bits; 0755
    // stands in when stat fails.
    mode_t mode = (stat(program, &st) == 0) ? (st.st_mode & 07777) : 0755;

    // Payloads already at the end are cut off whatever their id, so appending again replaces them
    // instead of stacking up. The new offset is then the bare program's size, which is what the
    // walk's check expects.
    bytes.resize(PayloadFreeSize(bytes.data(), bytes.size()));
    uint64_t offset = bytes.size();
    bytes.insert(bytes.end(), archive.begin(), archive.end());
    std::vector<uint8_t> trailer = MakePayloadTrailer(offset, static_cast<uint32_t>(archive.size()), id);
    bytes.insert(bytes.end(), trailer.begin(), trailer.end());
    if (!WriteFileAtomic(output, bytes.data(), bytes.size())) return fail(std::string("cannot write ") + output);
    if (chmod(output, mode | S_IRUSR | S_IWUSR) != 0) return fail(std::string("cannot set the mode of ") + output);
    return true;
}
