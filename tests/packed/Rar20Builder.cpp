/*
 * Codes RAR 2.0 member data from tokens the caller picks, and wraps the results in an archive.
 * Token calls check themselves against the expected bytes in History and queue in Pending instead
 * of writing bits, because a block's Huffman tables precede its tokens and depend on how often
 * each symbol occurs. FlushPending, run on a block change or at the end of a member, sends the
 * tables if still due and then the queue. History, old distances, audio state and table lengths
 * carry over into a solid member, so the order is BeginMember, Block, tokens, EndMember, with
 * solid members encoded in archive order.
 */
#include "Rar20Builder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <queue>

namespace {

// The 298 main symbols are 256 literals, 256 for a full repeat, 257..260 for old distances,
// 261..268 for short matches, 269 for the escape and 270..297 for match lengths. An audio table
// has 256 deltas plus its own escape, hence 257. The 19 code-length symbols are 16 changes and
// three run codes.
constexpr uint32_t kNC = 298, kDC = 48, kRC = 28, kBC = 19, kMC = 257;
constexpr uint32_t kWindow = 0x100000;

// The last code starts at 224 and takes 5 extra bits, so 255 is the largest value these two tables
// can express. Callers subtract the minimum length before the lookup.
constexpr uint32_t kLenBase[28] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 20, 24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
constexpr uint32_t kLenBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
constexpr uint32_t kDistBits[48] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10,
                                    11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
// Bases for distance - 1 of a two-byte match. The last code covers 192..255, which is what limits
// ShortMatch to distance 256.
constexpr uint32_t kShortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
constexpr uint32_t kShortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

// Distance bases follow from the extra-bit counts: each code starts where the last one ends.
struct TDistBase {
    uint32_t V[48];
    constexpr TDistBase() : V() {
        uint32_t b = 0;
        // Codes 0..3 give bases 0..3, code 4 starts at 4 and, with one extra bit, code 5 starts at
        // 6. Code 47 starts at 983040 and ends just below 0x100000, so the codes cover kWindow
        // exactly when given distance - 1.
        for (int i = 0; i < 48; ++i) {
            V[i] = b;
            b += 1u << kDistBits[i];
        }
    }
};
constexpr TDistBase kDistBase;

class TBitWriter {
public:
    // Writes the lowest bits of value, highest first, so Put(5, 3) appends 1, 0, 1. Bytes fill
    // from the top bit down, and zero bits write nothing.
    void Put(uint32_t value, uint32_t bits) {
        for (int i = static_cast<int>(bits) - 1; i >= 0; --i) {
            Acc = (Acc << 1) | ((value >> i) & 1);
            if (++Count == 8) {
                Bytes.push_back(static_cast<uint8_t>(Acc));
                Acc = 0;
                Count = 0;
            }
        }
    }
    // Zero padding completes the last byte, which also clears Acc and Count. The writer is
    // therefore empty afterwards and the next member starts on a byte boundary.
    std::vector<uint8_t> Take() {
        if (Count) Put(0, 8 - Count);
        std::vector<uint8_t> out;
        out.swap(Bytes);
        return out;
    }

private:
    std::vector<uint8_t> Bytes;
    uint32_t Acc = 0, Count = 0;
};

// Huffman code lengths for the given frequencies, none longer than limit (frequencies are
// halved until the tree is shallow enough). Unused symbols get 0, but at least two symbols
// get a code so that the code is complete, as archivers write them (a code of one symbol or
// none decodes here, yet other readers refuse it).
std::vector<uint8_t> CodeLengths(const std::vector<uint32_t>& freqIn, uint32_t limit) {
    std::vector<uint32_t> freq = freqIn;
    size_t n = freq.size();
    // Gives the lowest unused symbols a frequency of 1 until two are in use. In a block of
    // literals alone, for instance, distance symbols 0 and 1 each get a one-bit code.
    for (size_t i = 0; i < n && std::count_if(freq.begin(), freq.end(), [](uint32_t f) { return f > 0; }) < 2; ++i)
        if (!freq[i]) freq[i] = 1;
    for (;;) {
        std::vector<uint8_t> lengths(n, 0);
        struct TNode {
            // A leaf has left = -1 and keeps its symbol in right; an inner node holds two indices
            // into nodes.
            uint64_t weight;
            int left, right;
        };
        std::vector<TNode> nodes;
        using TItem = std::pair<uint64_t, int>;
        // Items are pairs of weight and node index, so equal weights are taken in node order and
        // the same frequencies give the same lengths on each run.
        std::priority_queue<TItem, std::vector<TItem>, std::greater<TItem>> queue;
        for (size_t i = 0; i < n; ++i)
            if (freq[i]) {
                nodes.push_back({freq[i], -1, static_cast<int>(i)});
                queue.push({freq[i], static_cast<int>(nodes.size() - 1)});
            }
        if (queue.empty()) return lengths;
        if (queue.size() == 1) {
            lengths[nodes[0].right] = 1;
            return lengths;
        }
        while (queue.size() > 1) {
            TItem a = queue.top();
            queue.pop();
            TItem b = queue.top();
            queue.pop();
            nodes.push_back({a.first + b.first, a.second, b.second});
            queue.push({a.first + b.first, static_cast<int>(nodes.size() - 1)});
        }
        uint32_t deepest = 0;
        // Walks the tree with an explicit stack; a leaf's depth is its code length.
        std::vector<std::pair<int, uint32_t>> stack = {{queue.top().second, 0}};
        while (!stack.empty()) {
            auto [index, depth] = stack.back();
            stack.pop_back();
            const TNode& node = nodes[index];
            if (node.left < 0) {
                // The cap only keeps the cast from wrapping. deepest holds the true depth, so with
                // the limit of 15 used here such a tree is thrown away and rebuilt.
                lengths[node.right] = static_cast<uint8_t>(std::min<uint32_t>(depth, 255));
                deepest = std::max(deepest, depth);
            } else {
                stack.push_back({node.left, depth + 1});
                stack.push_back({node.right, depth + 1});
            }
        }
        if (deepest <= limit) return lengths;
        // Rounding up keeps a used symbol at 1 or more, so none loses its code. Repeated halving
        // (5, 3, 2, 1) ends with equal weights and a balanced tree, about 9 deep for 298 symbols,
        // so the loop ends for a limit of 15.
        for (uint32_t& f : freq)
            if (f) f = (f + 1) / 2;
    }
}

// Canonical codes: shortest first, symbol order within a length.
std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths) {
    std::vector<uint32_t> codes(lengths.size(), 0);
    uint32_t code = 0;
    for (uint32_t len = 1; len <= 15; ++len) {
        for (size_t i = 0; i < lengths.size(); ++i)
            if (lengths[i] == len) codes[i] = code++;
        code <<= 1;
    }
    return codes;
}

