// The compressing writer: every archive it writes must unpack byte for byte with our reader and
// with libunarr (when installed), on text, binary and audio data, solid and not, and must be
// smaller than storing where the data allows it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "PackedTestSupport.h"
#include "Rar20Builder.h"
#include "packed/PackedArchive.h"
#include "packed/TRar20Packer.h"
#include "packed/TRarWriter.h"

using namespace packedtest;

namespace {

uint32_t Lcg(uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s >> 16;
}

std::vector<uint8_t> Text(size_t size) {
    static const char* words[] = {"<Node ", "name=\"", "Camera", "</Model>", "val=\"0.000000\"", "Trigger", "\n  ",
                                  "Position", "Data\\Textures\\", "grass", ".tga", "1.250000", "<Mesh>", "Walker"};
    std::string out;
    uint32_t s = 7;
    while (out.size() < size) out += words[Lcg(s) % (sizeof words / sizeof *words)];
    out.resize(size);
    return Bytes(out);
}

std::vector<uint8_t> Noise(size_t size, uint32_t seed) {
    std::vector<uint8_t> out(size);
    for (uint8_t& b : out) b = static_cast<uint8_t>(Lcg(seed));
    return out;
}

// A 16-bit stereo tone with a little noise, headed like a WAV file.
std::vector<uint8_t> Wave(size_t frames) {
    std::vector<uint8_t> out = Bytes("RIFF....WAVEfmt ");
    out.resize(44, 0);
    uint32_t s = 3;
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c) {
            int v = static_cast<int>(9000 * std::sin(double(i) * (c ? 0.031 : 0.047))) + int(Lcg(s) % 64) - 32;
            out.push_back(static_cast<uint8_t>(v));
            out.push_back(static_cast<uint8_t>(v >> 8));
        }
    return out;
}

// Long runs, repeats far apart (past 0x2000 and 0x40000, so lengths carry their adjustment) and
// repeats at recent distances, over more than one window and many table blocks.
std::vector<uint8_t> Structured(size_t size) {
    std::vector<uint8_t> base = Noise(0x50000, 11);
    std::vector<uint8_t> out;
    uint32_t s = 5;
    while (out.size() < size) {
        switch (Lcg(s) % 5) {
        case 0: out.insert(out.end(), 300 + Lcg(s) % 500, static_cast<uint8_t>(Lcg(s))); break;
        case 1: {
            size_t at = Lcg(s) % (base.size() - 600);
            out.insert(out.end(), base.begin() + at, base.begin() + at + 3 + Lcg(s) % 500);
            break;
        }
        case 2: out.push_back(static_cast<uint8_t>(Lcg(s))); break;
        case 3:
            for (int k = 0; k < 40; ++k) out.insert(out.end(), {uint8_t('a' + k % 3), uint8_t(k), 0, 0});
            break;
        default: {
            std::vector<uint8_t> n = Noise(1 + Lcg(s) % 64, s);
            out.insert(out.end(), n.begin(), n.end());
        }
        }
    }
    out.resize(size);
    return out;
}

// Few distinct bytes and almost no repeats: mostly literals, so a member runs over many table
// blocks.
std::vector<uint8_t> Nibbles(size_t size) {
    std::vector<uint8_t> out = Noise(size, 21);
    for (uint8_t& b : out) b &= 15;
    return out;
}

struct TMember {
    std::string name;
    std::vector<uint8_t> data;
};

std::vector<TMember> Corpus() {
    return {{"Data\\Scene.xml", Text(40000)},
            {"Data\\empty.txt", {}},
            {"Data\\one.bin", {42}},
            {"Data\\two.bin", {1, 1}},
            {"Data\\noise.jpg", Noise(70000, 1)},
            {"Data\\Sound\\tone.wav", Wave(60000)},
            {"Data\\big.bin", Structured(0x1C0000)},
            {"Data\\nibbles.bin", Nibbles(200000)},
            {"Data\\Scene2.xml", Text(20000)}};
}

std::vector<uint8_t> Write(const std::vector<TMember>& members, TRarPacking packing) {
    TRarWriter writer(packing);
    EXPECT_TRUE(writer.AddDirectory("Data"));
    for (const TMember& m : members) EXPECT_TRUE(writer.AddFile(m.name.c_str(), m.data.data(), m.data.size())) << m.name;
    return writer.Finish();
}

