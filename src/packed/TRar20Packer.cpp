#include "packed/TRar20Packer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <queue>

#include "packed/Rar20Audio.h"

namespace {

constexpr uint32_t kNC = 298, kDC = 48, kRC = 28;
constexpr uint32_t kTableCount = kNC + kDC + kRC;
constexpr uint32_t kWindow = 0x100000;
// Matches never reach the far end of the unpacker's window, which it refills as it goes.
constexpr uint32_t kMaxDistance = kWindow - 0x1000;
constexpr uint32_t kMaxLength = 255;
constexpr uint32_t kNiceLength = 128;
constexpr uint32_t kSwitchSymbol = 269;
constexpr uint32_t kRepeatLastSymbol = 256;
// Tokens per block: small enough that tables follow the data, large enough to repay them.
constexpr size_t kBlockTokens = 0x8000;
// The whole history is kept up to this size; beyond it only the last window is kept.
constexpr size_t kHistoryTrim = 4 * kWindow;
constexpr int kHashBits = 16;

constexpr uint8_t kLenBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
constexpr uint8_t kDistBits[48] = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                   7,  7,  8,  8,  9,  9,  10, 10, 11, 11, 12, 12, 13, 13, 14, 14,
                                   15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
constexpr uint32_t kShortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
constexpr uint8_t kShortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

// Code bases follow from the extra-bit counts: each code starts where the one before ends.
template <size_t N>
struct TBases {
    uint32_t V[N];
    constexpr explicit TBases(const uint8_t (&bits)[N]) : V() {
        uint32_t b = 0;
        for (size_t i = 0; i < N; ++i) {
            V[i] = b;
            b += 1u << bits[i];
        }
    }
};
constexpr TBases<28> kLenBase(kLenBits);
constexpr TBases<48> kDistBase(kDistBits);

// The code whose range holds value (value below the end of the last range).
template <size_t N>
uint32_t CodeOf(const uint32_t (&base)[N], uint32_t value) {
    return static_cast<uint32_t>(std::upper_bound(base, base + N, value) - base - 1);
}

class TBitWriter {
public:
    explicit TBitWriter(std::vector<uint8_t>& out) : Out(out) {}
    void Put(uint32_t value, uint32_t bits) {
        if (!bits) return;
        Acc = (Acc << bits) | (value & ((1u << bits) - 1));
        Count += bits;
        while (Count >= 8) {
            Count -= 8;
            Out.push_back(static_cast<uint8_t>(Acc >> Count));
        }
    }
    void Align() {
        if (Count) Put(0, 8 - Count);
    }

private:
    std::vector<uint8_t>& Out;
    uint64_t Acc = 0;
    uint32_t Count = 0;
};

// Huffman code lengths of at most limit bits; counts are halved until the tree fits. At least
// two symbols get a code, so every code is complete (readers refuse a code of one symbol).
void CodeLengths(const uint32_t* countIn, uint32_t n, uint32_t limit, uint8_t* lengths) {
    std::vector<uint32_t> count(countIn, countIn + n);
    uint32_t used = static_cast<uint32_t>(std::count_if(count.begin(), count.end(), [](uint32_t c) { return c > 0; }));
    for (uint32_t i = 0; i < n && used < 2; ++i)
        if (!count[i]) count[i] = 1, ++used;
    struct TNode {
        uint64_t Weight;
        int Left, Right;  // Left < 0: a leaf for symbol Right
    };
    std::vector<TNode> nodes;
    std::vector<int> depth;
    for (;;) {
        nodes.clear();
        using TItem = std::pair<uint64_t, int>;
        std::priority_queue<TItem, std::vector<TItem>, std::greater<TItem>> queue;
        for (uint32_t i = 0; i < n; ++i)
            if (count[i]) {
                nodes.push_back({count[i], -1, static_cast<int>(i)});
                queue.push({count[i], static_cast<int>(nodes.size() - 1)});
            }
        while (queue.size() > 1) {
            TItem a = queue.top();
            queue.pop();
            TItem b = queue.top();
            queue.pop();
            nodes.push_back({a.first + b.first, a.second, b.second});
            queue.push({a.first + b.first, static_cast<int>(nodes.size() - 1)});
        }
        // Children always precede their parent, so one backward pass gives every depth.
        depth.assign(nodes.size(), 0);
        uint32_t deepest = 0;
        memset(lengths, 0, n);
        for (size_t k = nodes.size(); k-- > 0;) {
            const TNode& node = nodes[k];
            if (node.Left < 0) {
                lengths[node.Right] = static_cast<uint8_t>(std::min(depth[k], 255));
                deepest = std::max(deepest, static_cast<uint32_t>(depth[k]));
            } else {
                depth[node.Left] = depth[node.Right] = depth[k] + 1;
            }
        }
        if (deepest <= limit) return;
        for (uint32_t& c : count)
            if (c) c = (c + 1) / 2;
    }
}

// Canonical codes as the unpacker rebuilds them: shorter first, symbol order within a length.
void CanonicalCodes(const uint8_t* lengths, uint32_t n, uint32_t* codes) {
    uint32_t code = 0;
    for (uint32_t len = 1; len <= 15; ++len) {
        for (uint32_t i = 0; i < n; ++i)
            if (lengths[i] == len) codes[i] = code++;
        code <<= 1;
    }
}

// The coded symbol is the prediction error of the predictor the unpacker runs.
uint32_t AudioSymbol(TRar20AudioChannel& v, int& channelDelta, uint8_t byte) {
    const int predicted = v.Predict(channelDelta);
    const int delta = (predicted - byte) & 0xFF;
    v.Adapt(delta, predicted - delta, channelDelta);
    return static_cast<uint32_t>(delta);
}

// Sends code lengths as the table block carries them: the code-length code first, then runs of
// zeros (17, 18), repeats of the length before (16), else the length itself (the old lengths are
// cleared, so no change is sent).
void WriteLengths(TBitWriter& out, const uint8_t* lengths, uint32_t n) {
    struct TItem {
        uint8_t Symbol, Bits;
        uint32_t Extra;
    };
    std::vector<TItem> items;
    for (uint32_t i = 0; i < n;) {
        uint32_t run = 1;
        while (i + run < n && lengths[i + run] == lengths[i]) ++run;
        if (lengths[i] == 0 && run >= 11) {
            run = std::min<uint32_t>(run, 138);
            items.push_back({18, 7, run - 11});
        } else if (lengths[i] == 0 && run >= 3) {
            run = std::min<uint32_t>(run, 10);
            items.push_back({17, 3, run - 3});
        } else if (i > 0 && lengths[i] == lengths[i - 1] && run >= 3) {
            run = std::min<uint32_t>(run, 6);
            items.push_back({16, 2, run - 3});
        } else {
            items.push_back({lengths[i], 0, 0});
            run = 1;
        }
        i += run;
    }
    constexpr uint32_t kBC = 19;
    uint32_t bdCounts[kBC] = {};
    for (const TItem& k : items) bdCounts[k.Symbol]++;
    uint8_t bdLengths[kBC];
    uint32_t bdCodes[kBC] = {};
    CodeLengths(bdCounts, kBC, 15, bdLengths);
    CanonicalCodes(bdLengths, kBC, bdCodes);
    for (uint8_t l : bdLengths) out.Put(l, 4);
    for (const TItem& k : items) {
        out.Put(bdCodes[k.Symbol], bdLengths[k.Symbol]);
        out.Put(k.Extra, k.Bits);
    }
}

// One coded item: a symbol of table 0 (main), 1 (distance) or 2 (old-distance length) with its
// extra bits.
struct TToken {
    uint8_t Table;
    uint8_t Bits;
    uint16_t Symbol;
    uint32_t Extra;
};

}  // namespace