// Picks the highest code whose base is not above value; the rest goes into the extra bits. With
// the length tables, 17 gives code 12 (base 16) and extra 1. Returns false, leaving code and extra
// unset, when value lies beyond the last code's range, such as 256 there.
bool FindCode(const uint32_t* base, const uint32_t* bits, int count, uint32_t value, uint32_t& code, uint32_t& extra) {
    for (int c = count - 1; c >= 0; --c) {
        if (base[c] <= value) {
            if (value - base[c] >= (1u << bits[c])) return false;
            code = static_cast<uint32_t>(c);
            extra = value - base[c];
            return true;
        }
    }
    return false;
}

// Per-channel predictor state, kept in step with the reader's. K holds the weights in eighths,
// D1..D4 recent deltas and their differences, and Dif the error totals that decide which weight
// changes next.
struct TAudioMirror {
    int K[5] = {};
    int D1 = 0, D2 = 0, D3 = 0, D4 = 0, LastDelta = 0;
    unsigned Dif[11] = {};
    unsigned ByteCount = 0;
    int LastChar = 0;
};

// Table ids of a token: 0 literal/length, 1 distance, 2 repeat length, 3..6 audio channels.
struct TToken {
    uint8_t table;
    uint16_t symbol;
    uint32_t extra;
    uint8_t extraBits;
};

}  // namespace

struct TRar20Encoder::TImpl {
    TBitWriter Out;
    // BeginMember appends a member's bytes before any are coded, so this also holds data beyond
    // the current position. Searches and checks must stay below MemberEnd.
    std::vector<uint8_t> History;  // every byte of the solid chain so far
    size_t MemberStart = 0, MemberEnd = 0;

