// The RAR 2.0 unpacker on streams our own encoder builds: every token kind, table blocks with
// and without the keep-previous flag, solid archives, audio with 1 to 4 channels, tables sent
// at the very end of a member, and corrupt or truncated streams. libunarr, when installed,
// unpacks the same archives as a second opinion on the encoder and on us.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>

#include "PackedTestSupport.h"
#include "Rar20Builder.h"
#include "packed/PackedArchive.h"
#include "packed/TRar20Unpacker.h"

using namespace packedtest;

namespace {

// Data and the encoder steps that produce it, written side by side so a test states each
// token once: the data is grown by exactly what the token will repeat.
class TScript {
public:
    explicit TScript(uint32_t seed = 1) : Rng(seed) {}

    TScript& Literals(size_t n) {
        for (size_t i = 0; i < n; ++i) Data.push_back(static_cast<uint8_t>(Rng()));
        Steps.push_back([n](TRar20Encoder& e) { e.Literals(n); });
        return *this;
    }
    TScript& Match(uint32_t length, uint32_t distance) {
        Copy(length, distance);
        Steps.push_back([=](TRar20Encoder& e) { e.Match(length, distance); });
        Remember(length, distance);
        return *this;
    }
    TScript& RepeatLast() {
        Copy(LastLength, Dist[0]);
        Steps.push_back([](TRar20Encoder& e) { e.RepeatLast(); });
        Remember(LastLength, Dist[0]);
        return *this;
    }
    TScript& OldDistance(int back, uint32_t length) {
        uint32_t distance = Dist[back];
        Copy(length, distance);
        Steps.push_back([=](TRar20Encoder& e) { e.OldDistance(back, length); });
        Remember(length, distance);
        return *this;
    }
    TScript& ShortMatch(uint32_t distance) {
        Copy(2, distance);
        Steps.push_back([=](TRar20Encoder& e) { e.ShortMatch(distance); });
        Remember(2, distance);
        return *this;
    }
    TScript& Block(bool audio = false, int channels = 1, bool keep = false) {
        Steps.push_back([=](TRar20Encoder& e) { e.Block(audio, channels, keep); });
        return *this;
    }
    // Audio bytes: a sampled tone per channel with some noise, interleaved.
    TScript& Audio(size_t n, int channels) {
        for (size_t i = 0; i < n; ++i) {
            int ch = static_cast<int>(Data.size() % channels);
            double v = std::sin(static_cast<double>(Data.size() / channels) * (0.05 + 0.03 * ch)) * (40 + 20 * ch);
            Data.push_back(static_cast<uint8_t>(128 + static_cast<int>(v) + static_cast<int>(Rng() % 7) - 3));
        }
        Steps.push_back([n](TRar20Encoder& e) { e.AudioBytes(n); });
        return *this;
    }

    // Codes the steps since the last member as one member (continuing it when solid).
    std::vector<uint8_t> Encode(TRar20Encoder& e, bool solid, bool tablesForNext = false, bool nextAudio = false,
                                int nextChannels = 1) {
        Member.assign(Data.begin() + static_cast<long>(MemberStart), Data.end());
        MemberStart = Data.size();
        e.BeginMember(Member, solid);
        for (auto& step : Steps) step(e);
        Steps.clear();
        return e.EndMember(tablesForNext, nextAudio, nextChannels);
    }