struct TRar20Packer::TImpl {
    std::vector<uint8_t> History;  // the solid chain so far (or the last window of it)
    std::vector<int32_t> Head, Prev;
    std::vector<int32_t> LastPair;  // last position of each two-byte pair
    size_t Inserted = 0;            // positions below this are in the chains

    uint32_t OldDist[4] = {};
    uint32_t OldDistPtr = 0, LastDist = 0, LastLength = 0;

    bool TablesLive = false;  // the unpacker holds tables from an earlier member
    uint8_t Lengths[kTableCount] = {};
    uint32_t Codes[kTableCount] = {};

    std::vector<TToken> Tokens;
    uint32_t Counts[kTableCount] = {};

    TRar20AudioChannel Audio[4];
    int ChannelDelta = 0;

    // Symbols coded so far in the member, and the bits each would cost with codes built from
    // them: the price list of the optimal parse.
    uint32_t MemberCounts[kTableCount] = {};
    uint8_t CostBits[kTableCount] = {};

    void PriceFromCounts() {
        uint32_t c[kTableCount];
        // Every symbol keeps a price: one seen nowhere yet may still be the cheapest here.
        for (uint32_t i = 0; i < kTableCount; ++i) c[i] = MemberCounts[i] + 1;
        CodeLengths(c, kNC, 15, CostBits);
        CodeLengths(c + kNC, kDC, 15, CostBits + kNC);
        CodeLengths(c + kNC + kDC, kRC, 15, CostBits + kNC + kDC);
    }
    uint32_t MatchPrice(uint32_t length, uint32_t distance) const {
        const uint32_t adjust = (distance >= 0x2000) + (distance >= 0x40000);
        const uint32_t lc = CodeOf(kLenBase.V, length - adjust - 3), dc = CodeOf(kDistBase.V, distance - 1);
        return CostBits[270 + lc] + kLenBits[lc] + CostBits[kNC + dc] + kDistBits[dc];
    }
    uint32_t OldPrice(int back, uint32_t length, uint32_t distance, bool repeatsLast) const {
        if (repeatsLast) return CostBits[kRepeatLastSymbol];
        const uint32_t adjust = (distance >= 0x101) + (distance >= 0x2000) + (distance >= 0x40000);
        const uint32_t lc = CodeOf(kLenBase.V, length - adjust - 2);
        return CostBits[257 + back] + CostBits[kNC + kDC + lc] + kLenBits[lc];
    }
    uint32_t ShortPrice(uint32_t distance) const {
        const uint32_t c = CodeOf(kShortBase, distance - 1);
        return CostBits[261 + c] + kShortBits[c];
    }

