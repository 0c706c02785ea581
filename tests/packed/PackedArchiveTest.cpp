// The archive layer: name matching, lookups, listing, the writer, and every way an image can be
// malformed (each must fail cleanly with nothing returned).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>

#include "PackedTestSupport.h"
#include "Rar20Builder.h"
#include "packed/PackedArchive.h"
#include "packed/TRarWriter.h"

using namespace packedtest;

namespace {

std::vector<uint8_t> Numbers(size_t n) {
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), uint8_t(0));
    return v;
}

// The data tree the screensaver reads, made by our writer.
std::vector<uint8_t> SampleArchive() {
    TRarWriter w;
    w.AddDirectory("Data");
    w.AddDirectory("Data\\cfg");
    w.AddFile("Data\\cfg\\settings.txt", "volume=80\r\n", 11);
    std::vector<uint8_t> preview = Numbers(48);
    w.AddFile("Data/Bitmap/Preview.bmp", preview.data(), preview.size());
    w.AddFile("Data\\empty.bin", nullptr, 0);
    return w.Finish();
}

bool Lookup(const std::vector<uint8_t>& image, const char* name, std::vector<uint8_t>& out) {
    PackedArchive archive = MakePackedArchive(image.data(), image.size());
    return ExtractPackedFile(out, name, archive, "");
}

