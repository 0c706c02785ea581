// Fuzz target for the packed-data reader: the input is read as an archive image (listing, one
// walk over every member, a lookup by name) and as the packed data of compressed members
// (two solid members split from the input), so the unpacker is reached without the fuzzer
// first having to discover archive headers. One unpacker serves every run, and the members
// asked for stay small, so a run costs what the input holds rather than a fresh 1 MiB window
// and an output buffer the size of the input's first bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "packed/PackedArchive.h"
#include "packed/TRar20Unpacker.h"

namespace {

constexpr uint32_t kMaxMember = 1u << 16;

TRar20Unpacker& Unpacker() {
    static TRar20Unpacker unpacker;
    return unpacker;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TRar20Unpacker& unpacker = Unpacker();
    PackedArchive archive = MakePackedArchive(data, size);
    std::vector<PackedFileEntry> list;
    ListPackedFiles(archive, list);
    VisitPackedMembers(
        archive, [](size_t, const PackedFileEntry&, const std::vector<uint8_t>&, bool) {}, &unpacker);
    if (!list.empty()) {
        std::vector<uint8_t> out;
        ExtractPackedFile(out, list.back().name.c_str(), archive, "", &unpacker);
    }

    if (size >= 4) {
        // Two bytes each give the sizes the two members claim; the rest is split between them.
        uint32_t first = uint32_t(data[0]) << 8 | data[1];
        uint32_t second = uint32_t(data[2]) << 8 | data[3];
        const uint8_t* packed = data + 4;
        size_t packedSize = size - 4;
        size_t split = packedSize / 2;
        static std::vector<uint8_t> out(kMaxMember);
        uint64_t produced = 0;
        if (unpacker.Unpack(packed, split, first, false, out.data(), produced))
            unpacker.Unpack(packed + split, packedSize - split, second, true, out.data(), produced);
    }
    return 0;
}