    void Reset() {
        History.clear();
        Head.assign(size_t(1) << kHashBits, -1);
        Prev.clear();
        LastPair.assign(size_t(1) << 16, -1);
        Inserted = 0;
        memset(OldDist, 0, sizeof OldDist);
        OldDistPtr = LastDist = LastLength = 0;
        TablesLive = false;
        for (TRar20AudioChannel& a : Audio) a = TRar20AudioChannel();
        ChannelDelta = 0;
        memset(MemberCounts, 0, sizeof MemberCounts);
    }

    // Keeps only the last window of a long solid chain, with the chains rebuilt over it.
    void Trim() {
        if (History.size() <= kHistoryTrim) return;
        History.erase(History.begin(), History.end() - kWindow);
        Head.assign(size_t(1) << kHashBits, -1);
        LastPair.assign(size_t(1) << 16, -1);
        Prev.assign(History.size(), -1);
        Inserted = 0;
        InsertUpTo(History.size());
    }

    uint32_t Hash(size_t p) const {
        const uint8_t* h = History.data() + p;
        return ((uint32_t(h[0]) << 16 | uint32_t(h[1]) << 8 | h[2]) * 2654435761u) >> (32 - kHashBits);
    }

    void InsertUpTo(size_t end) {
        for (; Inserted < end; ++Inserted) {
            size_t p = Inserted;
            if (p + 2 < History.size()) {
                uint32_t h = Hash(p);
                Prev[p] = Head[h];
                Head[h] = static_cast<int32_t>(p);
            }
            if (p + 1 < History.size()) LastPair[uint32_t(History[p]) << 8 | History[p + 1]] = static_cast<int32_t>(p);
        }
    }