void ExpectBothReadersAgree(const std::vector<uint8_t>& image, const std::vector<TMember>& members) {
    // Ours: every member by name (in a solid archive each lookup unpacks the chain before it).
    for (const TMember& m : members) {
        PackedArchive archive = MakePackedArchive(image.data(), image.size());
        std::vector<uint8_t> out;
        ASSERT_TRUE(ExtractPackedFile(out, m.name.c_str(), archive, "")) << m.name;
        EXPECT_TRUE(out == m.data) << m.name << ": " << out.size() << " bytes back of " << m.data.size();
    }
#ifdef TAVIK_HAVE_UNARR
    std::vector<TUnarrMember> theirs = UnarrExtractAll(image);
    ASSERT_EQ(theirs.size(), members.size());  // libunarr does not list directories
    for (size_t i = 0; i < members.size(); ++i) {
        EXPECT_TRUE(theirs[i].ok) << theirs[i].name;
        EXPECT_TRUE(theirs[i].data == members[i].data) << theirs[i].name;
    }
#endif
}

TEST(RarPacker, CompressedArchivesUnpackByteForByteWithBothReaders) {
    const std::vector<TMember> members = Corpus();
    for (TRarPacking packing : {TRarPacking::Compress, TRarPacking::Solid}) {
        SCOPED_TRACE(packing == TRarPacking::Solid ? "solid" : "not solid");
        ExpectBothReadersAgree(Write(members, packing), members);
    }
}

TEST(RarPacker, PacksWhereItPaysAndStoresWhereItDoesNot) {
    const std::vector<TMember> members = Corpus();
    const std::vector<uint8_t> stored = Write(members, TRarPacking::Store);
    const std::vector<uint8_t> packed = Write(members, TRarPacking::Compress);
    const std::vector<uint8_t> solid = Write(members, TRarPacking::Solid);
    EXPECT_LT(packed.size(), stored.size() * 6 / 10);
    // Solid packs noise too (it grows a little), so it gains only on the many small members.
    EXPECT_LT(solid.size(), stored.size() * 6 / 10);

    PackedArchive archive = MakePackedArchive(packed.data(), packed.size());
    std::vector<PackedFileEntry> list;
    ASSERT_EQ(ListPackedFiles(archive, list), int(members.size()) + 1);
    for (const PackedFileEntry& e : list) {
        std::string name(e.name.data(), e.name.size());
        if (name == "Data\\noise.jpg" || name == "Data\\empty.txt" || name == "Data\\one.bin" ||
            name == "Data\\two.bin" || name == "Data") {
            EXPECT_EQ(e.method, 0x30) << name << " does not shrink, so it is stored";
        } else {
            EXPECT_EQ(e.method, 0x33) << name;
        }
        if (e.method == 0x33) {
            EXPECT_LT(e.pack_size, e.unp_size) << name;
        }
    }
    // Text shrinks well: a real fault in the match search or the tables shows here first.
    EXPECT_LT(list[1].pack_size * 4, list[1].unp_size);
}

TEST(RarPacker, SolidStreamPacksEveryMemberOnceBegun) {
    // Stored or empty members inside a solid stream make some readers restart it, so after the
    // first member every one is packed with the solid flag, even empty ones and ones that grow.
    std::vector<TMember> members = {{"a.bin", Noise(3000, 4)}, {"b.txt", {}}, {"c.txt", Text(5000)},
                                    {"d.bin", Noise(10, 9)},  {"e.txt", Text(5000)}};
    TRarWriter writer(TRarPacking::Solid);
    for (const TMember& m : members) ASSERT_TRUE(writer.AddFile(m.name.c_str(), m.data.data(), m.data.size()));
    const std::vector<uint8_t> image = writer.Finish();
    PackedArchive archive = MakePackedArchive(image.data(), image.size());
    std::vector<PackedFileEntry> list;
    ASSERT_EQ(ListPackedFiles(archive, list), 5);
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].method, 0x33) << i;
        EXPECT_EQ(list[i].head_flags & 0x10, i ? 0x10 : 0) << i;
    }
    ExpectBothReadersAgree(image, members);
}