TEST(PackedArchive, NamesMatchAcrossSeparatorsAndLetterCase) {
    struct Case {
        const char* lookup;
        const char* stored;
        bool match;
    } cases[] = {
        {"Data/Bitmap/Preview.bmp", "Data\\Bitmap\\Preview.bmp", true},
        {"DATA\\CFG\\SETTINGS.TXT", "Data\\cfg\\settings.txt", true},
        {"Data_cfg_settings.txt", "Data\\cfg\\settings.txt", true},  // "_" reads as a separator
        {"Data\\cfg\\settings.txt", "Data/cfg/settings.txt", true},
        {"Data\\cfg\\settings.tx", "Data\\cfg\\settings.txt", false},
        {"Data\\cfg\\settings.txt ", "Data\\cfg\\settings.txt", false},
        {"", "", true},
        {"\xC4\xE4", "\xC4\xE4", true},  // bytes beyond ASCII compare as they are
        {"\xE4", "\xC4", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PackedNameMatches(c.lookup, c.stored, strlen(c.stored)), c.match) << c.lookup << " / " << c.stored;
    // Longer names than 259 characters never match, even the same text.
    std::string limit(259, 'a'), tooLong(260, 'a');
    EXPECT_TRUE(PackedNameMatches(limit.c_str(), limit.data(), limit.size()));
    EXPECT_FALSE(PackedNameMatches(tooLong.c_str(), tooLong.data(), tooLong.size()));
    EXPECT_FALSE(PackedNameMatches(nullptr, "a", 1));
}

TEST(PackedArchive, LookupsOfTheDataTree) {
    std::vector<uint8_t> image = SampleArchive();
    std::vector<uint8_t> out;
    ASSERT_TRUE(Lookup(image, "Data/Bitmap/Preview.bmp", out));
    EXPECT_EQ(out, Numbers(48));  // a stored member of 48 bytes, byte for byte
    ASSERT_TRUE(Lookup(image, "DATA\\CFG\\SETTINGS.TXT", out));
    EXPECT_EQ(out, Bytes("volume=80\r\n"));
    ASSERT_TRUE(Lookup(image, "data/empty.bin", out));
    EXPECT_TRUE(out.empty());
    // Directories and absent names are not files.
    EXPECT_FALSE(Lookup(image, "Data\\cfg", out));
    EXPECT_FALSE(Lookup(image, "Data\\Scene.xml", out));
    EXPECT_TRUE(out.empty());

    // One archive value serves several calls in a row: each starts from the top.
    PackedArchive archive = MakePackedArchive(image.data(), image.size());
    for (const char* name : {"Data\\empty.bin", "Data\\cfg\\settings.txt", "Data\\Bitmap\\Preview.bmp"}) {
        EXPECT_TRUE(ExtractPackedFile(out, name, archive, "")) << name;
        EXPECT_GT(archive.offset, 0u);
    }
}

TEST(PackedArchive, FirstMatchingMemberWins) {
    std::vector<uint8_t> image = BuildTestArchive({StoredMember("Data\\a_b.txt", Bytes("first")),
                                                   StoredMember("DATA/A/B.TXT", Bytes("second")),
                                                   StoredMember("Data\\a\\b.txt", Bytes("third"))});
    std::vector<uint8_t> out;
    ASSERT_TRUE(Lookup(image, "data/a/b.txt", out));
    EXPECT_EQ(out, Bytes("first"));
    // By position every one of them is reachable.
    PackedArchive archive = MakePackedArchive(image.data(), image.size());
    ASSERT_TRUE(ExtractPackedMember(out, 2, archive));
    EXPECT_EQ(out, Bytes("third"));
    EXPECT_FALSE(ExtractPackedMember(out, 3, archive));
}

TEST(PackedArchive, MembersThatCannotBeReturned) {
    std::vector<uint8_t> data = Bytes("configuration text");
    auto tryMember = [&](TTestMember m) {
        std::vector<uint8_t> out;
        bool ok = Lookup(BuildTestArchive({m}), m.name.c_str(), out);
        EXPECT_TRUE(ok || out.empty());
        return ok;
    };
    TTestMember good = StoredMember("f", data);
    EXPECT_TRUE(tryMember(good));

    TTestMember m = good;
    m.crc ^= 1;  // CRC mismatch: reported as not found
    EXPECT_FALSE(tryMember(m));
    for (uint8_t version : {12, 21, 29, 36}) {
        m = good;
        m.unpVer = version;
        EXPECT_FALSE(tryMember(m)) << int(version);
    }
    for (uint8_t version : {13, 15, 20}) {
        m = good;
        m.unpVer = version;
        EXPECT_TRUE(tryMember(m)) << int(version);
    }
    m = good;
    m.flags |= 0x0004;  // encrypted
    EXPECT_FALSE(tryMember(m));
    m = good;
    m.unpSize += 1;  // claims more than the stored bytes hold
    EXPECT_FALSE(tryMember(m));
    m = good;
    m.unpSize = 0xFFFFFFFF;
    EXPECT_FALSE(tryMember(m));
    m = good;
    m.unpSize = 6;  // stored bytes beyond the size are not part of the file
    m.crc = TestCrc32(Bytes("config"));
    EXPECT_TRUE(tryMember(m));
    // A packed member claiming far more than its data could hold is refused before anything
    // is allocated for it.
    m = PackedMember("f", std::vector<uint8_t>(10, 0x55), {});
    m.unpSize = 0xFFFFFFF0;
    EXPECT_FALSE(tryMember(m));
}

TEST(PackedArchive, FieldsBetweenNameAndDataAreSkipped) {
    // A file comment (or salt, or extended time) inside the header sits between the name and
    // the data; the data starts where the header ends.
    TTestMember m = StoredMember("note.txt", Bytes("payload"));
    m.flags |= 0x0008;
    m.extra = Bytes("file comment bytes");
    std::vector<uint8_t> out;
    ASSERT_TRUE(Lookup(BuildTestArchive({m}), "note.txt", out));
    EXPECT_EQ(out, Bytes("payload"));
}

TEST(PackedArchive, ImagesThatAreNotArchives) {
    std::vector<uint8_t> good = SampleArchive();
    std::vector<std::vector<uint8_t>> images = {
        {},
        Bytes("Rar!"),
        Bytes("RE~^ an archive of the old format"),
        Bytes("MZ and then a program"),
        std::vector<uint8_t>(good.begin(), good.begin() + 7),  // marker alone
    };
    std::vector<uint8_t> wrongMarker = good;
    wrongMarker[6] = 0x01;  // the marker of a later format
    images.push_back(wrongMarker);
    std::vector<uint8_t> wrongMainType = good;
    wrongMainType[9] = 0x74;
    images.push_back(wrongMainType);
    for (const std::vector<uint8_t>& image : images) {
        PackedArchive archive = MakePackedArchive(image.data(), image.size());
        std::vector<uint8_t> out;
        std::vector<PackedFileEntry> list;
        EXPECT_FALSE(ExtractPackedFile(out, "Data\\cfg\\settings.txt", archive, ""));
        EXPECT_EQ(ListPackedFiles(archive, list), 0);
        EXPECT_TRUE(list.empty());
    }
    PackedArchive none;
    std::vector<uint8_t> out;
    EXPECT_FALSE(ExtractPackedFile(out, "x", none, ""));

    // The other marker is taken as well.
    std::vector<uint8_t> alt = good;
    memcpy(alt.data(), "UniquE!", 7);
    EXPECT_TRUE(Lookup(alt, "Data\\cfg\\settings.txt", out));
}

TEST(PackedArchive, TruncatedImagesAtEveryLength) {
    std::vector<uint8_t> image = SampleArchive();
    PackedArchive whole = MakePackedArchive(image.data(), image.size());
    std::vector<PackedFileEntry> list;
    ASSERT_EQ(ListPackedFiles(whole, list), 5);
    // Where each member's block starts; a member's data ends where the next block starts.
    std::vector<size_t> starts;
    VisitPackedMembers(whole, [&](size_t, const PackedFileEntry&, const std::vector<uint8_t>&, bool) {
        starts.push_back(whole.offset);
    });
    ASSERT_EQ(starts.size(), 5u);
    std::vector<size_t> dataEnd;
    for (size_t i = 0; i < 5; ++i) dataEnd.push_back(i + 1 < 5 ? starts[i + 1] : image.size() - 7);
    const char* files[] = {"Data\\cfg\\settings.txt", "Data\\Bitmap\\Preview.bmp", "Data\\empty.bin"};
    for (size_t len = 0; len < image.size(); ++len) {
        PackedArchive cut = MakePackedArchive(image.data(), len);
        // An image cut exactly behind a member is a shorter archive; any other cut is damage.
        int expected = 0;
        for (size_t i = 0; i < 5; ++i)
            if (dataEnd[i] == len) expected = static_cast<int>(i + 1);
        EXPECT_EQ(ListPackedFiles(cut, list), expected) << len;
        std::vector<uint8_t> out;
        for (int f = 0; f < 3; ++f) {
            bool ok = ExtractPackedFile(out, files[f], cut, "");
            EXPECT_EQ(ok, len >= dataEnd[2 + f]) << len << " " << files[f];
            EXPECT_TRUE(ok || out.empty());
        }
    }
}

TEST(PackedArchive, HeaderSizesThatPointOutside) {
    TTestMember m = StoredMember("f.txt", Bytes("0123456789"));
    std::vector<uint8_t> good = BuildTestArchive({m});
    const size_t file = 7 + 13;  // the file header's offset
    auto put16 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        b[at] = static_cast<uint8_t>(v);
        b[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [&](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        put16(b, at, v & 0xFFFF);
        put16(b, at + 2, v >> 16);
    };
    struct Damage {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
    } damages[] = {
        {"main header larger than the image", [&](std::vector<uint8_t>& b) { put16(b, 7 + 5, 0xFFFF); }},
        {"main header below its own size", [&](std::vector<uint8_t>& b) { put16(b, 7 + 5, 12); }},
        {"file header larger than the image", [&](std::vector<uint8_t>& b) { put16(b, file + 5, 0xFFF0); }},
        {"file header too small for its fields", [&](std::vector<uint8_t>& b) { put16(b, file + 5, 20); }},
        {"name longer than the header", [&](std::vector<uint8_t>& b) { put16(b, file + 26, 200); }},
        {"packed size past the end", [&](std::vector<uint8_t>& b) { put32(b, file + 7, 0xFFFFFFF0); }},
        {"64-bit sizes whose name runs past the header", [&](std::vector<uint8_t>& b) { put16(b, file + 3, 0x8100); }},
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> bad = good;
        d.apply(bad);
        PackedArchive archive = MakePackedArchive(bad.data(), bad.size());
        std::vector<uint8_t> out;
        std::vector<PackedFileEntry> list;
        EXPECT_FALSE(ExtractPackedFile(out, "f.txt", archive, "")) << d.what;
        EXPECT_TRUE(out.empty()) << d.what;
        EXPECT_EQ(ListPackedFiles(archive, list), 0) << d.what;
    }
}

TEST(PackedArchive, OtherBlocksAreSteppedOverAndEndMarksStop) {
    std::vector<uint8_t> member = BuildTestArchive({StoredMember("after.txt", Bytes("found"))}, 0, false);
    std::vector<uint8_t> head(member.begin(), member.begin() + 20), fileBlock(member.begin() + 20, member.end());
    // A comment-like block with data behind it (flag 0x8000), then a header size below 7.
    std::vector<uint8_t> other = {0, 0, 0x7A, 0x00, 0x80, 11, 0, 4, 0, 0, 0, 'd', 'a', 't', 'a'};
    std::vector<uint8_t> image = head;
    image.insert(image.end(), other.begin(), other.end());
    image.insert(image.end(), fileBlock.begin(), fileBlock.end());
    std::vector<uint8_t> out;
    ASSERT_TRUE(Lookup(image, "after.txt", out));
    EXPECT_EQ(out, Bytes("found"));

    // Anything after the end-of-archive block is not read.
    std::vector<uint8_t> ended = BuildTestArchive({StoredMember("a", Bytes("x"))});
    std::vector<uint8_t> junk = ended;
    junk.insert(junk.end(), {1, 2, 3});
    junk.insert(junk.end(), fileBlock.begin(), fileBlock.end());
    EXPECT_FALSE(Lookup(junk, "after.txt", out));
    PackedArchive a = MakePackedArchive(junk.data(), junk.size());
    std::vector<PackedFileEntry> list;
    EXPECT_EQ(ListPackedFiles(a, list), 1);

    // A header size below 7 ends the walk; what came before still lists.
    std::vector<uint8_t> tiny = BuildTestArchive({StoredMember("a", Bytes("x"))}, 0, false);
    tiny.insert(tiny.end(), {0, 0, 0x74, 0, 0, 3, 0});
    a = MakePackedArchive(tiny.data(), tiny.size());
    EXPECT_EQ(ListPackedFiles(a, list), 1);
}

TEST(PackedArchive, DirectoriesByFlagsOrAttributes) {
    PackedFileEntry e;
    e.head_flags = 0x80E0;
    EXPECT_TRUE(e.IsDirectory());
    e.head_flags = 0x8000;
    e.attr = 0x10;
    EXPECT_TRUE(e.IsDirectory());
    e.host_os = 3;  // Unix: ATTR is a mode, where 0x10 is a permission bit
    e.attr = 0100664;
    EXPECT_FALSE(e.IsDirectory());
    e.attr = 040755;
    EXPECT_TRUE(e.IsDirectory());
}

TEST(PackedArchive, WriterOutputIsAStandardArchive) {
    TRarWriter w;
    ASSERT_TRUE(w.AddDirectory("Data"));
    ASSERT_TRUE(w.AddFile("Data/cfg/text.txt", "hello", 5, kPackedDefaultTime, 0x21));
    // Names that would land outside a folder are never written.
    for (const char* bad : {"", "/abs", "\\abs", "C:\\x", "a/../../b", ".."}) EXPECT_FALSE(w.AddFile(bad, "x", 1)) << bad;
    const std::vector<uint8_t>& image = w.Finish();
    EXPECT_FALSE(w.AddFile("late", "x", 1));
    // Marker and main header as every RAR reader knows them, and the end block.
    const uint8_t start[] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00, 0xCF, 0x90, 0x73, 0x00,
                             0x00, 0x0D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    ASSERT_GE(image.size(), sizeof start + 7);
    EXPECT_EQ(memcmp(image.data(), start, sizeof start), 0);
    const uint8_t end[] = {0xC4, 0x3D, 0x7B, 0x00, 0x40, 0x07, 0x00};
    EXPECT_EQ(memcmp(image.data() + image.size() - 7, end, 7), 0);

    std::vector<uint8_t> copy = image;
    PackedArchive archive = MakePackedArchive(copy.data(), copy.size());
    std::vector<PackedFileEntry> list;
    ASSERT_EQ(ListPackedFiles(archive, list), 2);
    EXPECT_EQ(list[0].name, "Data");
    EXPECT_EQ(list[0].head_flags, 0x80E0);
    EXPECT_EQ(list[0].attr, 0x10u);
    EXPECT_EQ(list[1].name, "Data\\cfg\\text.txt");
    EXPECT_EQ(list[1].head_flags, 0x8000);
    EXPECT_EQ(list[1].method, 0x30);
    EXPECT_EQ(list[1].unp_ver, 20);
    EXPECT_EQ(list[1].attr, 0x21u);
    EXPECT_EQ(list[1].file_crc, TestCrc32(Bytes("hello")));
    for (const PackedFileEntry& e : list) EXPECT_TRUE(e.head_crc_ok) << e.name;
#ifdef TAVIK_HAVE_UNARR
    std::vector<TUnarrMember> theirs = UnarrExtractAll(copy);
    ASSERT_EQ(theirs.size(), 1u);  // libunarr does not list directories
    EXPECT_TRUE(theirs[0].ok);
    EXPECT_EQ(theirs[0].data, Bytes("hello"));
#endif
}

TEST(PackedArchive, SafeMemberPaths) {
    struct Case {
        std::string stored;
        const char* relative;  // null: refused
    } cases[] = {
        {"Data\\cfg\\settings.txt", "Data/cfg/settings.txt"},
        {"Data//x/.\\y", "Data/x/y"},
        {std::string("plain\0unicode", 13), "plain"},
        {"..\\evil", nullptr},
        {"a\\..\\..\\evil", nullptr},
        {"/etc/passwd", nullptr},
        {"\\root", nullptr},
        {"C:\\Windows", nullptr},
        {"c:relative", nullptr},
        {"bad\x01name", nullptr},
        {"", nullptr},
        {".", nullptr},
    };
    for (const Case& c : cases) {
        std::string out;
        bool ok = SafePackedMemberPath(c.stored, out);
        EXPECT_EQ(ok, c.relative != nullptr) << c.stored;
        if (ok && c.relative) {
            EXPECT_EQ(out, c.relative);
        }
    }
}

}  // namespace
