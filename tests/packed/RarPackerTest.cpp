// The compressing writer: every archive it writes must unpack byte for byte with our reader and
// with libunarr (when installed), on text, binary and audio data, solid and not, and must be
// smaller than storing where the data allows it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "PackedTestSupport.h"
#include "packed/PackedArchive.h"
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

}  // namespace
