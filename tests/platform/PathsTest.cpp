/*
 * Checks the path helpers first as plain string work and then against real files. The disk tests
 * create what they need through TempDir and compare the returned path or bytes with what was
 * written.
 */
#include <gtest/gtest.h>

#include "platform/Paths.h"
#include "TestFiles.h"

namespace {

// A run that mixes both separators collapses into one slash; a leading slash stays, and an empty
// path stays empty.
TEST(Paths, NormaliseAllSeparatorSpellings) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Data\\Meshes\\a.EMD", "Data/Meshes/a.EMD"},
        {"Data//GUI//Font.tga", "Data/GUI/Font.tga"},
        {"Data\\\\x/\\y", "Data/x/y"},
        {"", ""},
        {"/abs//path", "/abs/path"},
    };
    for (const Case& c : cases) EXPECT_EQ(NormalizeDataPath(c.in), c.out) << c.in;
    EXPECT_EQ(JoinDataPath("Data\\Notification\\", "Loader.jpg"), "Data/Notification/Loader.jpg");
}

TEST(Paths, DiskLookupFallsBackToOtherLetterCase) {
    TempDir dir;
    dir.Write("Data/Digits/digit_0.JPG", "jpg");
    std::string root = dir.Path();
    // Folders and file name all differ in case from the disk, so every level below root has to be
    // matched; the result carries the disk's spelling.
    EXPECT_EQ(ResolveDiskPath((root + "\\data\\DIGITS\\Digit_0.jpg").c_str()), root + "/Data/Digits/digit_0.JPG");
    // Exact names are taken as they are; missing ones come back normalised.
    EXPECT_EQ(ResolveDiskPath((root + "/Data/Digits/digit_0.JPG").c_str()), root + "/Data/Digits/digit_0.JPG");
    EXPECT_EQ(ResolveDiskPath((root + "\\Data\\none.jpg").c_str()), root + "/Data/none.jpg");
}

TEST(Paths, ReadFileBytesIsBounded) {
    TempDir dir;
    std::string path = dir.Write("f.bin", "12345");
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadFileBytes(path.c_str(), bytes));
    EXPECT_EQ(bytes.size(), 5u);
    // With 5 bytes on disk and a limit of 4 the call fails as a whole, and it empties the vector
    // filled by the call before.
    EXPECT_FALSE(ReadFileBytes(path.c_str(), bytes, 4));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(ReadFileBytes(dir.Path("missing").c_str(), bytes));
    EXPECT_FALSE(ReadFileBytes(dir.Path().c_str(), bytes));  // a folder is not a file
}

TEST(Paths, AtomicWriteReplacesWholeFile) {
    TempDir dir;
    // Longer than the new content, so any leftover bytes would show.
    std::string path = dir.Write("video.ini", "old content that is longer");
    ASSERT_TRUE(WriteFileAtomic(path.c_str(), "new", 3));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadFileBytes(path.c_str(), bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new");
    EXPECT_FALSE(WriteFileAtomic(dir.Path("no/such/folder/x").c_str(), "x", 1));
}

}  // namespace
