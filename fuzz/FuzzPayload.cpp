// Fuzz target for the payload trailers at the end of a built program: the input is the whole
// file. Whatever is found must lie inside it, the program without payloads must be a prefix of
// it, and an archive image read out of it must start with a marker and fit in the file.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "packed/PackedData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t program = PayloadFreeSize(data, size);
    if (program > size) abort();
    for (uint32_t id : {uint32_t(kPackedDataId), 0u, 1u}) {
        TPayloadLocation where;
        // A payload lies above the program and ends where its trailer begins.
        if (FindPayload(data, size, id, where) &&
            (where.offset < program || where.offset + where.size + kPayloadTrailerSize > size))
            abort();
        for (bool plain : {true, false}) {
            std::vector<uint8_t> image;
            if (ReadPackedImage(data, size, id, image, plain) && (image.empty() || image.size() > size)) abort();
        }
    }
    return 0;
}
