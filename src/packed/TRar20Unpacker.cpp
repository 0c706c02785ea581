#include "packed/TRar20Unpacker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "packed/Rar20Audio.h"

namespace {

constexpr uint32_t kWindowMask = TRar20Unpacker::kWindowSize - 1;

// Alphabet sizes: literals and lengths, distances, lengths for a repeated distance, the
// code-length alphabet, and one audio channel.
constexpr uint32_t kLiteralCodes = 298;
constexpr uint32_t kDistanceCodes = 48;
constexpr uint32_t kRepeatCodes = 28;
constexpr uint32_t kLengthCodes = 19;
constexpr uint32_t kAudioCodes = 257;
constexpr uint32_t kLzTableSize = kLiteralCodes + kDistanceCodes + kRepeatCodes;
constexpr uint32_t kMaxTableSize = kAudioCodes * 4;

constexpr uint32_t kEscapeLz = 269;     // new tables follow
constexpr uint32_t kEscapeAudio = 256;  // the same in the audio alphabet

constexpr uint8_t kLengthBase[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10,  12,  14,  16,  20,
                                     24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
constexpr uint8_t kLengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
constexpr uint32_t kDistBase[48] = {
    0,      1,      2,      3,      4,      6,      8,      12,     16,     24,     32,     48,
    64,     96,     128,    192,    256,    384,    512,    768,    1024,   1536,   2048,   3072,
    4096,   6144,   8192,   12288,  16384,  24576,  32768,  49152,  65536,  98304,  131072, 196608,
    262144, 327680, 393216, 458752, 524288, 589824, 655360, 720896, 786432, 851968, 917504, 983040};
constexpr uint8_t kDistBits[48] = {0, 0, 0, 0, 1, 1,  2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                   7, 7, 8, 8, 9, 9,  10, 10, 11, 11, 12, 12, 13, 13, 14, 14,
                                   15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
constexpr uint8_t kShortDistBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
constexpr uint8_t kShortDistBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

// Input buffer: refilled whenever fewer than kLookahead unread bytes remain, padded with zeros
// so that peeking past the end of the data is harmless (running past it is caught).
constexpr uint32_t kInputSize = 0x8000;
constexpr uint32_t kLookahead = 32;
constexpr uint32_t kInputPad = 64;

}  // namespace

// A canonical Huffman code: codes are handed out shortest first, in symbol order within one
// length, so the lengths alone define the code. DecodeLen[n] is the first 16-bit left-aligned
// bit pattern that needs more than n bits; the quick table resolves short codes in one step.
struct TRar20Unpacker::THuffTable {
    static constexpr int kMaxQuickBits = 10;
    uint32_t MaxNum = 0;
    uint32_t QuickBits = 7;
    uint32_t DecodeLen[16] = {};
    uint32_t DecodePos[16] = {};
    uint16_t DecodeNum[kLiteralCodes] = {};
    uint8_t QuickLen[1 << kMaxQuickBits] = {};  // 0: longer than QuickBits, take the slow path
    uint16_t QuickNum[1 << kMaxQuickBits] = {};

    void Clear(uint32_t quickBits) {
        *this = THuffTable();
        QuickBits = quickBits;
    }

    // Builds the code from count lengths of 0..15 bits (0: symbol unused). Codes left over in
    // an incomplete table decode to a fixed symbol rather than failing; that is how archives
    // in the wild are read, and the caller's bounds still hold.
    void Build(const uint8_t* lengths, uint32_t count, uint32_t quickBits) {
        MaxNum = count;
        QuickBits = quickBits;
        uint32_t lengthCount[16] = {};
        for (uint32_t i = 0; i < count; ++i) lengthCount[lengths[i] & 15]++;
        lengthCount[0] = 0;
        DecodeLen[0] = 0;
        DecodePos[0] = 0;
        uint32_t upper = 0;
        for (uint32_t n = 1; n < 16; ++n) {
            upper += lengthCount[n];
            DecodeLen[n] = upper << (16 - n);
            upper *= 2;
            DecodePos[n] = DecodePos[n - 1] + lengthCount[n - 1];
        }
        uint32_t next[16];
        memcpy(next, DecodePos, sizeof next);
        memset(DecodeNum, 0, sizeof DecodeNum);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t n = lengths[i] & 15;
            if (n) DecodeNum[next[n]++] = static_cast<uint16_t>(i);
        }
        uint32_t n = 1;
        for (uint32_t code = 0; code < (1u << QuickBits); ++code) {
            uint32_t bitField = code << (16 - QuickBits);
            while (n <= QuickBits && bitField >= DecodeLen[n]) ++n;
            if (n > QuickBits) {
                QuickLen[code] = 0;
                continue;
            }
            QuickLen[code] = static_cast<uint8_t>(n);
            QuickNum[code] = DecodeNum[Slot(bitField, n)];
        }
    }

    uint32_t Slot(uint32_t bitField, uint32_t bits) const {
        uint32_t pos = DecodePos[bits] + ((bitField - DecodeLen[bits - 1]) >> (16 - bits));
        return pos < MaxNum ? pos : 0;
    }
};

struct TRar20Unpacker::TAudioChannel : TRar20AudioChannel {};

struct TRar20Unpacker::TState {
    // Input.
    uint8_t In[kInputSize + kInputPad] = {};
    const uint8_t* Src = nullptr;
    size_t SrcLeft = 0;
    uint32_t InAddr = 0, InBit = 0, ReadTop = 0, ReadBorder = 0;

