#include "packed/PackedArchive.h"

#include <cstring>
#include <memory>
#include <new>

#include "packed/PackedCrc.h"
#include "packed/TRar20Unpacker.h"
#include "platform/BinaryReader.h"

namespace {

constexpr uint8_t kMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr uint8_t kMarkerAlt[7] = {0x55, 0x6E, 0x69, 0x71, 0x75, 0x45, 0x21};

constexpr uint8_t kMainHead = 0x73;
constexpr uint8_t kFileHead = 0x74;
constexpr uint8_t kSubHead = 0x77;
constexpr uint8_t kEndHead = 0x7B;

constexpr uint16_t kMainSolid = 0x0008;
constexpr uint16_t kFileSolid = 0x0010;
constexpr uint16_t kFileEncrypted = 0x0004;
constexpr uint16_t kFileComment = 0x0008;  // a comment block sits after the name
constexpr uint16_t kFileLarge = 0x0100;  // 64-bit sizes: 8 more bytes before the name
constexpr uint16_t kLongBlock = 0x8000;

constexpr uint8_t kMethodStored = 0x30;
constexpr uint8_t kHostUnix = 3;

// No symbol yields more than 260 bytes and every symbol takes at least one bit, which bounds
// what a member can honestly claim to unpack to.
constexpr uint64_t kMaxBytesPerPackedByte = 8 * 260;

struct TFileHeader {
    PackedFileEntry Entry;
    const uint8_t* Data = nullptr;  // packed bytes, Entry.pack_size of them
    bool Oversized = false;         // 64-bit sizes beyond what we take
};

enum class TStep { Next, Stop, Fail };

// The caller's unpacker when it lends one (its window is then not allocated again), else one
// made on the first packed member and dropped with the call.
class TUnpackerSlot {
public:
    explicit TUnpackerSlot(TRar20Unpacker* lent) : Lent(lent) {
        if (Lent) Lent->Restart();
    }
    TRar20Unpacker* Get() {
        if (Lent) return Lent->Ok() ? Lent : nullptr;
        if (!Own) {
            Own.reset(new (std::nothrow) TRar20Unpacker());
            if (Own && !Own->Ok()) Own.reset();
        }
        return Own.get();
    }

private:
    TRar20Unpacker* Lent;
    std::unique_ptr<TRar20Unpacker> Own;
};

// Walks the blocks of the image and hands every file header to visit. Returns false when the
// image is not an archive or a block reaches outside it; a walk that visit stops is a success.
template <class Visit>
bool WalkArchive(PackedArchive& a, uint16_t& mainFlags, Visit&& visit) {
    a.offset = 0;
    mainFlags = 0;
    if (!a.data || a.size < sizeof kMarker) return false;
    if (memcmp(a.data, kMarker, sizeof kMarker) != 0 && memcmp(a.data, kMarkerAlt, sizeof kMarkerAlt) != 0)
        return false;

    TBinaryReader r(a.data, a.size);
    r.Seek(sizeof kMarker);
    r.U16();
    uint8_t type = r.U8();
    mainFlags = r.U16();
    uint16_t headSize = r.U16();
    if (!r.Ok() || type != kMainHead || headSize < 13 || headSize > a.size - sizeof kMarker) return false;

    uint64_t pos = sizeof kMarker + headSize;
    a.offset = static_cast<uint32_t>(pos);
    while (pos < a.size) {
        if (a.size - pos < 7) return false;
        r.Seek(pos);
        uint16_t headCrc = r.U16();
        type = r.U8();
        uint16_t flags = r.U16();
        headSize = r.U16();
        if (headSize < 7) break;
        if (headSize > a.size - pos) return false;

        uint64_t dataSize = 0;
        TFileHeader h;
        if (type == kFileHead) {
            if (headSize < 32) return false;
            PackedFileEntry& e = h.Entry;
            e.head_flags = flags;
            e.pack_size = r.U32();
            e.unp_size = r.U32();
            e.host_os = r.U8();
            e.file_crc = r.U32();
            e.file_time = r.U32();
            e.unp_ver = r.U8();
            e.method = r.U8();
            e.name_size = r.U16();
            e.attr = r.U32();
            dataSize = e.pack_size;
            uint64_t nameAt = pos + 32;
            if (flags & kFileLarge) {
                uint64_t highPack = r.U32();
                uint64_t highUnp = r.U32();
                nameAt += 8;
                dataSize += highPack << 32;
                h.Oversized = highPack != 0 || highUnp != 0;
            }
            if (!r.Ok() || nameAt + e.name_size > pos + headSize) return false;
            e.name.assign(reinterpret_cast<const char*>(a.data + nameAt), e.name_size);
            // A header with a comment is checked up to the end of its name: the comment block
            // carries a check of its own.
            const uint64_t checked = (flags & kFileComment) ? nameAt + e.name_size - pos : headSize;
            e.head_crc_ok = (PackedCrc32(a.data + pos + 2, static_cast<size_t>(checked - 2)) & 0xFFFF) == headCrc;
            // The data follows the whole header: a file comment, salt or extended time may sit
            // between the name and the data.
            h.Data = a.data + pos + headSize;
        } else if (flags & kLongBlock) {
            if (headSize < 11) return false;
            dataSize = r.U32();
        }
        uint64_t next = pos + headSize + dataSize;
        if (!r.Ok() || next > a.size) return false;

        if (type == kFileHead) {
            TStep step = visit(h);
            if (step == TStep::Fail) return false;
            if (step == TStep::Stop) {
                a.offset = static_cast<uint32_t>(next);
                return true;
            }
        } else if (type == kSubHead || type == kEndHead) {
            break;
        }
        pos = next;
        a.offset = static_cast<uint32_t>(pos);
    }
    return true;
}

// Runs one member through the unpacker. With out it receives the member's bytes, which are
// checked against the header's size and CRC; without it the member is only unpacked to keep
// the solid state right.
bool UnpackMember(const TFileHeader& h, TUnpackerSlot& slot, std::vector<uint8_t>* out) {
    const PackedFileEntry& e = h.Entry;
    if (e.unp_ver < 13 || e.unp_ver > 20) return false;
    if ((e.head_flags & kFileEncrypted) || h.Oversized) return false;
    bool stored = e.method == kMethodStored;
    // Never allocate, or run for, more than the packed bytes can honestly yield.
    uint64_t limit = stored ? e.pack_size : uint64_t(e.pack_size) * kMaxBytesPerPackedByte;
    if (e.unp_size > limit || e.unp_size > kMaxPackedMemberSize) return false;
    try {
        if (out && stored) out->assign(h.Data, h.Data + e.unp_size);
        if (out && !stored) out->resize(e.unp_size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    uint64_t produced = 0;
    if (stored) {
        produced = e.unp_size;
    } else {
        TRar20Unpacker* unpacker = slot.Get();
        if (!unpacker) return false;
        if (!unpacker->Unpack(h.Data, e.pack_size, e.unp_size, (e.head_flags & kFileSolid) != 0,
                              out ? out->data() : nullptr, produced))
            return false;
    }
    if (out && (produced != e.unp_size || PackedCrc32(out->data(), out->size()) != e.file_crc)) return false;
    return true;
}

template <class Match>
bool ExtractWhere(std::vector<uint8_t>& out, PackedArchive& a, TRar20Unpacker* lent, Match&& match) {
    out.clear();
    TUnpackerSlot unpacker(lent);
    bool found = false;
    size_t index = 0;
    uint16_t mainFlags = 0;
    // In a solid archive every member before the wanted one is unpacked too, since the wanted
    // one continues their window and tables.
    bool walked = WalkArchive(a, mainFlags, [&](const TFileHeader& h) {
        bool target = match(index++, h.Entry);
        if (!target && !(mainFlags & kMainSolid)) return TStep::Next;
        if (h.Entry.IsDirectory()) return target ? TStep::Fail : TStep::Next;
        if (!UnpackMember(h, unpacker, target ? &out : nullptr)) return TStep::Fail;
        if (!target) return TStep::Next;
        found = true;
        return TStep::Stop;
    });
    if (!walked || !found) {
        std::vector<uint8_t>().swap(out);
        return false;
    }
    return true;
}

char MatchKey(char c) {
    if (c == '\\' || c == '/') return '_';
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    return c;
}

}  // namespace

bool PackedFileEntry::IsDirectory() const {
    if ((head_flags & 0x00E0) == 0x00E0) return true;
    // Unix hosts keep a mode in ATTR, where 0x10 is a permission bit.
    if (host_os == kHostUnix) return (attr & 0xF000) == 0x4000;
    return (attr & 0x10) != 0;
}

PackedArchive MakePackedArchive(const void* data, size_t size) {
    PackedArchive a;
    if (data && size > 0 && size <= kMaxPackedImageSize) {
        a.data = static_cast<const uint8_t*>(data);
        a.size = static_cast<uint32_t>(size);
    }
    return a;
}

bool PackedNameMatches(const char* lookup, const char* stored, size_t storedLength) {
    if (!lookup || !stored) return false;
    size_t n = strnlen(lookup, kMaxPackedNameLength + 1);
    if (n > kMaxPackedNameLength || n != storedLength) return false;
    for (size_t i = 0; i < n; ++i)
        if (MatchKey(lookup[i]) != MatchKey(stored[i])) return false;
    return true;
}

bool ExtractPackedFile(std::vector<uint8_t>& out, const char* name, PackedArchive& archive, const char* password,
                       TRar20Unpacker* unpacker) {
    (void)password;
    return ExtractWhere(out, archive, unpacker, [name](size_t, const PackedFileEntry& e) {
        return !e.IsDirectory() && PackedNameMatches(name, e.name.data(), e.name.size());
    });
}

bool ExtractPackedMember(std::vector<uint8_t>& out, size_t index, PackedArchive& archive, TRar20Unpacker* unpacker) {
    return ExtractWhere(out, archive, unpacker, [index](size_t i, const PackedFileEntry&) { return i == index; });
}

bool VisitPackedMembers(PackedArchive& archive, const TPackedVisitor& visit, TRar20Unpacker* lent) {
    TUnpackerSlot unpacker(lent);
    size_t index = 0;
    uint16_t mainFlags = 0;
    std::vector<uint8_t> data;
    bool chainBroken = false;  // a packed member failed; solid ones after it cannot be right
    return WalkArchive(archive, mainFlags, [&](const TFileHeader& h) {
        const PackedFileEntry& e = h.Entry;
        data.clear();
        bool packed = !e.IsDirectory() && e.method != kMethodStored;
        bool ok = e.IsDirectory();
        if (!ok && !(packed && chainBroken && (e.head_flags & kFileSolid))) ok = UnpackMember(h, unpacker, &data);
        if (packed) chainBroken = !ok;
        if (!ok) std::vector<uint8_t>().swap(data);
        visit(index++, h.Entry, data, ok);
        return TStep::Next;
    });
}

int ListPackedFiles(PackedArchive& archive, std::vector<PackedFileEntry>& out) {
    out.clear();
    uint16_t mainFlags = 0;
    bool ok = WalkArchive(archive, mainFlags, [&](const TFileHeader& h) {
        out.push_back(h.Entry);
        return TStep::Next;
    });
    if (!ok) {
        out.clear();
        return 0;
    }
    return static_cast<int>(out.size());
}

bool SafePackedMemberPath(const std::string& stored, std::string& relative) {
    relative.clear();
    // A Unicode name follows the plain one behind a NUL; the plain one is what we use.
    std::string name = stored.substr(0, stored.find('\0'));
    if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return false;
        for (unsigned char c : part)
            if (c < 0x20 || c == 0x7F) return false;
        if (!relative.empty()) relative += '/';
        relative += part;
    }
    return !relative.empty();
}
