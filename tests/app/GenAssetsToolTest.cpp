// tavik-gen-assets as its own process: bad invocations write nothing and say why.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestFiles.h"
#include "ToolRun.h"

namespace {

const std::string kTool = TAVIK_GEN_ASSETS_TOOL;

TEST(GenAssetsTool, BadInvocationsWriteNothingAndSayWhy) {
    TempDir dir;
    // Each case gives the arguments, the exit status and a word the message must contain. The
    // third names a good folder before the bad word, so it shows that the whole command line is
    // checked before anything is written.
    const TBadInvocation cases[] = {
        {{}, 2, "say what to write"},
        {{"--data"}, 2, "--data needs a folder"},
        {{"--data", dir.Path("out"), "meshes"}, 2, "meshes"},
        {{"--frob"}, 2, "--frob"},
    };
    for (const TBadInvocation& c : cases) {
        std::vector<std::string> args{kTool};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        // Run where a stray ./Data would show.
        const auto here = std::filesystem::current_path();
        // The working directory belongs to the whole process, so it is put back straight after the
        // run and before the checks.
        std::filesystem::current_path(dir.Path());
        TToolRun run = RunTool(args);
        std::filesystem::current_path(here);
        // An empty argument list has no last element to show, so it gets a label of its own.
        const std::string shown = c.Args.empty() ? "(none)" : c.Args.back();
        EXPECT_EQ(run.Status, c.Status) << shown;
        EXPECT_NE(run.Err.find("tavik-gen-assets: "), std::string::npos) << shown;
        EXPECT_NE(run.Err.find(c.Word), std::string::npos) << shown << ":\n" << run.Err;
        EXPECT_NE(run.Err.find("usage: tavik-gen-assets"), std::string::npos) << shown;
        EXPECT_FALSE(std::filesystem::exists(dir.Path("Data"))) << shown;
        EXPECT_FALSE(std::filesystem::exists(dir.Path("out"))) << shown;
    }
    TToolRun help = RunTool({kTool, "--help"});
    // Help that was asked for goes to standard output with status 0, while the bad invocations
    // print usage to the error stream.
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("usage: tavik-gen-assets"), std::string::npos);
}

}  // namespace
