// tavik-pack end to end, run as its own process: create -> list -> test -> extract round trips,
// extraction never leaves its folder, and a program made with append finds its archive.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "PackedTestSupport.h"
#include "Rar20Builder.h"
#include "TestFiles.h"
#include "ToolRun.h"
#include "packed/PackedArchive.h"

using namespace packedtest;
namespace fs = std::filesystem;

namespace {

const std::string kTool = TAVIK_PACK_TOOL;
// A program that looks up one member in its own archive and prints it; it exits with 3 when it
// finds nothing.
const std::string kProbe = TAVIK_PACKED_PROBE;

// Every file below root (relative path -> contents) and every folder (contents "<dir>").
std::map<std::string, std::string> Tree(const std::string& root) {
    // A sorted map makes two trees comparable whatever order the file system lists them in. The
    // iterator does not descend into linked folders, so what lies behind a link needs a call of
    // its own.
    std::map<std::string, std::string> tree;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string rel = fs::relative(e.path(), root).string();
        if (e.is_directory()) {
            tree[rel] = "<dir>";
        } else {
            std::ifstream in(e.path(), std::ios::binary);
            tree[rel] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return tree;
}

std::string WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes are on file before
    // another process opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    return path;
}

TEST(PackTool, CreateListTestExtractRoundTrip) {
    TempDir dir;
    std::string binary;
    // 7919 is odd, so the low byte runs through all 256 values before it repeats. The contents
    // thus include zero bytes and line ends, which text handling would spoil.
    for (int i = 0; i < 5000; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
    dir.Write("src/Data/cfg/settings.txt", "volume=80\n");
    dir.Write("src/Data/Bitmap/Preview.bmp", binary);
    dir.Write("src/Data/empty.bin", "");
    dir.Write("src/Data/Meshes/Deep/er/x.EMD", "mesh");
    fs::create_directories(dir.Path("src/Data/Empty Folder"));
    std::string archive = dir.Path("data.rar");

    std::string output;
    // The trailing slash must not cost the folder its name: members still begin with Data.
    ASSERT_EQ(RunProgram({kTool, "create", archive, dir.Path("src/Data/")}, &output), 0) << output;
    ASSERT_EQ(RunProgram({kTool, "list", archive}, &output), 0);
    EXPECT_NE(output.find("Data\\Meshes\\Deep\\er\\x.EMD"), std::string::npos) << output;
    EXPECT_NE(output.find("<DIR>"), std::string::npos);
    ASSERT_EQ(RunProgram({kTool, "test", archive}, &output), 0) << output;
    EXPECT_NE(output.find("0 failed"), std::string::npos);

    ASSERT_EQ(RunProgram({kTool, "extract", archive, dir.Path("out")}, &output), 0) << output;
    // The comparison covers the empty file and the empty folder, which exist only as entries
    // without contents.
    EXPECT_EQ(Tree(dir.Path("out")), Tree(dir.Path("src")));

    // Members are stored in name order, directories before what they hold.
    std::vector<uint8_t> image;
    ASSERT_TRUE(ReadFileBytes(archive.c_str(), image));
    PackedArchive a = MakePackedArchive(image.data(), image.size());
    std::vector<PackedFileEntry> list;
    ListPackedFiles(a, list);
    std::vector<std::string> names;
    for (const PackedFileEntry& e : list) names.push_back(e.name);
    // Names sort by byte value, capitals before small letters, so Meshes comes before cfg.
    // Extraction can rely on a folder's entry coming before its members.
    EXPECT_EQ(names, (std::vector<std::string>{"Data", "Data\\Bitmap", "Data\\Bitmap\\Preview.bmp", "Data\\Empty Folder",
                                               "Data\\Meshes", "Data\\Meshes\\Deep", "Data\\Meshes\\Deep\\er",
                                               "Data\\Meshes\\Deep\\er\\x.EMD", "Data\\cfg", "Data\\cfg\\settings.txt",
                                               "Data\\empty.bin"}));

    // One member, named the way the engine names it.
    ASSERT_EQ(RunProgram({kTool, "extract", archive, dir.Path("one"), "data/CFG/Settings.TXT"}, &output), 0) << output;
    EXPECT_EQ(Tree(dir.Path("one")), (std::map<std::string, std::string>{
                                         {"Data", "<dir>"}, {"Data/cfg", "<dir>"}, {"Data/cfg/settings.txt", "volume=80\n"}}));
    EXPECT_EQ(RunProgram({kTool, "extract", archive, dir.Path("none"), "Data/nothing.txt"}, &output), 1);

    // A damaged member fails the test and its extraction, the others still come out.
    std::string text(image.begin(), image.end());
    // The text can be found in the image because this member is stored as plain bytes. Flipping
    // one bit there damages only its contents and leaves the headers whole, so the tool can still
    // walk to the other members.
    size_t at = text.find("volume=80");
    ASSERT_NE(at, std::string::npos);
    image[at] ^= 1;
    std::string damaged = WriteBytes(dir.Path("damaged.rar"), image);
    EXPECT_EQ(RunProgram({kTool, "test", damaged}, &output), 1);
    EXPECT_NE(output.find("FAILED Data\\cfg\\settings.txt"), std::string::npos) << output;
    EXPECT_EQ(RunProgram({kTool, "extract", damaged, dir.Path("partial")}, &output), 1);
    EXPECT_TRUE(fs::exists(dir.Path("partial/Data/Bitmap/Preview.bmp")));
    // The contents do not pass the check, so no damaged file may be left behind.
    EXPECT_FALSE(fs::exists(dir.Path("partial/Data/cfg/settings.txt")));

    std::string notArchive = dir.Write("notes.txt", "plain text");
    EXPECT_EQ(RunProgram({kTool, "list", notArchive}, &output), 1);
    EXPECT_EQ(RunProgram({kTool, "create", dir.Path("x.rar"), dir.Path("no such folder")}, &output), 1);
}

TEST(PackTool, ExtractionNeverLeavesItsFolder) {
    TempDir dir;
    fs::create_directories(dir.Path("dest"));
    fs::create_directories(dir.Path("outside"));
    fs::create_symlink(dir.Path("outside"), dir.Path("dest/link"));
    // The names try a parent step, absolute paths with either slash, a drive letter, a climb out
    // after a harmless folder, and a folder that is really a link. The last is an ordinary name
    // that must still come out. Each member holds its own name as contents.
    std::vector<TTestMember> members;
    for (const char* name : {"..\\evil.txt", "/abs.txt", "\\root.txt", "C:\\drive.txt", "ok\\..\\..\\up.txt",
                             "link\\through.txt", "good\\fine.txt"})
        members.push_back(StoredMember(name, Bytes(name)));
    std::string archive = WriteBytes(dir.Path("evil.rar"), BuildTestArchive(members));

    std::string output;
    // Refused members make the exit status 1, although the good one is extracted.
    EXPECT_EQ(RunProgram({kTool, "extract", archive, dir.Path("dest")}, &output), 1);
    EXPECT_EQ(Tree(dir.Path("outside")).size(), 0u);
    EXPECT_FALSE(fs::exists(dir.Path("evil.txt")));
    EXPECT_FALSE(fs::exists(dir.Path("up.txt")));
    EXPECT_FALSE(fs::exists("/abs.txt"));
    std::map<std::string, std::string> tree = Tree(dir.Path("dest"));
    EXPECT_EQ(tree["good/fine.txt"], "good\\fine.txt");
    EXPECT_EQ(tree.count("link/through.txt"), 0u);
    EXPECT_TRUE(fs::is_symlink(dir.Path("dest/link")));  // left alone, never followed

    // A file in the way of a member is replaced, never written through when it is a link.
    fs::create_directories(dir.Path("dest2/good"));
    // The link's target does not exist, so writing through the link would create it outside the
    // destination. The file's absence below shows that the link itself was replaced.
    fs::create_symlink(dir.Path("outside/target.txt"), dir.Path("dest2/good/fine.txt"));
    // The status is not checked here, because the archive's other names are refused again.
    RunProgram({kTool, "extract", archive, dir.Path("dest2")}, &output);
    EXPECT_FALSE(fs::exists(dir.Path("outside/target.txt")));
    EXPECT_FALSE(fs::is_symlink(dir.Path("dest2/good/fine.txt")));
    EXPECT_EQ(Tree(dir.Path("dest2"))["good/fine.txt"], "good\\fine.txt");
}

TEST(PackTool, EveryCommandExplainsItself) {
    std::string output;
    EXPECT_EQ(RunProgram({kTool, "--help"}, &output), 0);
    for (const char* command : {"list", "test", "extract", "create", "append"}) {
        EXPECT_NE(output.find(std::string("tavik-pack ") + command), std::string::npos) << command;
        std::string one;
        EXPECT_EQ(RunProgram({kTool, command, "--help"}, &one), 0) << command;
        // Searching backwards from position 0 can only match at the very start, so this tests that
        // the text begins with the usage line.
        EXPECT_EQ(one.rfind(std::string("Usage: tavik-pack ") + command, 0), 0u) << one;
        EXPECT_EQ(RunProgram({kTool, "help", command}, &one), 0) << command;
        // A command line that cannot be understood exits with 2; work that was tried and failed
        // exits with 1.
        EXPECT_EQ(RunProgram({kTool, command}), 2) << command;  // missing arguments
    }
    EXPECT_EQ(RunProgram({kTool, "frobnicate"}), 2);
    EXPECT_EQ(RunProgram({kTool}), 2);
}

TEST(PackTool, AppendedProgramFindsItsArchive) {
    TempDir dir;
    dir.Write("v1/Data/cfg/settings.txt", "first");
    dir.Write("v2/Data/cfg/settings.txt", "second version");
    std::string output;
    ASSERT_EQ(RunProgram({kTool, "create", dir.Path("v1.rar"), dir.Path("v1/Data")}, &output), 0) << output;
    ASSERT_EQ(RunProgram({kTool, "create", dir.Path("v2.rar"), dir.Path("v2/Data")}, &output), 0) << output;

    // Without an archive the program finds nothing.
    EXPECT_EQ(RunProgram({kProbe, "Data\\cfg\\settings.txt"}), 3);

    std::string saver = dir.Path("saver");
    // The result must be executable as well, since the next line runs it.
    ASSERT_EQ(RunProgram({kTool, "append", kProbe, dir.Path("v1.rar"), saver}, &output), 0) << output;
    ASSERT_EQ(RunProgram({saver, "DATA/CFG/SETTINGS.TXT"}, &output), 0);
    EXPECT_EQ(output, "first");
    EXPECT_EQ(RunProgram({kTool, "list", saver}, &output), 0);
    EXPECT_NE(output.find("Data\\cfg\\settings.txt"), std::string::npos);

    // Appending to a program that already carries an archive replaces it.
    std::string saver2 = dir.Path("saver2");
    ASSERT_EQ(RunProgram({kTool, "append", saver, dir.Path("v2.rar"), saver2}, &output), 0) << output;
    ASSERT_EQ(RunProgram({saver2, "Data\\cfg\\settings.txt"}, &output), 0);
    EXPECT_EQ(output, "second version");
    // The program, the new archive and 24 further bytes account for the whole size, so nothing of
    // the first archive is left in between.
    EXPECT_EQ(fs::file_size(saver2), fs::file_size(kProbe) + fs::file_size(dir.Path("v2.rar")) + 24);

    // The fallback: the archive as a file beside the program.
    std::string bare = dir.Path("bare");
    fs::copy_file(kProbe, bare);
    // The name is the program's full name with .data added. The copied program carries no archive
    // of its own, so this file is the only place to find the member.
    fs::copy_file(dir.Path("v1.rar"), bare + ".data");
    ASSERT_EQ(RunProgram({bare, "Data\\cfg\\settings.txt"}, &output), 0);
    EXPECT_EQ(output, "first");

    EXPECT_EQ(RunProgram({kTool, "append", kProbe, dir.Path("v1/Data/cfg/settings.txt"), dir.Path("x")}, &output), 1);
}

TEST(PackTool, BadInvocationsSayWhatWasWrongAndLeaveNothingBehind) {
    TempDir dir;
    dir.Write("src/Data/a.txt", "first");
    dir.Write("src/Data/b.txt", "second");
    const std::string good = dir.Path("good.rar");
    ASSERT_EQ(RunTool({kTool, "create", good, dir.Path("src/Data")}).Status, 0);
    // Cut inside the last member's header: the walk stops after the member before it.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadFileBytes(good.c_str(), bytes));
    const std::string damaged = dir.Path("damaged.rar");
    size_t last = 0;
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0x74 && i >= 2 && bytes.size() - i > 20) last = i - 2;  // the last file header's start
    ASSERT_GT(last, 0u);
    // Keeps ten bytes from that point on. The tool must then report the last member it could still
    // read, a.txt, rather than treat the cut as a normal end.
    bytes.resize(last + 10);
    WriteBytes(damaged, bytes);
    const std::string text = dir.Write("notes.txt", "not an archive at all");

    // Each case gives the arguments after the tool's name, the exit status and a piece of text
    // that must appear on the error stream. Status 2 stands for a wrong command line, 1 for a file
    // or member that could not be used.
    const TBadInvocation cases[] = {
        {{}, 2, "Usage: tavik-pack"},
        {{"frob"}, 2, "unknown command frob"},
        {{"help", "nosuch"}, 2, "no command nosuch"},
        {{"list"}, 2, "Usage: tavik-pack list"},
        {{"list", dir.Path("missing.rar")}, 1, "No such file or directory"},
        {{"list", dir.Path("src")}, 1, "is a folder"},
        {{"list", text}, 1, "neither an archive"},
        {{"test", damaged}, 1, "after Data\\a.txt"},
        {{"extract", damaged, dir.Path("out1")}, 1, "after Data\\a.txt"},
        {{"extract", good, dir.Path("out2"), "nosuch.txt"}, 1, "no member nosuch.txt"},
        {{"append", kProbe, damaged, dir.Path("prog")}, 1, "nothing appended"},
    };
    for (const TBadInvocation& c : cases) {
        std::vector<std::string> args{kTool};
        // Args stays empty in the first case, which leaves the tool's path alone on the command
        // line.
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        TToolRun run = RunTool(args);
        const std::string shown = c.Args.empty() ? "(none)" : c.Args[0] + " " + c.Args.back();
        EXPECT_EQ(run.Status, c.Status) << shown;
        EXPECT_NE(run.Err.find(c.Word), std::string::npos) << shown << ":\n" << run.Err;
    }
    // The member name has to be looked up before the destination is created, and likewise append
    // has to check the archive before it writes the program.
    EXPECT_FALSE(fs::exists(dir.Path("out2")));  // the wrong name made no folder
    EXPECT_FALSE(fs::exists(dir.Path("prog")));
}

TEST(PackTool, HeadersWithCommentsCheckCleanAndAppend) {
    // The fixtures may not be present on every machine. The skip leaves the test at once, so
    // nothing below runs without them.
    if (!HaveFixtures()) GTEST_SKIP() << "RAR fixtures not found at " << FixtureDir();
    const std::string fixture = FixtureDir() + "/rarfile_rar202-comment-nopsw.rar";
    TempDir dir;
    TToolRun test = RunTool({kTool, "test", fixture});
    EXPECT_EQ(test.Status, 0) << test.Out;
    EXPECT_NE(test.Out.find("2 members, 0 failed"), std::string::npos) << test.Out;
    // Append checks the archive before using it, so it too must get past the comments in the
    // headers.
    EXPECT_EQ(RunTool({kTool, "append", kProbe, fixture, dir.Path("prog")}).Status, 0);
}

}  // namespace