    // Output.
    uint8_t* Out = nullptr;
    uint64_t OutSize = 0;
    uint64_t Produced = 0;
    uint32_t UnpPtr = 0, WrPtr = 0;
    int64_t DestLeft = 0;

    // LZ state.
    uint32_t OldDist[4] = {};
    uint32_t OldDistPtr = 0;
    uint32_t LastDist = 0, LastLength = 0;
    THuffTable LD, DD, RD, BD;
    uint8_t OldTable[kMaxTableSize] = {};
    bool TablesRead = false;
    bool Broken = false;

    // Audio state.
    bool AudioBlock = false;
    uint32_t Channels = 1, CurChannel = 0;
    int ChannelDelta = 0;
    TAudioChannel Audio[4];
    THuffTable MD[4];
};

TRar20Unpacker::TRar20Unpacker() {
    Window = new (std::nothrow) uint8_t[kWindowSize];
    S.reset(new (std::nothrow) TState());
    if (!S) {
        delete[] Window;
        Window = nullptr;
    }
    // The window is cleared by the first Unpack, so a window that is never used is never
    // written either.
    Fresh = true;
}

TRar20Unpacker::~TRar20Unpacker() { delete[] Window; }

void TRar20Unpacker::Restart() { Fresh = true; }

void TRar20Unpacker::Reset() {
    Fresh = false;
    memset(Window, 0, kWindowSize);
    TState& s = *S;
    s.UnpPtr = s.WrPtr = 0;
    memset(s.OldDist, 0, sizeof s.OldDist);
    s.OldDistPtr = 0;
    s.LastDist = s.LastLength = 0;
    s.LD.Clear(10);
    s.DD.Clear(7);
    s.RD.Clear(7);
    s.BD.Clear(7);
    memset(s.OldTable, 0, sizeof s.OldTable);
    s.TablesRead = false;
    s.Broken = false;
    s.AudioBlock = false;
    s.Channels = 1;
    s.CurChannel = 0;
    s.ChannelDelta = 0;
    for (TAudioChannel& a : s.Audio) a = TAudioChannel();
    for (THuffTable& t : s.MD) t.Clear(9);
}

// Moves the unread bytes to the front and tops the buffer up from the member's data. Past the
// end of the data it only reports whether more was consumed than the data holds.
bool TRar20Unpacker::Fill() {
    TState& s = *S;
    if (s.SrcLeft == 0) return !Overrun();
    if (s.InAddr > s.ReadTop) return false;
    uint32_t keep = s.ReadTop - s.InAddr;
    memmove(s.In, s.In + s.InAddr, keep);
    s.ReadTop = keep;
    s.InAddr = 0;
    size_t n = std::min<size_t>(kInputSize - s.ReadTop, s.SrcLeft);
    memcpy(s.In + s.ReadTop, s.Src, n);
    s.Src += n;
    s.SrcLeft -= n;
    s.ReadTop += static_cast<uint32_t>(n);
    memset(s.In + s.ReadTop, 0, kInputPad);
    s.ReadBorder = s.SrcLeft ? s.ReadTop - kLookahead : s.ReadTop;
    return true;
}

bool TRar20Unpacker::Overrun() const {
    const TState& s = *S;
    return s.SrcLeft == 0 && (uint64_t(s.InAddr) * 8 + s.InBit > uint64_t(s.ReadTop) * 8);
}

inline uint32_t TRar20Unpacker::Peek16() const {
    const TState& s = *S;
    const uint8_t* p = s.In + s.InAddr;
    uint32_t v = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    return (v << s.InBit) >> 16;
}

inline void TRar20Unpacker::AddBits(uint32_t n) {
    TState& s = *S;
    s.InBit += n;
    s.InAddr += s.InBit >> 3;
    s.InBit &= 7;
}

inline uint32_t TRar20Unpacker::Decode(const THuffTable& t) {
    uint32_t bitField = Peek16();
    uint32_t code = bitField >> (16 - t.QuickBits);
    if (uint32_t len = t.QuickLen[code]) {
        AddBits(len);
        return t.QuickNum[code];
    }
    uint32_t bits = 15;
    for (uint32_t n = t.QuickBits + 1; n < 15; ++n) {
        if (bitField < t.DecodeLen[n]) {
            bits = n;
            break;
        }
    }
    AddBits(bits);
    return t.DecodeNum[t.Slot(bitField, bits)];
}

// A table block: two flag bits (audio, keep the previous lengths), the channel count in audio
// mode, 19 four-bit lengths of the code-length code, then the lengths of the block's tables,
// each sent as a difference to the previous length (mod 16) or as a run.
bool TRar20Unpacker::ReadTables() {
    TState& s = *S;
    if (s.InAddr >= s.ReadBorder && !Fill()) return false;
    uint32_t header = Peek16();
    s.AudioBlock = (header & 0x8000) != 0;
    if (!(header & 0x4000)) memset(s.OldTable, 0, sizeof s.OldTable);
    AddBits(2);
    uint32_t tableSize = kLzTableSize;
    if (s.AudioBlock) {
        s.Channels = ((header >> 12) & 3) + 1;
        if (s.CurChannel >= s.Channels) s.CurChannel = 0;
        AddBits(2);
        tableSize = kAudioCodes * s.Channels;
    }
    uint8_t lengthLengths[kLengthCodes];
    for (uint8_t& l : lengthLengths) {
        l = static_cast<uint8_t>(Peek16() >> 12);
        AddBits(4);
    }
    s.BD.Build(lengthLengths, kLengthCodes, 7);

    uint8_t table[kMaxTableSize];
    for (uint32_t i = 0; i < tableSize;) {
        if (s.InAddr >= s.ReadBorder && !Fill()) return false;
        uint32_t number = Decode(s.BD);
        if (number < 16) {
            table[i] = static_cast<uint8_t>((number + s.OldTable[i]) & 15);
            ++i;
        } else if (number == 16) {
            uint32_t run = (Peek16() >> 14) + 3;
            AddBits(2);
            if (i == 0) return false;  // nothing to repeat yet
            for (; run > 0 && i < tableSize; --run, ++i) table[i] = table[i - 1];
        } else {
            uint32_t run;
            if (number == 17) {
                run = (Peek16() >> 13) + 3;
                AddBits(3);
            } else {
                run = (Peek16() >> 9) + 11;
                AddBits(7);
            }
            for (; run > 0 && i < tableSize; --run, ++i) table[i] = 0;
        }
    }
    if (Overrun()) return false;
    s.TablesRead = true;
    if (s.AudioBlock) {
        for (uint32_t c = 0; c < s.Channels; ++c) s.MD[c].Build(table + c * kAudioCodes, kAudioCodes, 9);
    } else {
        s.LD.Build(table, kLiteralCodes, 10);
        s.DD.Build(table + kLiteralCodes, kDistanceCodes, 7);
        s.RD.Build(table + kLiteralCodes + kDistanceCodes, kRepeatCodes, 7);
    }
    memcpy(s.OldTable, table, tableSize);
    return true;
}

inline void TRar20Unpacker::CopyString(uint32_t length, uint32_t distance) {
    TState& s = *S;
    s.OldDist[s.OldDistPtr++ & 3] = distance;
    s.LastDist = distance;
    s.LastLength = length;
    s.DestLeft -= length;
    uint32_t dst = s.UnpPtr;
    uint32_t src = (dst - distance) & kWindowMask;
    // No match is longer than 260 bytes, so away from the window's end neither side wraps.
    if (src < kWindowSize - 300 && dst < kWindowSize - 300) {
        uint8_t* w = Window;
        if (src + length <= dst || dst + length <= src) {
            memcpy(w + dst, w + src, length);
        } else {
            // Overlapping: a short distance repeats the bytes just written.
            for (uint32_t i = 0; i < length; ++i) w[dst + i] = w[src + i];
        }
        s.UnpPtr = dst + length;
    } else {
        for (uint32_t i = 0; i < length; ++i) {
            Window[dst] = Window[src];
            src = (src + 1) & kWindowMask;
            dst = (dst + 1) & kWindowMask;
        }
        s.UnpPtr = dst;
    }
}

uint8_t TRar20Unpacker::DecodeAudio(int delta) {
    TState& s = *S;
    TAudioChannel& v = s.Audio[s.CurChannel];
    const int ch = v.Predict(s.ChannelDelta) - delta;
    v.Adapt(delta, ch, s.ChannelDelta);
    return static_cast<uint8_t>(ch);
}

void TRar20Unpacker::Flush() {
    TState& s = *S;
    uint32_t pending = (s.UnpPtr - s.WrPtr) & kWindowMask;
    if (s.Out && pending > 0) {
        uint64_t room = s.OutSize - s.Produced;
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(pending, room));
        uint32_t first = std::min(n, kWindowSize - s.WrPtr);
        memcpy(s.Out + s.Produced, Window + s.WrPtr, first);
        memcpy(s.Out + s.Produced + first, Window, n - first);
        s.Produced += n;
    }
    s.WrPtr = s.UnpPtr;
}

