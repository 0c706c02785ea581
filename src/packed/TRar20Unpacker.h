#pragma once
// The RAR 2.0 unpacker: LZ77 over a 1 MiB window with Huffman-coded literals, lengths and
// distances, plus the multimedia mode that predicts every byte of up to four interleaved audio
// channels from that channel's own history and codes only the error.
//
// One object serves one walk through an archive. Between members it keeps everything a solid
// member continues from: window, recent distances, code tables, audio predictors. Input is
// read through a small buffer, so memory stays at the window plus a few tables whatever the
// member sizes say, and every symbol takes at least one bit of input, so the work done is
// bounded by the packed size.
#include <cstddef>
#include <cstdint>
#include <memory>

class TRar20Unpacker {
public:
    static constexpr uint32_t kWindowSize = 0x100000;

    TRar20Unpacker();
    ~TRar20Unpacker();
    TRar20Unpacker(const TRar20Unpacker&) = delete;
    TRar20Unpacker& operator=(const TRar20Unpacker&) = delete;

    // False when the window could not be allocated.
    bool Ok() const { return Window != nullptr; }

    // Unpacks one member of unpSize bytes from packedSize bytes. With solid set the member
    // continues the state the previous member left; otherwise it starts from a cleared state.
    // At most unpSize bytes reach out; with out null the member is only run through so that
    // a later solid member finds the right state. Returns false when the packed data ends
    // before the member does, a code table is malformed, or an earlier solid member failed.
    // produced counts the bytes written to out.
    bool Unpack(const uint8_t* packed, size_t packedSize, uint64_t unpSize, bool solid, uint8_t* out,
                uint64_t& produced);
    // Forgets every member before: the next one starts from a cleared state even when it is
    // marked solid, as it would in a new unpacker. The window stays allocated.
    void Restart();

private:
    struct THuffTable;
    struct TAudioChannel;
    struct TState;

    void Reset();
    bool Fill();
    bool Overrun() const;
    uint32_t Peek16() const;
    void AddBits(uint32_t n);
    uint32_t Decode(const THuffTable& table);
    bool ReadTables();
    void CopyString(uint32_t length, uint32_t distance);
    uint8_t DecodeAudio(int delta);
    void Flush();

    uint8_t* Window = nullptr;
    bool Fresh = true;  // the state must be cleared before the next member
    std::unique_ptr<TState> S;
};