    // A ring of the last four match distances. OldDistPtr only grows and is masked with 3 on use.
    uint32_t OldDist[4] = {};
    uint32_t OldDistPtr = 0, LastDist = 0, LastLength = 0;
    // Lengths from the last table header, laid end to end in sending order. It is sized for four
    // audio tables, the larger case; an LZ block uses the first 374 entries.
    uint8_t OldTable[kMC * 4] = {};
    bool TablesActive = false;  // the decoder holds tables (so a new block needs an escape)

    bool AudioBlock = false;
    uint32_t Channels = 1, CurChannel = 0;
    // Shared by all channels: it is the delta of the byte coded just before, which with several
    // channels normally belongs to another one.
    int ChannelDelta = 0;
    TAudioMirror Audio[4];

    bool BlockOpen = false, TableSent = false, Keep = false;
    std::vector<TToken> Pending;
    std::vector<uint8_t> Lengths[7];
    std::vector<uint32_t> Codes[7];

    // Head maps a hash to the newest position with it, and Prev links each position to the one
    // before; -1 ends a chain.
    std::vector<int> Head, Prev;  // hash chains over History

    void ResetAll() {
        History.clear();
        memset(OldDist, 0, sizeof OldDist);
        OldDistPtr = LastDist = LastLength = 0;
        memset(OldTable, 0, sizeof OldTable);
        TablesActive = false;
        AudioBlock = false;
        Channels = 1;
        CurChannel = 0;
        ChannelDelta = 0;
        for (TAudioMirror& a : Audio) a = TAudioMirror();
        BlockOpen = TableSent = false;
        Pending.clear();
        Head.assign(1 << 16, -1);
        Prev.clear();
    }

    // Bytes before the start of the solid chain count as zero, so a match may reach back past the
    // first byte if the data there is zero.
    uint8_t At(int64_t index) const { return index < 0 ? 0 : History[static_cast<size_t>(index)]; }

    uint32_t TableSize(int t) const { return t == 0 ? kNC : t == 1 ? kDC : t == 2 ? kRC : kMC; }

    // The codes must come from the tables already sent for this block, and the token's symbol must
    // have a nonzero length in them.
    void Emit(const TToken& k) {
        Out.Put(Codes[k.table][k.symbol], Lengths[k.table][k.symbol]);
        if (k.extraBits) Out.Put(k.extra, k.extraBits);
    }

    // Sends the open block's tables, built from its pending tokens; with keepCodable every
    // symbol of the block keeps a code because more tokens may follow later.
    void SendTables(bool keepCodable) {
        std::vector<int> tables;
        if (AudioBlock) {
            for (uint32_t c = 0; c < Channels; ++c) tables.push_back(3 + static_cast<int>(c));
        } else {
            tables = {0, 1, 2};
        }
        std::vector<uint8_t> all;
        for (int t : tables) {
            // Starting at 1 gives unused symbols a code too, while adding 4 for each use still
            // makes the used ones shorter. A symbol seen twice weighs 9 against 1.
            std::vector<uint32_t> freq(TableSize(t), keepCodable ? 1 : 0);
            for (const TToken& k : Pending)
                if (k.table == t) freq[k.symbol] += 4;
            Lengths[t] = CodeLengths(freq, 15);
            Codes[t] = CanonicalCodes(Lengths[t]);
            all.insert(all.end(), Lengths[t].begin(), Lengths[t].end());
        }
        // Without Keep the changes below are taken against zero, so they equal the lengths
        // themselves.
        if (!Keep) memset(OldTable, 0, sizeof OldTable);

        // The lengths as code-length symbols: runs of zeros (17, 18), repeats of the previous
        // length (16), else the change from the old length.
        std::vector<TToken> items;
        // The lengths of all the block's tables form one sequence here, so a run may cross from
        // one table into the next. A run of 150 zeros becomes symbol 18 with extra 127 (138
        // zeros), then symbol 18 with extra 1 (12 zeros).
        for (size_t i = 0; i < all.size();) {
            size_t run = 1;
            while (i + run < all.size() && all[i + run] == all[i]) ++run;
            if (all[i] == 0 && run >= 11) {
                size_t r = std::min<size_t>(run, 138);
                items.push_back({0, 18, static_cast<uint32_t>(r - 11), 7});
                i += r;
            } else if (all[i] == 0 && run >= 3) {
                size_t r = std::min<size_t>(run, 10);
                items.push_back({0, 17, static_cast<uint32_t>(r - 3), 3});
                // The first length of a nonzero run has to be sent as a change, since symbol 16
                // copies the length before it. Five 8s after a 7 become one change and then symbol
                // 16 with extra 1, for four repeats.
                i += r;
            } else if (i > 0 && all[i] == all[i - 1] && run >= 3) {
                size_t r = std::min<size_t>(run, 6);
                items.push_back({0, 16, static_cast<uint32_t>(r - 3), 2});
                i += r;
            } else {
                // The change is taken modulo 16 so that it fits symbols 0..15: going from 7 to 5
                // is sent as 14.
                items.push_back({0, static_cast<uint16_t>((all[i] - OldTable[i]) & 15), 0, 0});
                ++i;
            }
        }
        std::vector<uint32_t> freq(kBC, 0);
        for (const TToken& k : items) freq[k.symbol]++;
        std::vector<uint8_t> bdLengths = CodeLengths(freq, 15);
        std::vector<uint32_t> bdCodes = CanonicalCodes(bdLengths);

        Out.Put(AudioBlock ? 1 : 0, 1);
        Out.Put(Keep ? 1 : 0, 1);
        if (AudioBlock) Out.Put(Channels - 1, 2);
        // These lengths go out as plain 4-bit numbers, which is why their limit is 15 as well.
        for (uint8_t l : bdLengths) Out.Put(l, 4);
        for (const TToken& k : items) {
            Out.Put(bdCodes[k.symbol], bdLengths[k.symbol]);
            if (k.extraBits) Out.Put(k.extra, k.extraBits);
        }
        // Must follow the encoding above, which still needs the old lengths; the next block with
        // Keep set builds on these.
        memcpy(OldTable, all.data(), all.size());
        TableSent = true;
        TablesActive = true;
    }