// A real WAV file: RIFF header, a format chunk, an odd-sized chunk before the samples (so they
// start off the channel grid) and a tone with a little noise in each sample channel.
std::vector<uint8_t> WavFile(uint32_t channels, uint32_t bits, size_t frames, uint16_t format = 1) {
    auto put16 = [](std::vector<uint8_t>& v, uint32_t x) { v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8)}); };
    auto put32 = [&](std::vector<uint8_t>& v, uint32_t x) { put16(v, x), put16(v, x >> 16); };
    const uint32_t bytes = bits / 8, dataSize = uint32_t(frames * channels * bytes);
    std::vector<uint8_t> out = Bytes("RIFF");
    put32(out, 0);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    put16(out, format);
    put16(out, channels);
    put32(out, 22050);
    put32(out, 22050 * channels * bytes);
    put16(out, channels * bytes);
    put16(out, bits);
    out.insert(out.end(), {'n', 'o', 't', 'e'});
    put32(out, 3);
    out.insert(out.end(), {'a', 'b', 'c', 0});  // padded to even
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, dataSize);
    uint32_t s = 9;
    for (size_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < channels; ++c) {
            const double amplitude = bits == 8 ? 90 : 9000;
            int v = int(amplitude * std::sin(double(i) * (0.021 + 0.013 * c))) + int(Lcg(s) % 7) - 3;
            if (bits == 8) v += 128;
            for (uint32_t k = 0; k < bytes; ++k) out.push_back(uint8_t(uint32_t(v) >> (8 * k)));
        }
    const uint32_t riff = uint32_t(out.size() - 8);
    for (int k = 0; k < 4; ++k) out[4 + k] = uint8_t(riff >> (8 * k));
    return out;
}

TEST(RarPacker, WaveSamplesGoInAudioBlocksWhenThatPacksSmaller) {
    struct Case {
        uint32_t Channels, Bits, ByteChannels;
    };
    // Every count of byte channels the format has, each over several audio table blocks.
    const Case cases[] = {{1, 8, 1}, {2, 8, 2}, {1, 16, 2}, {1, 24, 3}, {2, 16, 4}};
    std::vector<TMember> members;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Channels) + " x " + std::to_string(c.Bits) + " bits");
        const std::vector<uint8_t> wav = WavFile(c.Channels, c.Bits, 3 * TRar20Packer::kAudioBlockBytes / (c.ByteChannels) / 2);
        size_t start = 0;
        uint32_t byteChannels = 0;
        ASSERT_TRUE(FindWaveSamples(wav.data(), wav.size(), start, byteChannels));
        EXPECT_EQ(start, 56u);
        EXPECT_EQ(byteChannels, c.ByteChannels);
        TRar20Packer packer;
        const size_t lz = packer.Pack(wav.data(), wav.size(), false).size();
        const size_t best = packer.PackMember(wav.data(), wav.size()).size();
        EXPECT_LT(best * 10, lz * 9) << "audio blocks should beat LZ on a tone by 10% at least";
        members.push_back({"Data\\Sound\\tone" + std::to_string(members.size()) + ".wav", wav});
    }
    members.push_back({"Data\\after.txt", Text(5000)});
    ExpectBothReadersAgree(Write(members, TRarPacking::Compress), members);
}

TEST(RarPacker, AudioBlocksCarryAnyBytesForAnyChannelCount) {
    // Noise drives the predictor's weights to their limits; a header of LZ before the samples
    // and none at all both hand over to audio cleanly.
    for (uint32_t channels = 1; channels <= 4; ++channels)
        for (size_t start : {size_t(0), size_t(45)}) {
            SCOPED_TRACE(std::to_string(channels) + " channels from " + std::to_string(start));
            std::vector<uint8_t> data = Text(start);
            const std::vector<uint8_t> noise = Noise(TRar20Packer::kAudioBlockBytes + 777, channels);
            data.insert(data.end(), noise.begin(), noise.end());
            TRar20Packer packer;
            const std::vector<uint8_t> packed = packer.PackAudio(data.data(), data.size(), start, channels);
            ASSERT_FALSE(packed.empty());
            const std::vector<TMember> members = {{"x.raw", data}};
            ExpectBothReadersAgree(BuildTestArchive({PackedMember("x.raw", packed, data)}), members);
        }
}

TEST(RarPacker, OnlyIntegerPcmWithFourByteChannelsAtMostIsAudio) {
    auto patched = [](std::vector<uint8_t> w, size_t at, std::vector<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), w.begin() + long(at));
        return w;
    };
    const std::vector<uint8_t> good = WavFile(2, 16, 100);
    struct Case {
        const char* What;
        std::vector<uint8_t> Data;
    };
    const Case refused[] = {
        {"float samples", WavFile(1, 32, 100, 3)},
        {"six byte channels", WavFile(2, 24, 100)},
        {"not RIFF", patched(good, 0, {'R', 'I', 'F', 'X'})},
        {"a chunk size past the end", patched(good, 40, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"a format chunk cut short", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"no samples after the data chunk", std::vector<uint8_t>(good.begin(), good.begin() + 56)},
        {"data before format", patched(good, 12, {'d', 'a', 't', 'a'})},
    };
    for (const Case& c : refused) {
        size_t start = 0;
        uint32_t channels = 0;
        EXPECT_FALSE(FindWaveSamples(c.Data.data(), c.Data.size(), start, channels)) << c.What;
    }
}

}  // namespace
