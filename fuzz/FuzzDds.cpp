// Fuzz target for the DDS reader: the input is read with DXT blocks kept and decoded; whatever
// reads must write back and read again to the same image, and survive decoding and shrinking.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "image/Dds.h"
#include "image/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (bool keep : {true, false}) {
        TImage image;
        if (!ReadDds(data, size, "fuzz.dds", image, keep)) continue;
        if (!image.IsValid()) abort();
        std::vector<uint8_t> file;
        if (!WriteDds(image, file)) abort();
        TImage back;
        if (!ReadDds(file.data(), file.size(), "fuzz.dds", back, true) || back.Data != image.Data ||
            back.Kind != image.Kind || back.Format != image.Format || back.Levels != image.Levels)
            abort();
        if (!DecompressImage(back) || !ShrinkImage(back, 3) || !back.IsValid()) abort();
    }
    return 0;
}