    // Tables are built once per block, from the tokens queued at the first flush. If the block
    // goes on into a solid member, later tokens use the same codes, so keepCodable must be true
    // unless the block ends here.
    void FlushPending(bool keepCodable) {
        if (!BlockOpen) return;
        if (!TableSent) SendTables(keepCodable);
        for (const TToken& k : Pending) Emit(k);
        Pending.clear();
    }

    // In an audio block the escape has to come from the table of the channel whose turn it is,
    // because that is the table the reader uses next.
    void Escape() {
        if (AudioBlock)
            Pending.push_back({static_cast<uint8_t>(3 + CurChannel), 256, 0, 0});
        else
            Pending.push_back({0, 269, 0, 0});
    }

    // The decoder's side of reading a table header, applied when the block starts.
    void StartBlock(bool audio, int channels, bool keep) {
        AudioBlock = audio;
        Keep = keep;
        if (audio) {
            Channels = static_cast<uint32_t>(std::clamp(channels, 1, 4));
            if (CurChannel >= Channels) CurChannel = 0;
        }
        BlockOpen = true;
        TableSent = false;
        Pending.clear();
    }

    // Repeats and old-distance matches are recorded too, so the same distance can fill several
    // slots of the ring.
    void Copied(uint32_t length, uint32_t distance) {
        OldDist[OldDistPtr++ & 3] = distance;
        LastDist = distance;
        LastLength = length;
    }

