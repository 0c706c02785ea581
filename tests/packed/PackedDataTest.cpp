// Where archive images come from (appended payloads, files, images set by tests), and the two
// ways managers read data files: into memory, or through a temporary file for path readers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "PackedTestSupport.h"
#include "Rar20Builder.h"
#include "TestFiles.h"
#include "packed/DataFiles.h"
#include "packed/PackedData.h"
#include "packed/TPackedTempFile.h"
#include "packed/TRarWriter.h"

using namespace packedtest;

namespace {

std::vector<uint8_t> ArchiveWith(const char* name, const std::string& text) {
    TRarWriter w;
    w.AddFile(name, text.data(), text.size());
    return w.Finish();
}

std::vector<uint8_t> Append(std::vector<uint8_t> file, const std::vector<uint8_t>& payload, uint32_t id) {
    uint64_t offset = file.size();
    file.insert(file.end(), payload.begin(), payload.end());
    std::vector<uint8_t> t = MakePayloadTrailer(offset, static_cast<uint32_t>(payload.size()), id);
    file.insert(file.end(), t.begin(), t.end());
    return file;
}

std::string WriteFile(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    return dir.Write(name, std::string(bytes.begin(), bytes.end()));
}

// Restores the default source of the Data archive when a test ends.
struct TDefaultPackedData {
    ~TDefaultPackedData() { SetPackedDataFile(kPackedDataId, nullptr); }
};

TEST(PackedData, PayloadTrailersChain) {
    std::vector<uint8_t> program = Bytes("\x7F" "ELF program bytes");
    std::vector<uint8_t> data = ArchiveWith("a.txt", "A");
    std::vector<uint8_t> other = Bytes("another payload");
    std::vector<uint8_t> file = Append(Append(program, data, 455), other, 471);

    TPayloadLocation where;
    ASSERT_TRUE(FindPayload(file.data(), file.size(), 455, where));
    EXPECT_EQ(where.offset, program.size());
    EXPECT_EQ(where.size, data.size());
    ASSERT_TRUE(FindPayload(file.data(), file.size(), 471, where));
    EXPECT_EQ(where.offset, program.size() + data.size() + kPayloadTrailerSize);
    EXPECT_FALSE(FindPayload(file.data(), file.size(), 999, where));
    EXPECT_EQ(PayloadFreeSize(file.data(), file.size()), program.size());
    EXPECT_EQ(PayloadFreeSize(program.data(), program.size()), program.size());

    // A trailer whose payload does not end where the trailer begins is not ours.
    std::vector<uint8_t> bad = Append(program, data, 455);
    bad[bad.size() - kPayloadTrailerSize + 8] ^= 1;  // size
    EXPECT_FALSE(FindPayload(bad.data(), bad.size(), 455, where));
    EXPECT_EQ(PayloadFreeSize(bad.data(), bad.size()), bad.size());
    bad = Append(program, data, 455);
    bad.back() ^= 0x20;  // magic
    EXPECT_FALSE(FindPayload(bad.data(), bad.size(), 455, where));
    std::vector<uint8_t> huge = Append(program, data, 455);
    huge[huge.size() - kPayloadTrailerSize + 7] = 0x80;  // offset far beyond the file
    EXPECT_FALSE(FindPayload(huge.data(), huge.size(), 455, where));
}

TEST(PackedData, ImagesReadFromFiles) {
    TempDir dir;
    std::vector<uint8_t> archive = ArchiveWith("a.txt", "A");
    std::string plain = WriteFile(dir, "data.rar", archive);
    std::string program = WriteFile(dir, "program", Append(Bytes("program"), archive, 455));
    std::string text = dir.Write("text.txt", "not an archive");

    std::vector<uint8_t> image;
    ASSERT_TRUE(ReadPackedImageFile(plain.c_str(), 455, image));
    EXPECT_EQ(image, archive);
    ASSERT_TRUE(ReadPackedImageFile(program.c_str(), 455, image));
    EXPECT_EQ(image, archive);
    EXPECT_FALSE(ReadPackedImageFile(plain.c_str(), 455, image, false));
    EXPECT_FALSE(ReadPackedImageFile(text.c_str(), 455, image));
    EXPECT_FALSE(ReadPackedImageFile(dir.Path("missing").c_str(), 455, image));
    EXPECT_FALSE(ReadPackedImageFile(dir.Path().c_str(), 455, image));
    EXPECT_TRUE(image.empty());

    // The same file held in memory reads the same.
    std::vector<uint8_t> withPayload = Append(Bytes("program"), archive, 455);
    ASSERT_TRUE(ReadPackedImage(withPayload.data(), withPayload.size(), 455, image));
    EXPECT_EQ(image, archive);
    ASSERT_TRUE(ReadPackedImage(archive.data(), archive.size(), 455, image));
    EXPECT_EQ(image, archive);
    EXPECT_FALSE(ReadPackedImage(archive.data(), archive.size(), 455, image, false));
    EXPECT_FALSE(ReadPackedImage(withPayload.data(), withPayload.size(), 471, image, false));
    std::vector<uint8_t> notArchive = Bytes("not an archive");
    EXPECT_FALSE(ReadPackedImage(notArchive.data(), notArchive.size(), 455, image));
    EXPECT_FALSE(ReadPackedImage(nullptr, 0, 455, image));
    EXPECT_TRUE(image.empty());
}

TEST(PackedData, LoadPackedDataSources) {
    TDefaultPackedData restore;
    TempDir dir;
    std::string first = WriteFile(dir, "first.rar", ArchiveWith("Data\\cfg\\text.txt", "first"));
    std::vector<uint8_t> out;

    SetPackedDataFile(kPackedDataId, first.c_str());
    PackedArchive a = LoadPackedData(kPackedDataId);
    ASSERT_TRUE(ExtractPackedFile(out, "Data/cfg/text.txt", a, ""));
    EXPECT_EQ(out, Bytes("first"));

    SetPackedDataImage(kPackedDataId, ArchiveWith("Data\\cfg\\text.txt", "second"));
    PackedArchive b = LoadPackedData(kPackedDataId);
    ASSERT_TRUE(ExtractPackedFile(out, "Data/cfg/text.txt", b, ""));
    EXPECT_EQ(out, Bytes("second"));
    // An image handed out before stays readable.
    ASSERT_TRUE(ExtractPackedFile(out, "Data/cfg/text.txt", a, ""));
    EXPECT_EQ(out, Bytes("first"));

    // A missing file gives an empty archive; every lookup then fails.
    SetPackedDataFile(kPackedDataId, dir.Path("missing.rar").c_str());
    PackedArchive none = LoadPackedData(kPackedDataId);
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(none.size, 0u);
    EXPECT_FALSE(ExtractPackedFile(out, "Data/cfg/text.txt", none, ""));

    // By default: the test program carries no payload and has no file beside it.
    SetPackedDataFile(kPackedDataId, nullptr);
    ASSERT_FALSE(FileExists(PackedDataFallbackPath().c_str()));
    EXPECT_EQ(LoadPackedData(kPackedDataId).size, 0u);
}

TEST(PackedData, ManagersReadFromDiskOrArchive) {
    TDefaultPackedData restore;
    TempDir dir;
    dir.Write("Data/cfg/Settings.txt", "on disk");
    SetPackedDataImage(kPackedDataId, ArchiveWith("Data\\cfg\\settings.txt", "in the archive"));
    std::vector<uint8_t> out;

    // The disk path as a manager joins it, other letter case resolved.
    std::string disk = dir.Path() + "\\data\\CFG\\settings.txt";
    ASSERT_TRUE(ReadDataFile(disk.c_str(), false, out));
    EXPECT_EQ(out, Bytes("on disk"));
    // The archive: any separator spelling, doubled separators included.
    ASSERT_TRUE(ReadDataFile("Data//cfg\\settings.txt", true, out));
    EXPECT_EQ(out, Bytes("in the archive"));
    EXPECT_FALSE(ReadDataFile("Data\\cfg\\missing.txt", true, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(ReadDataFile((dir.Path() + "/Data/none.txt").c_str(), false, out));
    EXPECT_FALSE(ReadDataFile(nullptr, true, out));
}

TEST(PackedData, TemporaryFileBridge) {
    TDefaultPackedData restore;
    SetPackedDataImage(kPackedDataId, ArchiveWith("Data\\Scene.xml", "<scene/>"));
    std::string seen;
    auto reader = [&seen](const char* path) {
        seen = path;
        struct stat st;
        EXPECT_EQ(stat(path, &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(ReadFileBytes(path, bytes));
        EXPECT_EQ(bytes, Bytes("<scene/>"));
        return true;
    };
    EXPECT_TRUE(ReadDataFileThroughPath("Data/Scene.xml", true, "scene", reader));
    std::filesystem::path p(seen);
    EXPECT_EQ(p.parent_path(), std::filesystem::temp_directory_path());
    EXPECT_EQ(p.filename().string().rfind("scene-", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(p));  // removed as soon as the read is done

    // The reader's answer is passed on; the file goes either way.
    EXPECT_FALSE(ReadDataFileThroughPath("Data/Scene.xml", true, "scene", [&seen](const char* path) {
        seen = path;
        return false;
    }));
    EXPECT_FALSE(std::filesystem::exists(seen));
    // A missing member never reaches the reader.
    bool called = false;
    EXPECT_FALSE(ReadDataFileThroughPath("Data/none.xml", true, "scene", [&called](const char*) { return called = true; }));
    EXPECT_FALSE(called);

    // From disk the reader gets the resolved path itself.
    TempDir dir;
    std::string onDisk = dir.Write("Data/Scene.xml", "<disk/>");
    EXPECT_TRUE(ReadDataFileThroughPath((dir.Path() + "\\DATA\\scene.xml").c_str(), false, "scene",
                                        [&](const char* path) { return path == onDisk; }));
}

TEST(PackedData, TempFileNamesStayInTheTempFolder) {
    std::string path;
    {
        TPackedTempFile temp;
        ASSERT_TRUE(temp.Create("../up/saver_cfg", "x", 1));
        path = temp.Path();
        std::filesystem::path p(path);
        EXPECT_EQ(p.parent_path(), std::filesystem::temp_directory_path());
        EXPECT_EQ(p.filename().string().find('/'), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(p));
        // A second file from the same object replaces the first.
        ASSERT_TRUE(temp.Create("saver_cfg", "yy", 2));
        EXPECT_FALSE(std::filesystem::exists(p));
        path = temp.Path();
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