    uint32_t MatchLength(size_t p, size_t q, uint32_t limit) const {
        const uint8_t* a = History.data() + p;
        const uint8_t* b = History.data() + q;
        uint32_t n = 0;
        while (n < limit && a[n] == b[n]) ++n;
        return n;
    }

    // The longest match at p within limit bytes: length (0 when none) and distance.
    uint32_t Find(size_t p, uint32_t limit, int chain, uint32_t& distance) const {
        uint32_t best = 0;
        distance = 0;
        if (limit < 3) return 0;
        for (int32_t c = Head[Hash(p)]; c >= 0 && chain-- > 0; c = Prev[c]) {
            size_t d = p - static_cast<size_t>(c);
            if (d > kMaxDistance) break;
            if (History[c + best] != History[p + best]) continue;
            uint32_t len = MatchLength(p, static_cast<size_t>(c), limit);
            // A far match must be longer to be coded at all.
            uint32_t least = 3 + (d >= 0x2000) + (d >= 0x40000);
            if (len >= least && len > best) {
                best = len;
                distance = static_cast<uint32_t>(d);
                if (len >= kNiceLength || len == limit) break;
            }
        }
        return best;
    }

    void Push(uint8_t table, uint32_t symbol, uint32_t extra = 0, uint8_t bits = 0) {
        Tokens.push_back({table, bits, static_cast<uint16_t>(symbol), extra});
        const uint32_t k = (table == 0 ? 0 : table == 1 ? kNC : kNC + kDC) + symbol;
        Counts[k]++;
        MemberCounts[k]++;
    }

    void Copied(uint32_t length, uint32_t distance) {
        OldDist[OldDistPtr++ & 3] = distance;
        LastDist = distance;
        LastLength = length;
    }

    void PushMatch(uint32_t length, uint32_t distance) {
        uint32_t adjust = (distance >= 0x2000) + (distance >= 0x40000);
        uint32_t l = length - adjust - 3, lc = CodeOf(kLenBase.V, l);
        uint32_t d = distance - 1, dc = CodeOf(kDistBase.V, d);
        Push(0, 270 + lc, l - kLenBase.V[lc], kLenBits[lc]);
        Push(1, dc, d - kDistBase.V[dc], kDistBits[dc]);
        Copied(length, distance);
    }

    void PushOld(int back, uint32_t length) {
        uint32_t distance = OldDist[(OldDistPtr - (back + 1)) & 3];
        if (back == 0 && length == LastLength && distance == LastDist) {
            Push(0, kRepeatLastSymbol);
        } else {
            uint32_t adjust = (distance >= 0x101) + (distance >= 0x2000) + (distance >= 0x40000);
            uint32_t l = length - adjust - 2, lc = CodeOf(kLenBase.V, l);
            Push(0, 257 + back);
            Push(2, lc, l - kLenBase.V[lc], kLenBits[lc]);
        }
        Copied(length, distance);
    }

    void PushShort(uint32_t distance) {
        uint32_t d = distance - 1, c = CodeOf(kShortBase, d);
        Push(0, 261 + c, d - kShortBase[c], kShortBits[c]);
        Copied(2, distance);
    }

    // The best recent distance at p: its index back (or -1) and the length it gives.
    int FindOld(size_t p, uint32_t limit, uint32_t& length) const {
        int best = -1;
        length = 0;
        for (int b = 0; b < 4; ++b) {
            uint32_t d = OldDist[(OldDistPtr - (b + 1)) & 3];
            if (d == 0 || d > p || d > kMaxDistance) continue;
            uint32_t len = MatchLength(p, p - d, limit);
            uint32_t least = 2 + (d >= 0x101) + (d >= 0x2000) + (d >= 0x40000);
            if (len >= least && len > length) {
                length = len;
                best = b;
            }
        }
        return best;
    }