    // Returns the byte the reader would rebuild and sets delta to the symbol to send. With
    // LastChar 100, LastDelta 4, K[0] = 2 and the other terms zero, the prediction is 808 >> 3 =
    // 101; for wanted 103 the delta is -2 & 0xFF = 254. The state changes with each call, so call
    // it once per byte and in order.
    uint8_t PredictAndCode(uint8_t wanted, uint32_t& delta) {
        TAudioMirror& v = Audio[CurChannel];
        // Prediction, exactly as the decoder forms it before it sees the delta.
        int D1 = v.LastDelta, D2 = v.LastDelta - v.D1, D3 = v.D2, D4 = v.D3;
        int predicted = 8 * v.LastChar + v.K[0] * D1 + v.K[1] * D2 + v.K[2] * D3 + v.K[3] * D4 + v.K[4] * ChannelDelta;
        predicted = (predicted >> 3) & 0xFF;
        delta = static_cast<uint32_t>((predicted - wanted) & 0xFF);
        // Now the state update the decoder makes for that delta.
        v.ByteCount++;
        v.D4 = D4;
        v.D3 = D3;
        v.D2 = D2;
        v.D1 = D1;
        // ch may leave the byte range: 101 - 254 is -153, whose low byte is the wanted 103.
        // LastChar keeps the full value, and the mask on the next prediction wraps it.
        int ch = predicted - static_cast<int>(delta);
        // The delta is read as signed, so 255 counts as -1, and scaled by 8. The shift is done on
        // an unsigned value because shifting a negative one left was undefined before C++20.
        int d = static_cast<int>(static_cast<unsigned>(static_cast<signed char>(delta)) << 3);
        int refs[11] = {0, v.D1, -v.D1, v.D2, -v.D2, v.D3, -v.D3, v.D4, -v.D4, ChannelDelta, -ChannelDelta};
        for (int i = 0; i < 11; ++i) v.Dif[i] += static_cast<unsigned>(std::abs(d - refs[i]));
        ChannelDelta = v.LastDelta = static_cast<signed char>(ch - v.LastChar);
        v.LastChar = ch;
        // After every 32 bytes of a channel at most one weight moves by one step. Dif[0] stands
        // for no change and wins ties, as the comparison is strict.
        if ((v.ByteCount & 0x1F) == 0) {
            unsigned best = 0, minDif = v.Dif[0];
            for (unsigned i = 1; i < 11; ++i)
                if (v.Dif[i] < minDif) {
                    minDif = v.Dif[i];
                    best = i;
                }
            for (unsigned& x : v.Dif) x = 0;
            if (best > 0) {
                // Entries 1 and 2 belong to K[0], 3 and 4 to K[1], and so on. An odd entry means
                // the error ran along with that term, so its weight drops; an even one means it
                // ran against it, so the weight rises. The bounds leave weights within -17..16.
                int& k = v.K[(best - 1) / 2];
                if (best & 1) {
                    if (k >= -16) --k;
                } else if (k < 16) {
                    ++k;
                }
            }
        }
        return static_cast<uint8_t>(ch);
    }

    // Needs p + 2 inside History. The multiplication wraps at 32 bits and the shift leaves 16,
    // matching the size of Head.
    uint32_t Hash(size_t p) const {
        return ((uint32_t(History[p]) << 8) ^ (uint32_t(History[p + 1]) << 4) ^ History[p + 2]) * 2654435761u >> 16;
    }
    // Token calls insert each byte they cover, audio bytes included, so Greedy can later find
    // them. A position with fewer than two bytes after it is skipped, as it cannot be hashed.
    void Insert(size_t p) {
        if (p + 2 >= History.size()) return;
        if (Prev.size() < History.size()) Prev.resize(History.size(), -1);
        uint32_t h = Hash(p);
        Prev[p] = Head[h];
        Head[h] = static_cast<int>(p);
    }
};

TRar20Encoder::TRar20Encoder() : I(new TImpl) { I->ResetAll(); }
TRar20Encoder::~TRar20Encoder() { delete I; }

// Keeps the first error only. BeginMember does not clear it, so Ok() stays false for the encoder's
// remaining life.
void TRar20Encoder::Fail(const std::string& why) {
    if (Error.empty()) Error = why + " at byte " + std::to_string(Pos);
}

// A solid member keeps the history, tables and any open block, so its first tokens may follow
// without a new Block call.
void TRar20Encoder::BeginMember(const std::vector<uint8_t>& data, bool solid) {
    if (!solid) I->ResetAll();
    I->MemberStart = I->History.size();
    I->History.insert(I->History.end(), data.begin(), data.end());
    I->MemberEnd = I->History.size();
    Pos = 0;
}

void TRar20Encoder::Block(bool audio, int channels, bool keepPrevious) {
    if (I->BlockOpen || I->TablesActive) {
        if (!I->BlockOpen) I->BlockOpen = true, I->TableSent = true;  // tables left by an earlier member
        // The escape belongs to the old block, so it is queued and flushed with that block's codes
        // before StartBlock replaces the state.
        I->Escape();
        I->FlushPending(false);
    }
    I->StartBlock(audio, channels, keepPrevious);
}

void TRar20Encoder::Literals(size_t count) {
    if (I->AudioBlock) return Fail("literals in an audio block");
    if (!I->BlockOpen && !I->TablesActive) return Fail("tokens before the first block");
    for (size_t i = 0; i < count; ++i) {
        size_t p = I->MemberStart + Pos;
        if (p >= I->MemberEnd) return Fail("literals past the member");
        I->Pending.push_back({0, I->History[p], 0, 0});
        I->Insert(p);
        ++Pos;
    }
}

