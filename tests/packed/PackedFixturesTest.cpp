// The shared RAR 2.0 fixtures: real archives (LZ, audio, stored with comments) and one made by
// a writer like ours. Every member must come out byte for byte.
#include <gtest/gtest.h>

#include <algorithm>

#include "PackedTestSupport.h"
#include "Rar20Builder.h"
#include "Sha256.h"
#include "packed/PackedArchive.h"

using namespace packedtest;

namespace {

// One expected member: where it is stored, and the size, CRC-32 and SHA-256 its extracted bytes
// must have. The member text is passed to the lookup as it stands.
struct TFixtureMember {
    const char* archive;
    const char* member;
    uint32_t size;
    uint32_t crc;
    const char* sha256;
};

// The boat WAV and the licence appear under two archives with identical sizes and digests, so both
// packings must decode to the same bytes. For the empty member, CRC 0 and the SHA-256 of no input
// are the correct values, not blanks.
const TFixtureMember kMembers[] = {
    {"junrar_boat_audio20.rar", "BoatModernEnglish.wav", 56464, 0x82d2ed89,
     "0aeeb3c12f01d7089ca83eb321d5a54673ba0e6011231f5bc1fa10102ea3d797"},
    {"junrar_boat_audio20.rar", "LICENSE.txt", 107, 0x8eaf20c4,
     "ad43c21d4e68b2dcd345bf2dfe6f40082d1a54f8ba9e61b629ad5adcefa01ff1"},
    {"junrar_boat_regular20.rar", "BoatModernEnglish.wav", 56464, 0x82d2ed89,
     "0aeeb3c12f01d7089ca83eb321d5a54673ba0e6011231f5bc1fa10102ea3d797"},
    {"junrar_boat_regular20.rar", "LICENSE.txt", 107, 0x8eaf20c4,
     "ad43c21d4e68b2dcd345bf2dfe6f40082d1a54f8ba9e61b629ad5adcefa01ff1"},
    {"rarfile_rar202-comment-nopsw.rar", "FILE1.TXT", 7, 0x7a197dba,
     "2b69a7f7ba9698a49a49a33d4857610b4408109ff096e5d5ec2a1394cf33314a"},
    {"rarfile_rar202-comment-nopsw.rar", "FILE2.TXT", 7, 0x785fc3e3,
     "24040d7b811b76bf0b32993100e66d4d2dadd90ca3e5d250c17a0f20491a3531"},
    {"generated_stored.rar", "Data\\cfg\\settings.txt", 18, 0x7744dbe8,
     "8f20c5ac00b1e5f5c3b0bbab70d04883feaa194743ad6541a22c4921fd6bf28c"},
    {"generated_stored.rar", "Data\\Bitmap\\Preview.bmp", 48, 0x05202171,
     "4dbdc2b2b62cb00749785bc84202236dbc3777d74660611b8e58812f0cfde6c3"},
    {"generated_stored.rar", "Data\\Scene.xml", 3100, 0x97ed636c,
     "da5ebd72f42bf627401a1d961f762cf5026579cfe283105659d6fc745989a013"},
    {"generated_stored.rar", "Data\\empty.bin", 0, 0x00000000,
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
};

// GTEST_SKIP returns from the function it stands in, so this has to be used directly in a test
// body; inside a helper, only the helper would end and the test would run on.
#define REQUIRE_FIXTURES() \
    if (!HaveFixtures()) GTEST_SKIP() << "RAR fixtures not found at " << FixtureDir()

TEST(PackedFixtures, EveryMemberExtractsByteForByte) {
    REQUIRE_FIXTURES();
    for (const TFixtureMember& m : kMembers) {
        // The rows share the same assertion lines, so the trace is what tells which archive and
        // member failed.
        SCOPED_TRACE(std::string(m.archive) + " " + m.member);
        std::vector<uint8_t> image = ReadFixture(m.archive);
        ASSERT_FALSE(image.empty());
        PackedArchive archive = MakePackedArchive(image.data(), image.size());
        std::vector<uint8_t> out;
        // A failed extraction ends the whole test and leaves later rows unchecked, while the
        // EXPECT checks below let the loop go on.
        ASSERT_TRUE(ExtractPackedFile(out, m.member, archive, ""));
        EXPECT_EQ(out.size(), m.size);
        EXPECT_EQ(TestCrc32(out), m.crc);
        EXPECT_EQ(Sha256Hex(out), m.sha256);
    }
}

TEST(PackedFixtures, ListingCopiesTheHeaders) {
    REQUIRE_FIXTURES();
    std::vector<uint8_t> image = ReadFixture("generated_stored.rar");
    PackedArchive archive = MakePackedArchive(image.data(), image.size());
    std::vector<PackedFileEntry> list;
    // Must be fatal: the loop below indexes six entries.
    ASSERT_EQ(ListPackedFiles(archive, list), 6);
    const char* names[] = {"Data", "Data\\cfg", "Data\\cfg\\settings.txt", "Data\\Bitmap\\Preview.bmp", "Data\\Scene.xml",
                           "Data\\empty.bin"};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(list[i].name, names[i]);
        EXPECT_EQ(list[i].name_size, list[i].name.size());
        EXPECT_EQ(list[i].unp_ver, 20);
        EXPECT_EQ(list[i].method, 0x30);
        EXPECT_EQ(list[i].host_os, 0);
        // DOS date and time: the high word 0x2821 is 20 * 512 + 1 * 32 + 1, meaning 1980 + 20,
        // month 1, day 1; the low word 0 is midnight.
        EXPECT_EQ(list[i].file_time, 0x28210000u);  // 2000-01-01 00:00:00
        EXPECT_TRUE(list[i].head_crc_ok);
        EXPECT_EQ(list[i].IsDirectory(), i < 2);
    }
    EXPECT_EQ(list[0].attr, 0x10u);
    // The 0xE0 bits mark a directory; 0x8000 alone is what a plain file carries.
    EXPECT_EQ(list[0].head_flags, 0x80E0);
    EXPECT_EQ(list[3].unp_size, 48u);
    // Method 0x30 stores without compression, so packed and unpacked sizes agree.
    EXPECT_EQ(list[3].pack_size, 48u);
    EXPECT_EQ(list[3].file_crc, 0x05202171u);

    // The archive comment in the main header is stepped over; the file comments inside the
    // file headers do not shift the names.
    std::vector<uint8_t> commented = ReadFixture("rarfile_rar202-comment-nopsw.rar");
    PackedArchive c = MakePackedArchive(commented.data(), commented.size());
    // The vector still holds the six entries from above, so the checks on list[0] and list[1] also
    // need the call to replace old contents rather than append.
    ASSERT_EQ(ListPackedFiles(c, list), 2);
    EXPECT_EQ(list[0].name, "FILE1.TXT");
    EXPECT_EQ(list[1].name, "FILE2.TXT");
    EXPECT_EQ(list[1].file_crc, 0x785fc3e3u);
    // Their header checks cover the header up to the name, as the format computes them.
    EXPECT_TRUE(list[0].head_crc_ok);
    EXPECT_TRUE(list[1].head_crc_ok);

    std::vector<uint8_t> audio = ReadFixture("junrar_boat_audio20.rar");
    PackedArchive a = MakePackedArchive(audio.data(), audio.size());
    ASSERT_EQ(ListPackedFiles(a, list), 2);
    // 0x35 is the strongest compression method, unlike the stored 0x30 above; 27902 packed bytes
    // stand for 56464.
    EXPECT_EQ(list[0].method, 0x35);
    EXPECT_EQ(list[0].pack_size, 27902u);
    EXPECT_EQ(list[0].unp_size, 56464u);
}

#ifdef TAVIK_HAVE_UNARR
// Compares our extraction with an independent decoder, so agreement here does not rest on the
// digests in the table.
TEST(PackedFixtures, LibunarrAgrees) {
    REQUIRE_FIXTURES();
    for (const char* name : {"junrar_boat_audio20.rar", "junrar_boat_regular20.rar", "generated_stored.rar"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> image = ReadFixture(name);
        PackedArchive archive = MakePackedArchive(image.data(), image.size());
        std::vector<PackedFileEntry> list;
        // The count is not checked here; an empty list would leave checked at 0 and fail the last
        // expectation.
        ListPackedFiles(archive, list);
        size_t checked = 0;
        for (const TUnarrMember& m : UnarrExtractAll(image)) {
            if (!m.ok) continue;
            // The list index doubles as the member position for extraction, and directories count:
            // in generated_stored.rar the first file is at position 2.
            for (size_t i = 0; i < list.size(); ++i) {
                std::string ourName = list[i].name;
                // Both names are brought to forward slashes, since the two readers may spell
                // separators differently; letter case must still agree.
                std::replace(ourName.begin(), ourName.end(), '\\', '/');
                std::string theirName = m.name;
                std::replace(theirName.begin(), theirName.end(), '\\', '/');
                if (list[i].IsDirectory() || ourName != theirName) continue;
                std::vector<uint8_t> ours;
                ASSERT_TRUE(ExtractPackedMember(ours, i, archive));
                EXPECT_EQ(ours, m.data) << m.name;
                ++checked;
            }
        }
        // Without this the test would pass when no names matched or every member was skipped.
        EXPECT_GE(checked, 2u);
    }
}
#endif

}  // namespace