    // Writes the tables built from the pending tokens, then the tokens.
    void WriteBlock(TBitWriter& out) {
        Counts[kSwitchSymbol] += 1;  // always codable: a later block or solid member switches
        CodeLengths(Counts, kNC, 15, Lengths);
        CodeLengths(Counts + kNC, kDC, 15, Lengths + kNC);
        CodeLengths(Counts + kNC + kDC, kRC, 15, Lengths + kNC + kDC);
        CanonicalCodes(Lengths, kNC, Codes);
        CanonicalCodes(Lengths + kNC, kDC, Codes + kNC);
        CanonicalCodes(Lengths + kNC + kDC, kRC, Codes + kNC + kDC);

        out.Put(0, 1);  // not audio
        out.Put(0, 1);  // old lengths cleared
        WriteLengths(out, Lengths, kTableCount);
        TablesLive = true;

        static constexpr uint32_t kOffset[3] = {0, kNC, kNC + kDC};
        for (const TToken& k : Tokens) {
            uint32_t s = kOffset[k.Table] + k.Symbol;
            out.Put(Codes[s], Lengths[s]);
            out.Put(k.Extra, k.Bits);
        }
        Tokens.clear();
        memset(Counts, 0, sizeof Counts);
    }

    void SwitchTables(TBitWriter& out) { out.Put(Codes[kSwitchSymbol], Lengths[kSwitchSymbol]); }

    // Codes [p, end) as LZ tokens, writing a block whenever one fills; the last stays pending.
    void ParseLz(TBitWriter& out, size_t p, size_t end, int chain);
    // The same, choosing the tokens by their price (CostBits) over stretches of the data.
    void ParseOptimal(TBitWriter& out, size_t p, size_t end, int chain);
};

TRar20Packer::TRar20Packer() : I(new TImpl) { I->Reset(); }
TRar20Packer::~TRar20Packer() = default;

std::vector<uint8_t> TRar20Packer::Pack(const uint8_t* data, size_t size, bool solid) {
    TImpl& s = *I;
    if (!solid) s.Reset();
    // Nothing to code: the unpacker is never run on an empty member.
    if (size == 0) return {};
    s.Trim();
    std::vector<uint8_t> packed;
    TBitWriter out(packed);
    // A solid member starts on the previous member's tables: switch away from them at once.
    if (s.TablesLive) s.SwitchTables(out);
    const size_t start = s.History.size();
    s.History.insert(s.History.end(), data, data + size);
    s.Prev.resize(s.History.size(), -1);
    if (solid) {
        s.ParseLz(out, start, s.History.size(), ChainLimit);
    } else {
        // A quick parse prices the symbols for this member; the optimal parse then codes it
        // afresh with those prices, and once more with the prices of its own choices.
        std::vector<uint8_t> trial;
        TBitWriter scratch(trial);
        s.ParseLz(scratch, start, s.History.size(), ChainLimit);
        // Data that hardly packs (pictures and sound already compressed) gains nothing from
        // the slower parse: the quick one is kept as it is.
        if (size >= 1024 && s.Tokens.size() + trial.size() > size * 15 / 16) {
            s.InsertUpTo(s.History.size());
            s.WriteBlock(scratch);
            scratch.Align();
            return trial;
        }
        for (int pass = 0; pass < 2; ++pass) {
            s.PriceFromCounts();
            uint8_t prices[kTableCount];
            memcpy(prices, s.CostBits, sizeof prices);
            s.Reset();
            memcpy(s.CostBits, prices, sizeof prices);
            s.History.assign(data, data + size);
            s.Prev.assign(size, -1);
            s.ParseOptimal(pass == 0 ? scratch : out, 0, size, ChainLimit);
        }
    }
    s.InsertUpTo(s.History.size());
    s.WriteBlock(out);
    out.Align();
    return packed;
}