void TRar20Encoder::Match(uint32_t length, uint32_t distance) {
    size_t p = I->MemberStart + Pos;
    if (I->AudioBlock || distance == 0 || distance > kWindow || p + length > I->MemberEnd)
        return Fail("match does not fit");
    // History already holds the expected output, so overlapping copies check correctly: length 5
    // at distance 1 passes when the five bytes equal the one before them.
    for (uint32_t i = 0; i < length; ++i)
        if (I->History[p + i] != I->At(int64_t(p + i) - distance)) return Fail("match does not repeat the data");
    // Lengths are coded one less from distance 0x2000 and two less from 0x40000. Length 10 at
    // distance 0x3000 is coded as 10 - 1 - 3 = 6, and the shortest match there is 4.
    uint32_t adjust = (distance >= 0x2000) + (distance >= 0x40000);
    uint32_t lenCode, lenExtra, distCode, distExtra;
    if (length < 3 + adjust || !FindCode(kLenBase, kLenBits, 28, length - adjust - 3, lenCode, lenExtra) ||
        !FindCode(kDistBase.V, kDistBits, 48, distance - 1, distCode, distExtra))
        return Fail("match length or distance cannot be coded");
    I->Pending.push_back({0, static_cast<uint16_t>(270 + lenCode), lenExtra, static_cast<uint8_t>(kLenBits[lenCode])});
    I->Pending.push_back({1, static_cast<uint16_t>(distCode), distExtra, static_cast<uint8_t>(kDistBits[distCode])});
    I->Copied(length, distance);
    for (uint32_t i = 0; i < length; ++i) I->Insert(p + i);
    Pos += length;
}

void TRar20Encoder::RepeatLast() {
    size_t p = I->MemberStart + Pos;
    uint32_t length = I->LastLength, distance = I->LastDist;
    if (I->AudioBlock || p + length > I->MemberEnd) return Fail("repeat does not fit");
    for (uint32_t i = 0; i < length; ++i)
        if (I->History[p + i] != I->At(int64_t(p + i) - distance)) return Fail("repeat does not repeat the data");
    // One symbol without extra bits, as the reader remembers both length and distance.
    I->Pending.push_back({0, 256, 0, 0});
    I->Copied(length, distance);
    for (uint32_t i = 0; i < length; ++i) I->Insert(p + i);
    Pos += length;
}

void TRar20Encoder::OldDistance(int back, uint32_t length) {
    size_t p = I->MemberStart + Pos;
    if (I->AudioBlock || back < 0 || back > 3 || p + length > I->MemberEnd) return Fail("old distance does not fit");
    // After distances 10 and then 20, OldDistPtr is 2: back 0 reads slot 1 (20) and back 1 reads
    // slot 0 (10). Unsigned wrapping and the mask keep the index within 0..3.
    uint32_t distance = I->OldDist[(I->OldDistPtr - (back + 1)) & 3];
    for (uint32_t i = 0; i < length; ++i)
        if (I->History[p + i] != I->At(int64_t(p + i) - distance)) return Fail("old distance does not repeat the data");
    // Unlike in Match, the minimum is 2 and there is a further step at 0x101. Length 5 at distance
    // 0x300 is coded as 5 - 1 - 2 = 2.
    uint32_t adjust = (distance >= 0x101) + (distance >= 0x2000) + (distance >= 0x40000);
    uint32_t code, extra;
    if (length < 2 + adjust || !FindCode(kLenBase, kLenBits, 28, length - adjust - 2, code, extra))
        return Fail("old distance length cannot be coded");
    I->Pending.push_back({0, static_cast<uint16_t>(257 + back), 0, 0});
    I->Pending.push_back({2, static_cast<uint16_t>(code), extra, static_cast<uint8_t>(kLenBits[code])});
    I->Copied(length, distance);
    for (uint32_t i = 0; i < length; ++i) I->Insert(p + i);
    Pos += length;
}