    std::vector<uint8_t> Data;    // everything so far (a solid chain's whole history)
    std::vector<uint8_t> Member;  // the bytes of the member Encode made last

private:
    void Copy(uint32_t length, uint32_t distance) {
        for (uint32_t i = 0; i < length; ++i)
            Data.push_back(Data.size() >= distance ? Data[Data.size() - distance] : 0);
    }
    void Remember(uint32_t length, uint32_t distance) {
        Dist[3] = Dist[2], Dist[2] = Dist[1], Dist[1] = Dist[0], Dist[0] = distance;
        LastLength = length;
    }
    std::mt19937 Rng;
    size_t MemberStart = 0;
    std::vector<std::function<void(TRar20Encoder&)>> Steps;
    uint32_t Dist[4] = {};
    uint32_t LastLength = 0;
};

bool Extract(const std::vector<uint8_t>& image, const char* name, std::vector<uint8_t>& out) {
    PackedArchive archive = MakePackedArchive(image.data(), image.size());
    return ExtractPackedFile(out, name, archive, "");
}

// Unpacks every member through libunarr and compares with the expected bytes.
void ExpectLibunarrAgrees(const std::vector<uint8_t>& image, const std::vector<std::vector<uint8_t>>& expected) {
#ifdef TAVIK_HAVE_UNARR
    std::vector<TUnarrMember> theirs = UnarrExtractAll(image);
    ASSERT_EQ(theirs.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(theirs[i].ok) << theirs[i].name;
        EXPECT_EQ(theirs[i].data, expected[i]) << theirs[i].name;
    }
#else
    (void)image;
    (void)expected;
#endif
}

TEST(Rar20Stream, EveryTokenKindAndTableFormRoundTrips) {
    TScript s(3);
    s.Block();
    s.Literals(300).Match(3, 1).Match(258, 1).Match(40, 17).RepeatLast().OldDistance(1, 2).OldDistance(3, 70);
    for (uint32_t d : {1u, 4u, 5u, 8u, 9u, 16u, 17u, 32u, 33u, 64u, 65u, 128u, 129u, 192u, 193u, 256u}) s.ShortMatch(d);
    // Every length code, at a short distance.
    for (uint32_t len = 3; len <= 258; len += 7) s.Match(len, 200);
    // A new block: all lengths sent afresh, then one keeping the previous lengths.
    s.Block().Literals(100).Match(12, 300).Block(false, 1, true).Literals(50).OldDistance(0, 9);
    // Distances that add to the length (0x101, 0x2000, 0x40000) and the largest one.
    s.Literals(3000);
    while (s.Data.size() < 0x100000 + 600) s.Match(258, 3000);
    s.Literals(600).Match(3, 0x101).Match(4, 0x2000).Match(5, 0x40000).Match(258, 0x100000).OldDistance(0, 257);
    s.OldDistance(1, 5).OldDistance(3, 5).RepeatLast();

    TRar20Encoder enc;
    std::vector<uint8_t> packed = s.Encode(enc, false);
    ASSERT_TRUE(enc.Ok()) << enc.ErrorText();
    std::vector<uint8_t> image = BuildTestArchive({PackedMember("all.bin", packed, s.Data)});
    std::vector<uint8_t> out;
    ASSERT_TRUE(Extract(image, "all.bin", out));
    EXPECT_EQ(out, s.Data);
    ExpectLibunarrAgrees(image, {s.Data});
}

TEST(Rar20Stream, SolidMembersContinueWindowTablesAndDistances) {
    TRar20Encoder enc;
    TScript s(5);
    s.Block().Literals(500).Match(30, 100);
    std::vector<uint8_t> packedA = s.Encode(enc, false);
    std::vector<uint8_t> aData = s.Member;
    // b starts with no tables of its own, repeats a's last match and reaches back into a.
    s.RepeatLast().Match(200, 550).Literals(20).Block().Match(50, 400);
    std::vector<uint8_t> packedB = s.Encode(enc, true);
    std::vector<uint8_t> bData = s.Member;
    s.OldDistance(1, 100).Literals(10).Match(100, static_cast<uint32_t>(s.Data.size() - 5));
    std::vector<uint8_t> packedC = s.Encode(enc, true);
    std::vector<uint8_t> cData = s.Member;
    ASSERT_TRUE(enc.Ok()) << enc.ErrorText();

    std::vector<uint8_t> plain = {'s', 't', 'o', 'r', 'e', 'd'};
    std::vector<TTestMember> members = {PackedMember("a", packedA, aData), StoredMember("plain", plain),
                                        PackedMember("b", packedB, bData, true), PackedMember("c", packedC, cData, true)};
    std::vector<uint8_t> image = BuildTestArchive(members, 0x0008);
    std::vector<uint8_t> out;
    ASSERT_TRUE(Extract(image, "c", out));
    EXPECT_EQ(out, cData);
    ASSERT_TRUE(Extract(image, "b", out));
    EXPECT_EQ(out, bData);
    ASSERT_TRUE(Extract(image, "plain", out));
    EXPECT_EQ(out, plain);

    // One walk gives the same members.
    PackedArchive archive = MakePackedArchive(image.data(), image.size());
    std::vector<std::vector<uint8_t>> visited;
    EXPECT_TRUE(VisitPackedMembers(archive, [&](size_t, const PackedFileEntry&, const std::vector<uint8_t>& data, bool ok) {
        EXPECT_TRUE(ok);
        visited.push_back(data);
    }));
    EXPECT_EQ(visited, (std::vector<std::vector<uint8_t>>{aData, plain, bData, cData}));
    // libunarr starts afresh after a stored member, so it gets the chain without one.
    ExpectLibunarrAgrees(BuildTestArchive({members[0], members[2], members[3]}, 0x0008), {aData, bData, cData});

    // Without the archive's solid flag the later members lack their history and fail cleanly.
    std::vector<uint8_t> notSolid = BuildTestArchive(members, 0);
    EXPECT_FALSE(Extract(notSolid, "c", out));
    EXPECT_TRUE(out.empty());
    // An earlier member of an unsupported version spoils the solid chain.
    members[0].unpVer = 29;
    EXPECT_FALSE(Extract(BuildTestArchive(members, 0x0008), "c", out));
}

TEST(Rar20Stream, LentUnpackerServesCallsAsAFreshOneWould) {
    TRar20Encoder enc;
    TScript s(9);
    s.Block().Literals(300).Match(40, 120);
    std::vector<uint8_t> packedA = s.Encode(enc, false);
    std::vector<uint8_t> aData = s.Member;
    s.RepeatLast().Match(100, 310).Literals(15);
    std::vector<uint8_t> packedB = s.Encode(enc, true);
    std::vector<uint8_t> bData = s.Member;
    ASSERT_TRUE(enc.Ok()) << enc.ErrorText();
    std::vector<uint8_t> chain =
        BuildTestArchive({PackedMember("a", packedA, aData), PackedMember("b", packedB, bData, true)}, 0x0008);
    // b alone still says it continues a: it has no history to continue in a new call.
    std::vector<uint8_t> orphan = BuildTestArchive({PackedMember("b", packedB, bData, true)}, 0x0008);

    TRar20Unpacker unpacker;
    std::vector<uint8_t> out;
    for (int round = 0; round < 2; ++round) {
        PackedArchive a = MakePackedArchive(chain.data(), chain.size());
        ASSERT_TRUE(ExtractPackedFile(out, "b", a, "", &unpacker));
        EXPECT_EQ(out, bData);
    }
    PackedArchive a = MakePackedArchive(chain.data(), chain.size());
    ASSERT_TRUE(ExtractPackedFile(out, "a", a, "", &unpacker));
    EXPECT_EQ(out, aData);
    // The unpacker now holds a's window and tables, which must not carry over into this call.
    PackedArchive o = MakePackedArchive(orphan.data(), orphan.size());
    EXPECT_FALSE(ExtractPackedFile(out, "b", o, "", &unpacker));
    EXPECT_FALSE(Extract(orphan, "b", out));
    std::vector<std::vector<uint8_t>> visited;
    a = MakePackedArchive(chain.data(), chain.size());
    EXPECT_TRUE(VisitPackedMembers(
        a, [&](size_t, const PackedFileEntry&, const std::vector<uint8_t>& data, bool) { visited.push_back(data); },
        &unpacker));
    EXPECT_EQ(visited, (std::vector<std::vector<uint8_t>>{aData, bData}));
}

TEST(Rar20Stream, AudioBlocksWithOneToFourChannels) {
    for (int channels = 1; channels <= 4; ++channels) {
        SCOPED_TRACE(channels);
        TScript s(channels);
        // Long enough for the predictors to adapt many times (every 32 bytes per channel).
        s.Block(true, channels).Audio(3000, channels);
        s.Block(false).Literals(40).Match(20, 9);
        s.Block(true, channels, true).Audio(1000, channels);
        TRar20Encoder enc;
        std::vector<uint8_t> packed = s.Encode(enc, false);
        ASSERT_TRUE(enc.Ok()) << enc.ErrorText();
        std::vector<uint8_t> image = BuildTestArchive({PackedMember("wave.raw", packed, s.Data)});
        std::vector<uint8_t> out;
        ASSERT_TRUE(Extract(image, "wave.raw", out));
        EXPECT_EQ(out, s.Data);
        ExpectLibunarrAgrees(image, {s.Data});
    }
    // The channel count changes from four to two in the middle of a channel cycle.
    TScript s(9);
    s.Block(true, 4).Audio(1003, 4).Block(true, 2).Audio(500, 2);
    TRar20Encoder enc;
    std::vector<uint8_t> packed = s.Encode(enc, false);
    ASSERT_TRUE(enc.Ok()) << enc.ErrorText();
    std::vector<uint8_t> out;
    ASSERT_TRUE(Extract(BuildTestArchive({PackedMember("mix.raw", packed, s.Data)}), "mix.raw", out));
    EXPECT_EQ(out, s.Data);
}

TEST(Rar20Stream, TablesSentAtTheVeryEndOfAMember) {
    // Member one ends with the escape and a new (audio) table block; member two, solid, codes
    // straight away with it. Then the same from audio back to LZ.
    TRar20Encoder enc;
    TScript s(11);
    s.Block().Literals(200).Match(100, 50);
    std::vector<uint8_t> packedA = s.Encode(enc, false, true, true, 3);
    std::vector<uint8_t> aData = s.Member;
    s.Audio(900, 3);
    std::vector<uint8_t> packedB = s.Encode(enc, true, true, false);
    std::vector<uint8_t> bData = s.Member;
    s.Match(64, 1000).Literals(5);
    std::vector<uint8_t> packedC = s.Encode(enc, true, true);  // tables after the last member too
    std::vector<uint8_t> cData = s.Member;
    ASSERT_TRUE(enc.Ok()) << enc.ErrorText();

    std::vector<uint8_t> image = BuildTestArchive(
        {PackedMember("a", packedA, aData), PackedMember("b", packedB, bData, true), PackedMember("c", packedC, cData, true)},
        0x0008);
    std::vector<uint8_t> out;
    ASSERT_TRUE(Extract(image, "a", out));
    EXPECT_EQ(out, aData);
    ASSERT_TRUE(Extract(image, "b", out));
    EXPECT_EQ(out, bData);
    ASSERT_TRUE(Extract(image, "c", out));
    EXPECT_EQ(out, cData);
    // (libunarr never reads tables behind the end of a member, so it has no opinion here.)

    // Tables cut off at the end of a member leave that member whole but the next one unusable.
    std::vector<uint8_t> cut(packedA.begin(), packedA.end() - 20);
    std::vector<uint8_t> broken = BuildTestArchive(
        {PackedMember("a", cut, aData), PackedMember("b", packedB, bData, true)}, 0x0008);
    EXPECT_TRUE(Extract(broken, "a", out));
    EXPECT_FALSE(Extract(broken, "b", out));
}

// A member made of mixed tokens, used by the damage tests below.
struct TSample {
    std::vector<uint8_t> data, packed;
};

TSample MakeSample() {
    TScript s(21);
    s.Block().Literals(400).Match(100, 300).RepeatLast().ShortMatch(7).Block(true, 2).Audio(600, 2);
    s.Block(false, 1, true).Literals(80).OldDistance(2, 30);
    TRar20Encoder enc;
    TSample sample;
    sample.packed = s.Encode(enc, false);
    sample.data = s.Data;
    EXPECT_TRUE(enc.Ok()) << enc.ErrorText();
    return sample;
}

TEST(Rar20Stream, DataEndingEarlyFailsAtEveryLength) {
    TSample sample = MakeSample();
    std::vector<uint8_t> out;
    for (size_t len = 0; len < sample.packed.size(); ++len) {
        std::vector<uint8_t> cut(sample.packed.begin(), sample.packed.begin() + static_cast<long>(len));
        TTestMember m = PackedMember("m", cut, sample.data);
        EXPECT_FALSE(Extract(BuildTestArchive({m}), "m", out)) << len;
        EXPECT_TRUE(out.empty());
    }
    ASSERT_TRUE(Extract(BuildTestArchive({PackedMember("m", sample.packed, sample.data)}), "m", out));
    EXPECT_EQ(out, sample.data);
}

TEST(Rar20Stream, CorruptStreamsFailInBoundedTime) {
    TSample sample = MakeSample();
    std::mt19937 rng(99);
    std::vector<uint8_t> out;
    auto start = std::chrono::steady_clock::now();
    // Flipped bits anywhere: the stream's structure or the CRC catches the damage; a flip the
    // stream never reads (padding) changes nothing.
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<uint8_t> bad = sample.packed;
        size_t at = rng() % bad.size();
        bad[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
        if (Extract(BuildTestArchive({PackedMember("m", bad, sample.data)}), "m", out)) {
            EXPECT_EQ(out, sample.data);
        }
    }
    // Noise, zeros and ones claiming a large output: tables of nothing but zero lengths, codes
    // that are never complete; each attempt ends when its input does.
    std::vector<std::vector<uint8_t>> junk = {std::vector<uint8_t>(4096, 0), std::vector<uint8_t>(4096, 0xFF)};
    for (int i = 0; i < 20; ++i) {
        std::vector<uint8_t> noise(1 + rng() % 5000);
        for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
        junk.push_back(noise);
    }
    for (const std::vector<uint8_t>& j : junk) {
        TTestMember m = PackedMember("m", j, {});
        m.unpSize = static_cast<uint32_t>(j.size() * 2000);
        EXPECT_FALSE(Extract(BuildTestArchive({m}), "m", out));
    }
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 60.0);  // a hang guard, not a speed goal
}