void TRar20Packer::TImpl::ParseOptimal(TBitWriter& out, size_t p, size_t end, int chain) {
    struct TRep {
        uint32_t Old[4];
        uint32_t Ptr, LastDist, LastLength;
    };
    enum : uint8_t { kLiteral, kMatch, kOld, kShort };
    struct TArrival {
        uint32_t Price;
        uint32_t From;
        uint32_t Length;
        uint32_t Distance;
        uint8_t Kind, Back;
        TRep Rep;
    };
    // Long enough that few matches are cut at its end (the next stretch then goes on at the
    // same distance for a few bits), short enough to stay in the cache.
    constexpr size_t kStretch = 4096;
    // Every shorter length of a match is priced as a place to stop; a longer one is taken whole
    // (its length costs hardly differ, and pricing them all is slow on long runs).
    constexpr uint32_t kPricedLengths = 32;
    constexpr uint32_t kLongMatch = 64;
    std::vector<TArrival> node(kStretch + 1);
    Tokens.clear();
    memset(Counts, 0, sizeof Counts);
    struct TCandidate {
        uint32_t Length, Distance;
    };
    std::vector<TCandidate> found;
    std::vector<TArrival> path;
    while (p < end) {
        if (Tokens.size() >= kBlockTokens) {
            Push(0, kSwitchSymbol);
            WriteBlock(out);
        }
        const size_t stop = std::min(end, p + kStretch), n = stop - p;
        for (size_t j = 0; j <= n; ++j) node[j].Price = UINT32_MAX;
        node[0].Price = 0;
        memcpy(node[0].Rep.Old, OldDist, sizeof OldDist);
        node[0].Rep.Ptr = OldDistPtr;
        node[0].Rep.LastDist = LastDist;
        node[0].Rep.LastLength = LastLength;
        for (size_t i = 0; i < n; ++i) {
            const TArrival here = node[i];
            const size_t pos = p + i;
            InsertUpTo(pos);
            const uint32_t limit = static_cast<uint32_t>(std::min<size_t>(kMaxLength, stop - pos));
            auto arrive = [&](uint32_t length, uint32_t price, uint8_t kind, uint8_t back, uint32_t distance) {
                TArrival& a = node[i + length];
                if (price >= a.Price) return;
                a.Price = price;
                a.From = static_cast<uint32_t>(i);
                a.Length = length;
                a.Distance = distance;
                a.Kind = kind;
                a.Back = back;
                a.Rep = here.Rep;
                if (kind != kLiteral) {
                    a.Rep.Old[a.Rep.Ptr++ & 3] = distance;
                    a.Rep.LastDist = distance;
                    a.Rep.LastLength = length;
                }
            };
            arrive(1, here.Price + CostBits[History[pos]], kLiteral, 0, 0);
            uint32_t longest = 0;
            for (int b = 0; b < 4; ++b) {
                const uint32_t d = here.Rep.Old[(here.Rep.Ptr - (b + 1)) & 3];
                if (d == 0 || d > pos || d > kMaxDistance) continue;
                const uint32_t len = MatchLength(pos, pos - d, limit);
                const uint32_t least = 2 + (d >= 0x101) + (d >= 0x2000) + (d >= 0x40000);
                for (uint32_t l = least; l <= len; l = l < kPricedLengths || l == len ? l + 1 : len)
                    arrive(l, here.Price + OldPrice(b, l, d, b == 0 && l == here.Rep.LastLength && d == here.Rep.LastDist),
                           kOld, static_cast<uint8_t>(b), d);
                longest = std::max(longest, len);
            }
            if (limit >= 2) {
                const int32_t q = LastPair[uint32_t(History[pos]) << 8 | History[pos + 1]];
                if (q >= 0 && static_cast<size_t>(q) < pos && pos - static_cast<size_t>(q) <= 256) {
                    const uint32_t d = static_cast<uint32_t>(pos - static_cast<size_t>(q));
                    arrive(2, here.Price + ShortPrice(d), kShort, 0, d);
                }
            }
            // Every length up to the longest match, each at the nearest distance that gives it.
            found.clear();
            if (limit >= 3) {
                uint32_t best = 0;
                int tries = chain;
                for (int32_t c = Head[Hash(pos)]; c >= 0 && tries-- > 0; c = Prev[c]) {
                    const size_t d = pos - static_cast<size_t>(c);
                    if (d > kMaxDistance) break;
                    if (History[c + best] != History[pos + best]) continue;
                    const uint32_t len = MatchLength(pos, static_cast<size_t>(c), limit);
                    if (len > best) {
                        best = len;
                        found.push_back({len, static_cast<uint32_t>(d)});
                        if (len >= kNiceLength || len == limit) break;
                    }
                }
            }
            uint32_t from = 3;
            for (const TCandidate& c : found) {
                const uint32_t least = 3 + (c.Distance >= 0x2000) + (c.Distance >= 0x40000);
                for (uint32_t l = std::max(from, least); l <= c.Length;
                     l = l < kPricedLengths || l == c.Length ? l + 1 : c.Length)
                    arrive(l, here.Price + MatchPrice(l, c.Distance), kMatch, 0, c.Distance);
                from = std::max(from, c.Length + 1);
                longest = std::max(longest, c.Length);
            }
            // A very long match is taken as it is: the bytes it covers need no search.
            if (longest >= kLongMatch) {
                const size_t to = i + longest;
                for (size_t j = i + 1; j < to; ++j) node[j].Price = UINT32_MAX;
                i = to - 1;
            }
        }
        path.clear();
        for (size_t j = n; j > 0; j = node[j].From) path.push_back(node[j]);
        for (size_t k = path.size(); k-- > 0;) {
            const TArrival& a = path[k];
            switch (a.Kind) {
            case kLiteral: Push(0, History[p + a.From]); break;
            case kMatch: PushMatch(a.Length, a.Distance); break;
            case kOld: PushOld(a.Back, a.Length); break;
            default: PushShort(a.Distance); break;
            }
        }
        p = stop;
    }
}

