// The saver program's command line as its own process: texts that end the run at once, and
// mistakes that stop it with status 2 before any window or device.
#include <gtest/gtest.h>

#include "ToolRun.h"

namespace {

const std::string kSaver = TAVIK_SAVER_PROGRAM;

// The call rfind(text, 0) can match at position 0 alone, so comparing its result with 0 asks
// whether the output starts with the text.
TEST(SaverTool, HelpAndVersionPrintAndEnd) {
    for (const char* ask : {"--help", "-h", "-?", "/?"}) {
        TToolRun run = RunTool({kSaver, ask});
        EXPECT_EQ(run.Status, 0) << ask;
        EXPECT_EQ(run.Out.rfind("usage: tavik-saver [SWITCH]\n", 0), 0u) << ask << ":\n" << run.Out;
        EXPECT_TRUE(run.Err.empty()) << ask;
    }
    TToolRun version = RunTool({kSaver, "--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out.rfind("tavik-saver ", 0), 0u) << version.Out;
}

TEST(SaverTool, BadInvocationsStopWithStatusTwo) {
    // Each row gives the arguments, the expected exit status and a piece of the error message. The
    // missing data folder expects 1, not 2: the command line itself is well formed there, and the
    // failure lies in what it points to.
    const TBadInvocation cases[] = {
        {{"--xyz"}, 2, "unknown option '--xyz'"},
        {{"/s", "--full-screen"}, 2, "'--full-screen'"},
        {{"--record", "/nonexistent", "--size", "9"}, 2, "--size '9'"},
        {{"--record", "/nonexistent", "--frames", "0"}, 2, "--frames '0'"},
        {{"--record", "/nonexistent", "--step", "x"}, 2, "--step 'x'"},
        {{"/p"}, 2, "/p needs the id"},
        {{"--data", "/nonexistent/Data", "--record", "/nonexistent"}, 1, "--data /nonexistent/Data: not a folder"},
        {{"-window-id", "0"}, 2, "-window-id '0'"},
    };
    for (const TBadInvocation& c : cases) {
        std::vector<std::string> args{kSaver};
        // The rows leave out the program's own path, which has to come first in the list given to
        // RunTool.
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        TToolRun run = RunTool(args);
        EXPECT_EQ(run.Status, c.Status) << c.Args.back();
        EXPECT_NE(run.Err.find("tavik-saver: "), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find(c.Word), std::string::npos) << c.Args.back() << ":\n" << run.Err;
        // The usage text is required for status 2, so the row with status 1 skips this check.
        if (c.Status == 2) {
            EXPECT_NE(run.Err.find("usage: tavik-saver"), std::string::npos) << c.Args.back();
        }
    }
}

}  // namespace