void TRar20Encoder::ShortMatch(uint32_t distance) {
    size_t p = I->MemberStart + Pos;
    uint32_t code, extra;
    // FindCode comes last, so distance - 1 cannot wrap from 0, and it rejects distances above 256.
    // Distance 20 gives code 3 with extra 3.
    if (I->AudioBlock || distance == 0 || p + 2 > I->MemberEnd || !FindCode(kShortBase, kShortBits, 8, distance - 1, code, extra))
        return Fail("short match does not fit");
    for (uint32_t i = 0; i < 2; ++i)
        if (I->History[p + i] != I->At(int64_t(p + i) - distance)) return Fail("short match does not repeat the data");
    I->Pending.push_back({0, static_cast<uint16_t>(261 + code), extra, static_cast<uint8_t>(kShortBits[code])});
    I->Copied(2, distance);
    I->Insert(p);
    I->Insert(p + 1);
    Pos += 2;
}

void TRar20Encoder::AudioBytes(size_t count) {
    if (!I->AudioBlock) return Fail("audio bytes in an LZ block");
    for (size_t i = 0; i < count; ++i) {
        size_t p = I->MemberStart + Pos;
        if (p >= I->MemberEnd) return Fail("audio past the member");
        uint32_t delta;
        uint32_t channel = I->CurChannel;
        if (I->PredictAndCode(I->History[p], delta) != I->History[p]) return Fail("audio prediction mismatch");
        I->Pending.push_back({static_cast<uint8_t>(3 + channel), static_cast<uint16_t>(delta), 0, 0});
        // Channels take turns byte by byte; with two of them the tokens use tables 3, 4, 3, 4. The
        // turn carries over into the next solid member.
        if (++I->CurChannel == I->Channels) I->CurChannel = 0;
        I->Insert(p);
        ++Pos;
    }
}

void TRar20Encoder::Greedy(size_t count) {
    size_t end = std::min(I->MemberEnd, I->MemberStart + Pos + count);
    // A refused token leaves Pos where it was, so without the Ok() test the loop would never end.
    while (Ok() && I->MemberStart + Pos < end) {
        size_t p = I->MemberStart + Pos;
        uint32_t bestLen = 0, bestDist = 0;
        if (p + 2 < end) {
            int probes = 24;
            // Chains run from newest to oldest, so distances grow and the search can stop at the
            // first one too far away. Since only a longer match replaces the best, the nearest of
            // equal length wins. The 24 probes bound the time on repetitive data.
            for (int c = I->Head[I->Hash(p)]; c >= 0 && probes-- > 0; c = I->Prev[c]) {
                uint32_t dist = static_cast<uint32_t>(p - c);
                if (dist > kWindow - 1) break;
                uint32_t len = 0;
                while (len < 255 && p + len < end && I->History[c + len] == I->History[p + len]) ++len;
                if (len > bestLen) {
                    bestLen = len;
                    bestDist = dist;
                }
            }
        }
        uint32_t adjust = (bestDist >= 0x2000) + (bestDist >= 0x40000);
        // The choices run from the cheapest form to the dearest: a full repeat is one symbol, an
        // old distance saves the distance bits, and a new match needs both parts.
        if (bestLen >= 3 && bestDist == I->LastDist && bestLen == I->LastLength) {
            RepeatLast();
            continue;
        }
        int back = -1;
        for (int b = 0; b < 4; ++b)
            if (bestLen >= 3 && I->OldDist[(I->OldDistPtr - (b + 1)) & 3] == bestDist) back = b;
        // An old distance can be coded from length 2 plus its adjustment: at distance 0x3000 that
        // is 2 + 2 = 4.
        uint32_t oldAdjust = (bestDist >= 0x101) + adjust;
        if (back >= 0 && bestLen >= 2 + oldAdjust) {
            OldDistance(back, bestLen);
        } else if (bestLen >= 3 + adjust && (bestLen > 3 || bestDist < 0x2000)) {
            Match(bestLen, bestDist);
        } else if (p + 1 < end && Pos >= 1) {
            // A two-byte match close by, else a literal.
            uint32_t shortDist = 0;
            // The bound d <= p keeps p - d inside History, and going upward finds the smallest
            // distance, which needs the fewest extra bits.
            for (uint32_t d = 1; d <= 256 && d <= p; ++d)
                if (I->History[p - d] == I->History[p] && I->History[p + 1 - d] == I->History[p + 1]) {
                    shortDist = d;
                    break;
                }
            if (shortDist) ShortMatch(shortDist);
            else Literals(1);
        } else {
            Literals(1);
        }
    }
}

