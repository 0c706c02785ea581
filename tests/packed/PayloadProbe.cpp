// A program that prints one member of its own packed data (LoadPackedData(455)) to standard
// output: the tests append an archive to it with tavik-pack and run it. Exit status 3 when the
// member cannot be read.
#include <cstdio>
#include <vector>

#include "packed/PackedData.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s MEMBER\n", argv[0]);
        return 2;
    }
    PackedArchive archive = LoadPackedData(kPackedDataId);
    std::vector<uint8_t> bytes;
    if (!ExtractPackedFile(bytes, argv[1], archive, "")) return 3;
    fwrite(bytes.data(), 1, bytes.size(), stdout);
    return 0;
}