bool TRar20Unpacker::Unpack(const uint8_t* packed, size_t packedSize, uint64_t unpSize, bool solid,
                            uint8_t* out, uint64_t& produced) {
    produced = 0;
    if (!Ok()) return false;
    TState& s = *S;
    if (!solid || Fresh) {
        Reset();
    } else if (s.Broken) {
        return false;
    }
    s.Out = out;
    s.OutSize = unpSize;
    s.Produced = 0;
    s.Src = packed;
    s.SrcLeft = packedSize;
    s.InAddr = s.InBit = s.ReadTop = s.ReadBorder = 0;
    memset(s.In, 0, kInputPad);
    if (unpSize == 0 && packedSize == 0) return true;
    // From here on a failure leaves the state unusable for a later solid member.
    s.Broken = true;
    if (!Fill()) return false;
    if ((!solid || !s.TablesRead) && !ReadTables()) return false;

    s.DestLeft = static_cast<int64_t>(unpSize);
    while (s.DestLeft > 0) {
        if (s.InAddr >= s.ReadBorder && !Fill()) return false;
        if (((s.WrPtr - s.UnpPtr) & kWindowMask) < 270 && s.WrPtr != s.UnpPtr) Flush();

        if (s.AudioBlock) {
            uint32_t symbol = Decode(s.MD[s.CurChannel]);
            if (symbol == kEscapeAudio) {
                if (!ReadTables()) return false;
                continue;
            }
            Window[s.UnpPtr] = DecodeAudio(static_cast<int>(symbol));
            s.UnpPtr = (s.UnpPtr + 1) & kWindowMask;
            if (++s.CurChannel == s.Channels) s.CurChannel = 0;
            --s.DestLeft;
            continue;
        }

        uint32_t symbol = Decode(s.LD);
        if (symbol < 256) {
            Window[s.UnpPtr] = static_cast<uint8_t>(symbol);
            s.UnpPtr = (s.UnpPtr + 1) & kWindowMask;
            --s.DestLeft;
        } else if (symbol > kEscapeLz) {
            // Length code, then a distance code; long distances add to the length.
            uint32_t code = symbol - 270;
            uint32_t length = kLengthBase[code] + 3;
            if (uint32_t bits = kLengthBits[code]) {
                length += Peek16() >> (16 - bits);
                AddBits(bits);
            }
            uint32_t distCode = Decode(s.DD);
            uint32_t distance = kDistBase[distCode] + 1;
            if (uint32_t bits = kDistBits[distCode]) {
                distance += Peek16() >> (16 - bits);
                AddBits(bits);
            }
            if (distance >= 0x2000) {
                ++length;
                if (distance >= 0x40000) ++length;
            }
            CopyString(length, distance);
        } else if (symbol == kEscapeLz) {
            if (!ReadTables()) return false;
        } else if (symbol == 256) {
            CopyString(s.LastLength, s.LastDist);
        } else if (symbol < 261) {
            // One of the last four distances with a new length.
            uint32_t distance = s.OldDist[(s.OldDistPtr - (symbol - 256)) & 3];
            uint32_t code = Decode(s.RD);
            uint32_t length = kLengthBase[code] + 2;
            if (uint32_t bits = kLengthBits[code]) {
                length += Peek16() >> (16 - bits);
                AddBits(bits);
            }
            if (distance >= 0x101) {
                ++length;
                if (distance >= 0x2000) {
                    ++length;
                    if (distance >= 0x40000) ++length;
                }
            }
            CopyString(length, distance);
        } else {
            // A two-byte match at a short distance.
            uint32_t code = symbol - 261;
            uint32_t distance = kShortDistBase[code] + 1;
            if (uint32_t bits = kShortDistBits[code]) {
                distance += Peek16() >> (16 - bits);
                AddBits(bits);
            }
            CopyString(2, distance);
        }
    }
    Flush();
    produced = s.Produced;
    if (Overrun()) return false;

    // The compressor may send the next solid member's tables right behind this member's data.
    if (uint64_t(s.ReadTop) + s.SrcLeft >= uint64_t(s.InAddr) + 5) {
        if (s.InAddr >= s.ReadBorder && !Fill()) return false;
        uint32_t symbol = s.AudioBlock ? Decode(s.MD[s.CurChannel]) : Decode(s.LD);
        // Tables cut short spoil only what follows: this member is complete, but a solid
        // member after it cannot be unpacked (Broken stays set).
        if (symbol == (s.AudioBlock ? kEscapeAudio : kEscapeLz) && !ReadTables()) return true;
    }
    s.Broken = false;
    return true;
}