void TRar20Packer::TImpl::ParseLz(TBitWriter& out, size_t p, size_t end, int chain) {
    TImpl& s = *this;
    s.Tokens.clear();
    memset(s.Counts, 0, sizeof s.Counts);
    while (p < end) {
        if (s.Tokens.size() >= kBlockTokens) {
            s.Push(0, kSwitchSymbol);
            s.WriteBlock(out);
        }
        s.InsertUpTo(p);
        uint32_t limit = static_cast<uint32_t>(std::min<size_t>(kMaxLength, end - p));
        uint32_t dist = 0, len = s.Find(p, limit, chain, dist);
        uint32_t oldLen = 0;
        int back = s.FindOld(p, limit, oldLen);
        // A recent distance costs a few bits where a new one costs up to twenty.
        if (back >= 0 && oldLen + 1 >= len) {
            s.PushOld(back, oldLen);
            p += oldLen;
            continue;
        }
        if (len >= 3) {
            // One step of lazy evaluation: a longer match one byte on beats this one.
            if (len < kNiceLength && p + 1 < end) {
                s.InsertUpTo(p + 1);
                uint32_t nextDist = 0;
                uint32_t nextLen = s.Find(p + 1, static_cast<uint32_t>(std::min<size_t>(kMaxLength, end - p - 1)),
                                          chain, nextDist);
                if (nextLen > len + (nextDist > dist * 8 ? 1 : 0)) {
                    s.Push(0, s.History[p]);
                    ++p;
                    continue;
                }
            }
            s.PushMatch(len, dist);
            p += len;
            continue;
        }
        if (limit >= 2) {
            int32_t q = s.LastPair[uint32_t(s.History[p]) << 8 | s.History[p + 1]];
            if (q >= 0 && p - static_cast<size_t>(q) <= 256) {
                s.PushShort(static_cast<uint32_t>(p - static_cast<size_t>(q)));
                p += 2;
                continue;
            }
        }
        s.Push(0, s.History[p]);
        ++p;
    }
}

