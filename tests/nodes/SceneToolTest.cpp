// tavik-scene as its own process: bad invocations, a round trip that keeps what this build does
// not run, and a log that leaves standard error as the caller set it up.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "TestFiles.h"
#include "ToolRun.h"

namespace {

// Both paths are built from macros set outside the source. Logic.xml is only ever an input;
// results go to a temporary folder.
const std::string kTool = TAVIK_SCENE_TOOL;
const std::string kLogic = std::string(TAVIK_SOURCE_DIR) + "/tests/nodes/data/Logic.xml";

// Binary mode keeps line ends as they are, which the byte comparisons need. A file that cannot be
// opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SceneTool, BadInvocationsSayWhatWasWrong) {
    TempDir dir;
    // Each case holds the arguments, the exit status and a piece of the message. Status 2 means a
    // wrong command line; 1 means that the command was understood but a file could not be read or
    // written.
    const TBadInvocation cases[] = {
        {{}, 2, "no command"},
        {{"frob"}, 2, "'frob'"},
        {{"--xyz"}, 2, "'--xyz'"},
        {{"info"}, 2, "one file"},
        {{"info", kLogic, kLogic}, 2, "not 2"},
        {{"info", "--bogus", kLogic}, 2, "'--bogus'"},
        {{"resave", kLogic}, 2, "two files"},
        {{"simulate"}, 2, "needs a file"},
        {{"simulate", kLogic, "--dt", "abc"}, 2, "'abc'"},
        {{"simulate", kLogic, "--dt"}, 2, "--dt needs a number"},
        {{"simulate", kLogic, "--dt", "0"}, 2, "--dt must be above 0"},
        {{"simulate", kLogic, "-q"}, 2, "'-q'"},
        {{"simulate", kLogic, kLogic}, 2, "a second"},
        {{"info", kLogic, "--log"}, 2, "--log needs a file"},
        {{"info", dir.Path("none.xml")}, 1, "could not be loaded"},
        {{"resave", kLogic, dir.Path("no/such/folder/x.xml")}, 1, "could not be written"},
    };
    for (const TBadInvocation& c : cases) {
        std::vector<std::string> args{kTool};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        TToolRun run = RunTool(args);
        // Names the failing case by its command and last argument, such as "simulate 0" for the
        // zero step.
        std::string shown = c.Args.empty() ? "(none)" : c.Args[0] + (c.Args.size() > 1 ? " " + c.Args.back() : "");
        EXPECT_EQ(run.Status, c.Status) << shown;
        EXPECT_NE(run.Err.find(c.Word), std::string::npos) << shown << ":\n" << run.Err;
        // Only a wrong command line brings up the usage text.
        if (c.Status == 2) {
            EXPECT_NE(run.Err.find("usage: tavik-scene"), std::string::npos) << shown;
        }
        EXPECT_TRUE(run.Out.empty()) << shown;
    }
    TToolRun help = RunTool({kTool, "--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("usage: tavik-scene"), std::string::npos);
    EXPECT_TRUE(help.Err.empty());
}

TEST(SceneTool, ResaveOverItselfKeepsUnknownNodesAndModifiersByteForByte) {
    TempDir dir;
    const std::string first = dir.Path("first.xml");
    // The first pass puts the input into the tool's own layout, so the second can be compared byte
    // for byte however Logic.xml is formatted.
    ASSERT_EQ(RunTool({kTool, "resave", kLogic, first}).Status, 0);
    const std::string made = ReadAll(first);
    EXPECT_NE(made.find("<Type val=\"Terra\">"), std::string::npos);
    EXPECT_NE(made.find("<Type val=\"Grass\">"), std::string::npos);

    // Input and output are the same path, so the scene must be read completely before the file is
    // opened for writing.
    TToolRun again = RunTool({kTool, "resave", first, first});
    EXPECT_EQ(again.Status, 0);
    EXPECT_NE(again.Err.find("kept unread"), std::string::npos) << again.Err;
    EXPECT_EQ(ReadAll(first), made);

    TToolRun info = RunTool({kTool, "info", first});
    EXPECT_EQ(info.Status, 0);
    // The count of 2 is one node, Terra, and one modifier, Grass; fields are separated by tabs.
    EXPECT_NE(info.Out.find("kept unread\t2\n  kept\tnode\tTerra\tobjects\n  kept\tmodifier\tGrass\ton Road\n"),
              std::string::npos)
        << info.Out;
}

TEST(SceneTool, StandardErrorIsAppendedToNeverReopenedAndCarriesNoBanner) {
    TempDir dir;
    const std::string errPath = dir.Write("err.txt", "earlier line\n");
    // Append mode sends each write to the end of the file. Had the tool reopened the file and
    // truncated it, the earlier line would be gone.
    int fd = open(errPath.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    TToolRun run = RunTool({kTool, "info", kLogic}, fd);
    close(fd);
    EXPECT_EQ(run.Status, 0);
    const std::string err = ReadAll(errPath);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(err.rfind("earlier line\n", 0), 0u) << err;
    EXPECT_NE(err.find("tavik-scene: "), std::string::npos) << err;
    EXPECT_EQ(err.find("Log started"), std::string::npos) << err;

    // Asked for, the log goes to its file with its banner, and stderr says only the count.
    const std::string logPath = dir.Path("scene.log");
    TToolRun logged = RunTool({kTool, "--log", logPath, "info", kLogic});
    EXPECT_EQ(logged.Status, 0);
    EXPECT_NE(ReadAll(logPath).find("Log started"), std::string::npos);
    // Compared whole, so any further line on standard error fails the test.
    EXPECT_EQ(logged.Err, "tavik-scene: " + kLogic + ": 2 nodes and modifiers of types this build does not run kept unread\n");
}

}  // namespace
