#pragma once
// Packs members with the RAR 2.0 algorithm (method 0x33, 1 MiB window), so that a saver carries
// its Data tree in a fraction of the stored size and every RAR 2.0 reader extracts it.
//
// The LZ stage finds matches with hash chains and one step of lazy evaluation, and uses the
// format's cheap forms where they fit: the four recent distances, the last match repeated, and
// two-byte matches close by. Tokens are coded in blocks, each with Huffman tables built from its
// own symbol counts (no code longer than 15 bits); the table-switch symbol ends a block. Every
// main table keeps a code for that symbol, so a solid member that follows can always switch.
//
// Audio (multimedia) blocks are not written: WAV data is packed with LZ like every other file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TRar20Packer {
public:
    TRar20Packer();
    ~TRar20Packer();
    TRar20Packer(const TRar20Packer&) = delete;
    TRar20Packer& operator=(const TRar20Packer&) = delete;

    // Packs one member. With solid the member continues the window, recent distances and tables
    // the previous Pack call left (its header must carry the solid flag 0x0010); without it the
    // member starts afresh, as the unpacker does for a member without that flag. An empty member
    // gives no bytes and leaves the state alone: store it instead.
    std::vector<uint8_t> Pack(const uint8_t* data, size_t size, bool solid);

    // Effort of the match search: how many earlier positions of the same hash are tried.
    void SetChainLimit(int limit) { ChainLimit = limit < 1 ? 1 : limit; }

private:
    struct TImpl;
    std::unique_ptr<TImpl> I;
    int ChainLimit = 64;
};