TEST(Rar20Stream, EndlessTableSwitchesEndWithTheirData) {
    // Nothing but escapes and new tables: no output ever, so only the end of the data stops it.
    std::vector<uint8_t> data = {'x'};
    TRar20Encoder enc;
    enc.BeginMember(data, false);
    enc.Block();
    for (int i = 0; i < 3000; ++i) enc.Block(i % 3 == 0, 1 + i % 4, i % 2 == 0);
    enc.Block();
    enc.Literals(1);
    std::vector<uint8_t> packed = enc.EndMember();
    ASSERT_TRUE(enc.Ok()) << enc.ErrorText();
    std::vector<uint8_t> out;
    ASSERT_TRUE(Extract(BuildTestArchive({PackedMember("m", packed, data)}), "m", out));
    EXPECT_EQ(out, data);
    // The same stream cut before its one literal, while claiming a megabyte.
    std::vector<uint8_t> cut(packed.begin(), packed.end() - 8);
    TTestMember m = PackedMember("m", cut, data);
    m.unpSize = 1 << 20;
    EXPECT_FALSE(Extract(BuildTestArchive({m}), "m", out));
}

TEST(Rar20Stream, RepeatCodeBeforeAnyLengthIsRefused) {
    // A table block whose first code-length symbol is "repeat the previous length".
    // Header: LZ, fresh; code-length code with only symbol 16 (length 1); then symbol 16.
    std::vector<uint8_t> bits;
    auto put = [&bits](uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) bits.push_back((v >> i) & 1);
    };
    put(0, 2);
    for (int i = 0; i < 19; ++i) put(i == 16 ? 1 : 0, 4);
    put(0, 1);
    put(3, 2);
    while (bits.size() % 8 || bits.size() < 200) bits.push_back(0);
    std::vector<uint8_t> packed;
    for (size_t i = 0; i < bits.size(); i += 8) {
        uint8_t b = 0;
        for (int k = 0; k < 8; ++k) b = static_cast<uint8_t>((b << 1) | bits[i + k]);
        packed.push_back(b);
    }
    TRar20Unpacker unpacker;
    std::vector<uint8_t> out(10);
    uint64_t produced = 0;
    EXPECT_FALSE(unpacker.Unpack(packed.data(), packed.size(), out.size(), false, out.data(), produced));
    EXPECT_EQ(produced, 0u);
}

TEST(Rar20Stream, OutputNeverPassesTheDeclaredSize) {
    // A stream for 1000 bytes in a member that declares 600: the unpacker stops at 600 and the
    // CRC (of the 1000 bytes) then refuses the member.
    TScript s(4);
    s.Block().Literals(100).Match(258, 50).Match(258, 50).Match(258, 50).Literals(126);
    TRar20Encoder enc;
    std::vector<uint8_t> packed = s.Encode(enc, false);
    ASSERT_TRUE(enc.Ok()) << enc.ErrorText();
    TRar20Unpacker unpacker;
    std::vector<uint8_t> out(600);
    uint64_t produced = 0;
    EXPECT_TRUE(unpacker.Unpack(packed.data(), packed.size(), 600, false, out.data(), produced));
    EXPECT_EQ(produced, 600u);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), s.Data.begin()));
    TTestMember m = PackedMember("m", packed, s.Data);
    m.unpSize = 600;
    EXPECT_FALSE(Extract(BuildTestArchive({m}), "m", out));
}

}  // namespace
