#pragma once
// Packs members with the RAR 2.0 algorithm (method 0x33, 1 MiB window), so that a saver carries
// its Data tree in a fraction of the stored size and every RAR 2.0 reader extracts it.
//
// The LZ stage finds matches with hash chains and uses the format's cheap forms where they fit:
// the four recent distances, the last match repeated, and two-byte matches close by. A member
// packed on its own is parsed by price: a quick parse (one step of lazy evaluation) prices the
// symbols, then an optimal parse over 4 KiB stretches picks the cheapest tokens, twice, the
// second time with the prices of the first; data the quick parse hardly shrinks keeps it. A
// solid member uses the quick parse alone. Tokens are coded in blocks, each with Huffman tables built from its
// own symbol counts (no code longer than 15 bits); the table-switch symbol ends a block. Every
// main table keeps a code for that symbol, so a solid member that follows can always switch.
//
// Integer PCM WAV data may instead go in audio (multimedia) blocks: each byte channel predicts
// its next byte from the last ones and only the error is coded. PackMember tries both and keeps
// the smaller; a solid stream always uses LZ.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Where the samples of a WAV file start and how many byte channels they interleave (sample
// channels times bytes per sample): true only for integer PCM of 1 to 4 byte channels.
bool FindWaveSamples(const uint8_t* data, size_t size, size_t& start, uint32_t& channels);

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

    // Packs one member on its own (no solid flag), in audio blocks when the data are WAV samples
    // that pack smaller that way, else as Pack does.
    std::vector<uint8_t> PackMember(const uint8_t* data, size_t size);

    // Packs one member on its own with the bytes from audioStart on in audio blocks of 1 to 4
    // byte channels (bytes before go as LZ). Empty for an empty member or a bad channel count.
    std::vector<uint8_t> PackAudio(const uint8_t* data, size_t size, size_t audioStart, uint32_t channels);

    // Effort of the match search: how many earlier positions of the same hash are tried.
    void SetChainLimit(int limit) { ChainLimit = limit < 1 ? 1 : limit; }

    // Bytes of audio per table block: tables follow the sound, and cost little at this size.
    static constexpr size_t kAudioBlockBytes = 0x10000;

private:
    struct TImpl;
    std::unique_ptr<TImpl> I;
    int ChainLimit = 64;
};