std::vector<uint8_t> TRar20Packer::PackAudio(const uint8_t* data, size_t size, size_t audioStart, uint32_t channels) {
    TImpl& s = *I;
    s.Reset();
    if (size == 0 || audioStart > size || channels < 1 || channels > 4) return {};
    std::vector<uint8_t> packed;
    TBitWriter out(packed);
    s.History.assign(data, data + size);
    s.Prev.assign(size, -1);
    // The header before the samples goes as LZ; the table switch then opens the audio blocks.
    if (audioStart > 0) {
        s.ParseLz(out, 0, audioStart, ChainLimit);
        s.Push(0, kSwitchSymbol);
        s.WriteBlock(out);
    }
    constexpr uint32_t kAudioCodes = 257, kEscape = 256;
    uint32_t channel = 0;
    std::vector<uint16_t> symbols;
    for (size_t b = audioStart; b < size;) {
        const size_t e = std::min(size, b + kAudioBlockBytes);
        const bool more = e < size;
        const uint32_t first = channel;
        uint32_t counts[4][kAudioCodes] = {};
        symbols.clear();
        for (size_t i = b; i < e; ++i) {
            const uint32_t sym = AudioSymbol(s.Audio[channel], s.ChannelDelta, data[i]);
            symbols.push_back(static_cast<uint16_t>(sym));
            counts[channel][sym]++;
            if (++channel == channels) channel = 0;
        }
        // The next block's tables are announced in the table of the channel that comes next.
        if (more) counts[channel][kEscape]++;
        uint8_t lengths[4 * kAudioCodes] = {};
        uint32_t codes[4 * kAudioCodes] = {};
        for (uint32_t c = 0; c < channels; ++c) {
            CodeLengths(counts[c], kAudioCodes, 15, lengths + c * kAudioCodes);
            CanonicalCodes(lengths + c * kAudioCodes, kAudioCodes, codes + c * kAudioCodes);
        }
        out.Put(1, 1);  // audio
        out.Put(0, 1);  // old lengths cleared
        out.Put(channels - 1, 2);
        WriteLengths(out, lengths, kAudioCodes * channels);
        uint32_t c = first;
        for (uint16_t sym : symbols) {
            const uint32_t k = c * kAudioCodes + sym;
            out.Put(codes[k], lengths[k]);
            if (++c == channels) c = 0;
        }
        if (more) out.Put(codes[channel * kAudioCodes + kEscape], lengths[channel * kAudioCodes + kEscape]);
        b = e;
    }
    out.Align();
    // The next member starts afresh: nothing here is kept for a solid follower.
    s.Reset();
    return packed;
}

std::vector<uint8_t> TRar20Packer::PackMember(const uint8_t* data, size_t size) {
    std::vector<uint8_t> best = Pack(data, size, false);
    size_t audioStart = 0;
    uint32_t channels = 0;
    if (FindWaveSamples(data, size, audioStart, channels)) {
        std::vector<uint8_t> audio = PackAudio(data, size, audioStart, channels);
        if (!audio.empty() && audio.size() < best.size()) best.swap(audio);
    }
    // Whichever won, the packer holds no state a solid member could continue.
    I->Reset();
    return best;
}

namespace {

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

}  // namespace

bool FindWaveSamples(const uint8_t* data, size_t size, size_t& start, uint32_t& channels) {
    if (size < 12 || memcmp(data, "RIFF", 4) != 0 || memcmp(data + 8, "WAVE", 4) != 0) return false;
    uint32_t byteChannels = 0;
    // Chunks are walked within the file whatever their sizes claim; a handful is plenty.
    size_t p = 12;
    for (int chunk = 0; chunk < 64 && p + 8 <= size; ++chunk) {
        const uint32_t length = Le32(data + p + 4);
        const size_t body = p + 8;
        if (memcmp(data + p, "fmt ", 4) == 0 && length >= 16 && body + 16 <= size) {
            const uint32_t format = Le16(data + body), count = Le16(data + body + 2), bits = Le16(data + body + 14);
            // Integer PCM only: byte deltas mean nothing for floating-point or coded samples.
            const bool pcm = format == 1 || format == 0xFFFE;
            byteChannels = pcm && bits >= 8 && bits <= 32 && bits % 8 == 0 ? count * (bits / 8) : 0;
        } else if (memcmp(data + p, "data", 4) == 0) {
            if (byteChannels < 1 || byteChannels > 4 || body >= size) return false;
            start = body;
            channels = byteChannels;
            return true;
        }
        p = body + length + (length & 1);
        if (p < body) return false;
    }
    return false;
}
