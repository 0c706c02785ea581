// Fuzz target for the picture reader: every format LoadImageFromMemory tells by content (DDS
// through our reader, JPG, PNG, BMP and TGA through stb). Whatever loads must be a valid image
// whose pixels fill it, and must write back as PNG.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "image/ImageFile.h"
#include "platform/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Log().Enabled = 0;
    TImage image;
    if (!LoadImageFromMemory(data, size, "fuzz.img", image)) {
        if (!image.Data.empty()) abort();
        return 0;
    }
    if (!image.IsValid()) abort();
    // Writing back costs as much as reading; small pictures are enough to check it.
    if (image.Data.size() <= (1u << 16)) {
        std::vector<uint8_t> png;
        if (!EncodeImage(image, ImageFileType::Png, png)) abort();
    }
    return 0;
}