std::vector<uint8_t> TRar20Encoder::EndMember(bool tablesForNext, bool audio, int channels) {
    // This only records the error; the bytes coded so far are still returned, so check Ok() before
    // using them.
    if (I->MemberStart + Pos != I->MemberEnd) Fail("member not fully coded");
    if (tablesForNext) {
        if (!I->BlockOpen && I->TablesActive) I->BlockOpen = true, I->TableSent = true;
        I->Escape();
        I->FlushPending(false);
        I->StartBlock(audio, channels, false);
        // Nothing is pending in the new block, so each symbol has frequency 1 and the code is
        // nearly flat. The block stays open with its table marked as sent, so the next solid
        // member can start with tokens at once.
        I->SendTables(true);
    } else {
        // The block stays open and a solid member may go on using it, so unused symbols need codes
        // too.
        I->FlushPending(true);
    }
    return I->Out.Take();
}

TTestMember StoredMember(const std::string& name, const std::vector<uint8_t>& data) {
    TTestMember m;
    m.name = name;
    m.packed = data;
    m.unpSize = static_cast<uint32_t>(data.size());
    m.crc = TestCrc32(data);
    m.method = 0x30;
    return m;
}

TTestMember PackedMember(const std::string& name, const std::vector<uint8_t>& packed, const std::vector<uint8_t>& data,
                         bool solid) {
    TTestMember m;
    m.name = name;
    m.packed = packed;
    m.unpSize = static_cast<uint32_t>(data.size());
    m.crc = TestCrc32(data);
    m.method = 0x33;
    // The value replaces the default flags, so the solid bit has to be added afterwards.
    m.flags = 0x8080;  // dictionary size code 4: the whole 1 MiB window
    if (solid) m.flags |= 0x10;
    return m;
}

namespace {
// Lowest byte first; bits of v above the given width are dropped.
void Le(std::vector<uint8_t>& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The checksum is the low 16 bits of the CRC-32 over the header after the checksum field itself.
// afterCrc must therefore start at the type byte and hold the complete header.
void Block(std::vector<uint8_t>& out, const std::vector<uint8_t>& afterCrc) {
    Le(out, TestCrc32(afterCrc) & 0xFFFF, 2);
    out.insert(out.end(), afterCrc.begin(), afterCrc.end());
}
}  // namespace

// Header fields are written as the member gives them and not checked against the data, so a test
// can set a wrong size or CRC. Only the header checksums, header sizes, packed sizes and name
// lengths are worked out here.
std::vector<uint8_t> BuildTestArchive(const std::vector<TTestMember>& members, uint16_t mainFlags, bool endBlock) {
    std::vector<uint8_t> out = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
    std::vector<uint8_t> main = {0x73};
    Le(main, mainFlags, 2);
    // The size counts the two checksum bytes: 2 + 1 + 2 + 2 + 2 + 4 = 13.
    Le(main, 13, 2);
    Le(main, 0, 2);
    Le(main, 0, 4);
    Block(out, main);
    for (const TTestMember& m : members) {
        std::vector<uint8_t> h = {0x74};
        Le(h, m.flags, 2);
        // The fixed fields take 32 bytes including the checksum, so a five-byte name without extra
        // bytes gives 37. The packed data is not counted here; it has its own size field and
        // follows outside the header checksum.
        Le(h, static_cast<uint32_t>(32 + m.name.size() + m.extra.size()), 2);
        Le(h, static_cast<uint32_t>(m.packed.size()), 4);
        Le(h, m.unpSize, 4);
        h.push_back(m.hostOs);
        Le(h, m.crc, 4);
        Le(h, 0x28210000, 4);
        h.push_back(m.unpVer);
        h.push_back(m.method);
        Le(h, static_cast<uint32_t>(m.name.size()), 2);
        Le(h, m.attr, 4);
        h.insert(h.end(), m.name.begin(), m.name.end());
        h.insert(h.end(), m.extra.begin(), m.extra.end());
        Block(out, h);
        out.insert(out.end(), m.packed.begin(), m.packed.end());
    }
    if (endBlock) Block(out, {0x7B, 0x00, 0x40, 0x07, 0x00});
    return out;
}

uint32_t TestCrc32(const std::vector<uint8_t>& data) {
    // Bit by bit, so the tests do not lean on the table-driven CRC they check.
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : data) {
        crc ^= b;
        // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is mixed in only when a 1 is shifted out.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}
