// The saver's command line: the classic switches over a whole command line, and the argument
// list with the X screensaver daemon's options, the recording options and the environment.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "saver/SaverCommandLine.h"

namespace {

// One row: a whole command line and the mode and parent number it must give. Rows without a usable
// number expect 0.
struct ClassicCase {
    const char* Text;
    SaverMode Mode;
    unsigned long Parent;
};

TEST(SaverCommandLine, ClassicGrammarTable) {
    // The number may follow the switch letter directly, after a colon or after other words: "/p
    // window 88 and 99" gives 88, the first one found. Full-screen and test rows expect 0 even
    // when a number follows, as in "/t 99". A number too large for 32 bits also gives 0 instead of
    // being cut down to its low bits.
    const ClassicCase cases[] = {
        {"saver.scr", SaverMode::Config, 0},
        {"", SaverMode::Config, 0},
        {"saver.scr /c:4242", SaverMode::Config, 4242},
        {"saver.scr /c", SaverMode::Config, 0},
        {"saver.scr /S", SaverMode::FullScreen, 0},
        {"saver.scr /s", SaverMode::FullScreen, 0},
        {"saver.scr -s", SaverMode::FullScreen, 0},
        {"saver.scr /x", SaverMode::FullScreen, 0},
        {"saver.scr /t 99", SaverMode::Test, 0},
        {"saver.scr /T", SaverMode::Test, 0},
        {"saver.scr /p", SaverMode::Preview, 0},
        {"saver.scr /p 1234", SaverMode::Preview, 1234},
        {"saver.scr /p:1234", SaverMode::Preview, 1234},
        {"saver.scr -P1234", SaverMode::Preview, 1234},
        {"saver.scr /p window 88 and 99", SaverMode::Preview, 88},
        {"saver.scr /a 55", SaverMode::ChangePassword, 55},
        // The program name is skipped whole: quoted with blanks and slashes, or up to a blank.
        {"\"C:\\Program Files\\my-saver/x.scr\" /p 77", SaverMode::Preview, 77},
        {"/usr/bin/tavik-saver /p 3", SaverMode::Preview, 3},
        {"\"unterminated /p 5", SaverMode::Config, 0},
        // Only the first switch counts.
        {"saver.scr /s /p 5", SaverMode::FullScreen, 0},
        {"saver.scr /p 5 /s", SaverMode::Preview, 5},
        // X window ids are written in hex; numbers past 32 bits name no window.
        {"saver /p 0x1a00003", SaverMode::Preview, 0x1a00003},
        {"saver /p 99999999999", SaverMode::Preview, 0},
        {"saver /p 0x1ffffffff", SaverMode::Preview, 0},
        {"saver /", SaverMode::Config, 0},
    };
    for (const ClassicCase& c : cases) {
        // Starts at a value that no row expects, so a parser that left the output unwritten would
        // fail the rows that want 0.
        unsigned long parent = 12345;
        EXPECT_EQ(ParseCommandLine(c.Text, parent), c.Mode) << c.Text;
        EXPECT_EQ(parent, c.Parent) << c.Text;
    }
    // A null command line behaves like an empty one, and the old 7 must still be overwritten with
    // 0.
    unsigned long parent = 7;
    EXPECT_EQ(ParseCommandLine(nullptr, parent), SaverMode::Config);
    EXPECT_EQ(parent, 0ul);
}

// DaemonWindow is the input text from the environment, while Daemon is the flag expected in the
// parsed command's field of that same name. Noted asks only whether there is a note, not what it
// says.
struct ArgumentCase {
    std::vector<const char*> Args;
    const char* DaemonWindow;  // XSCREENSAVER_WINDOW, or null
    SaverMode Mode;
    unsigned long Parent;
    bool Daemon;
    bool Noted;  // a note for the log is expected
};

TSaverCommand Parse(std::vector<const char*> args, const char* daemonWindow = nullptr) {
    // The list is taken by value so the program name can be put in front, where a real argument
    // array has it. The table rows therefore hold just the arguments after it.
    args.insert(args.begin(), "/usr/bin/tavik-saver");
    // Answers for one variable and reports the others as unset, so the results don't depend on the
    // environment the tests run in.
    auto env = [daemonWindow](const char* name) -> const char* {
        return std::string(name) == "XSCREENSAVER_WINDOW" ? daemonWindow : nullptr;
    };
    // The count includes the program name. Unlike the array passed to main, this one has no null
    // pointer after the last entry, so the parser has to stop by the count.
    return ParseSaverArguments(static_cast<int>(args.size()), args.data(), env);
}

TEST(SaverCommandLine, ArgumentTable) {
    // The rows fix the order of precedence. Recording beats a classic switch, and a classic switch
    // beats the daemon's variable, so "/s" with the variable set gives parent 0. A window given by
    // option beats the variable too: 123 wins over 0x400007. With -root and no usable variable the
    // saver still runs full screen, but without a daemon window and with a note. Hex and decimal
    // spellings are equal: 0x400007 is 4194311.
    const ArgumentCase cases[] = {
        {{}, nullptr, SaverMode::Config, 0, false, false},
        {{"/s"}, nullptr, SaverMode::FullScreen, 0, false, false},
        {{"/p", "1234"}, nullptr, SaverMode::Preview, 1234, false, false},
        {{"/c:4242"}, nullptr, SaverMode::Config, 4242, false, false},
        {{"/a"}, nullptr, SaverMode::ChangePassword, 0, false, false},
        {{"/x"}, nullptr, SaverMode::FullScreen, 0, false, true},
        // The daemon's conventions.
        {{"-root"}, "0x400007", SaverMode::FullScreen, 0x400007, true, false},
        {{"--root"}, "4194311", SaverMode::FullScreen, 4194311, true, false},
        {{"-root"}, nullptr, SaverMode::FullScreen, 0, false, true},
        {{"-root"}, "garbage", SaverMode::FullScreen, 0, false, true},
        {{"-window-id", "0x2a"}, nullptr, SaverMode::FullScreen, 42, true, false},
        {{"--window-id", "123"}, "0x400007", SaverMode::FullScreen, 123, true, false},
        {{"-window-id", "12x"}, nullptr, SaverMode::Config, 0, false, true},
        {{"-window-id", "0"}, nullptr, SaverMode::Config, 0, false, true},
        {{"-window-id"}, nullptr, SaverMode::Config, 0, false, true},
        {{"-window"}, nullptr, SaverMode::Test, 0, false, false},
        // No switch under the daemon: its window; a classic switch still wins.
        {{}, "0x400007", SaverMode::FullScreen, 0x400007, true, false},
        {{"/s"}, "0x400007", SaverMode::FullScreen, 0, false, false},
        {{"/c"}, "0x400007", SaverMode::Config, 0, false, false},
        // Recording wins over everything else.
        {{"--record", "out", "/s"}, "0x400007", SaverMode::Record, 0, false, true},
    };
    for (const ArgumentCase& c : cases) {
        std::string label;
        // Joins the arguments into a label for failure messages; it stays empty for the rows
        // without arguments.
        for (const char* a : c.Args) label += std::string(a) + " ";
        TSaverCommand cmd = Parse(c.Args, c.DaemonWindow);
        EXPECT_EQ(cmd.Mode, c.Mode) << label;
        EXPECT_EQ(cmd.ParentWindow, c.Parent) << label;
        EXPECT_EQ(cmd.DaemonWindow, c.Daemon) << label;
        EXPECT_EQ(!cmd.Notes.empty(), c.Noted) << label;
    }
}

TEST(SaverCommandLine, RecordingOptions) {
    // Values and options alternate, and the closing -fps takes no value. No note may result, so
    // each value has to be consumed by the option in front of it.
    TSaverCommand cmd = Parse({"--record", "frames", "--frames", "5", "--size", "320x200", "--step", "20", "--clock",
                               "23:59:58", "--log", "/tmp/x.log", "-fps"});
    EXPECT_EQ(cmd.Mode, SaverMode::Record);
    EXPECT_EQ(cmd.RecordFolder, "frames");
    EXPECT_EQ(cmd.RecordFrames, 5);
    EXPECT_EQ(cmd.RecordWidth, 320);
    EXPECT_EQ(cmd.RecordHeight, 200);
    EXPECT_EQ(cmd.RecordStepMs, 20);
    // 82800 + 3540 + 58 = 86398 seconds since midnight, two short of a full day.
    EXPECT_EQ(cmd.RecordClockSeconds, 23 * 3600 + 59 * 60 + 58);
    EXPECT_EQ(cmd.LogPath, "/tmp/x.log");
    EXPECT_TRUE(cmd.ShowFPS);
    EXPECT_TRUE(cmd.Notes.empty());

    // A clock out of range or a missing value keeps the default with a note.
    const std::vector<std::vector<const char*>> bad = {
        {"--record", "d", "--clock", "24:00:00"},
        {"--record", "d", "--clock", "1:2"},
        {"--record", "d", "--frames"},
    };
    for (const auto& args : bad) {
        TSaverCommand b = Parse(args);
        // Each row has at least three entries, so args[2] exists. The fourth is missing in the
        // last row, which is why the next line checks the size before using it.
        EXPECT_EQ(b.Mode, SaverMode::Record) << args[2];
        EXPECT_FALSE(b.Notes.empty()) << args[2] << " " << (args.size() > 3 ? args[3] : "");
        // These slips leave a note and let the recording go on, unlike a value such as "--frames
        // 0", which is expected to give an error.
        EXPECT_TRUE(b.Error.empty()) << args[2];
        EXPECT_EQ(b.RecordFrames, 100);
        EXPECT_EQ(b.RecordWidth, 800);
        EXPECT_EQ(b.RecordHeight, 600);
        EXPECT_EQ(b.RecordStepMs, 40);
        // -1 means that no start time was given; 0 could not serve, as it is midnight.
        EXPECT_EQ(b.RecordClockSeconds, -1);
    }
    // An empty folder is no recording.
    TSaverCommand empty = Parse({"--record", "", "/t"});
    // With the recording dropped, the /t that follows decides the mode, and a note tells the user
    // about the empty folder.
    EXPECT_EQ(empty.Mode, SaverMode::Test);
    EXPECT_FALSE(empty.Notes.empty());
    EXPECT_TRUE(Parse({"--help"}).Help);
}

TEST(SaverCommandLine, FrameRateLimits) {
    struct Case {
        std::vector<const char*> Args;
        int64_t Microseconds;  // -1: not given
    };
    // A rate becomes the frame time 1000000 / rate, rounded down: 30 gives 33333 and 50 gives
    // 20000. A delay is taken as it is. Zero is valid for both options and differs from -1, so "no
    // limit given" and "zero given" stay apart.
    const Case good[] = {
        {{"/t"}, -1},
        {{"/t", "--max-fps", "30"}, 33333},
        {{"-max-fps", "0", "-root"}, 0},
        {{"--max-fps", "1000", "/s"}, 1000},
        {{"-delay", "20000", "-root"}, 20000},
        {{"-delay", "0"}, 0},
        // The last one given counts.
        {{"--max-fps", "10", "-delay", "5000", "/t"}, 5000},
        {{"-delay", "5000", "--max-fps", "50", "/t"}, 20000},
    };
    for (const Case& c : good) {
        TSaverCommand cmd = Parse(c.Args);
        // The argument count and last word identify the row, since many rows share the same
        // options.
        EXPECT_EQ(cmd.FrameMicroseconds, c.Microseconds) << c.Args.size() << " " << c.Args.back();
        EXPECT_TRUE(cmd.Error.empty()) << cmd.Error;
    }
    // The delay option must leave the mode chosen by -root in place, even though it comes after
    // it.
    EXPECT_EQ(Parse({"-root", "-delay", "40000"}).Mode, SaverMode::FullScreen);

    // A bad value ends the run: the error names the option and the value.
    struct Bad {
        std::vector<const char*> Args;
        const char* Option;
        const char* Value;  // null: none was given
    };
    // The rows sit just outside the ranges: 1001 where 1000 is still good, -1 below 0, and a delay
    // of 10000001. Text such as "30fps" or "1e4" must be refused whole, not read as 30 or 1. The
    // "-1" is taken as the option's value although it starts with a dash.
    const Bad bad[] = {
        {{"--max-fps", "-1", "/t"}, "--max-fps", "-1"}, {{"--max-fps", "1001"}, "--max-fps", "1001"},
        {{"--max-fps", "fast"}, "--max-fps", "fast"},   {{"-max-fps", "30fps"}, "-max-fps", "30fps"},
        {{"-delay", "10000001"}, "-delay", "10000001"}, {{"-delay", "1e4"}, "-delay", "1e4"},
        {{"-delay", ""}, "-delay", ""},                 {{"/t", "--max-fps"}, "--max-fps", nullptr},
    };
    for (const Bad& b : bad) {
        TSaverCommand cmd = Parse(b.Args);
        // The word in front and the blank behind pin the option as it was typed, so "-max-fps"
        // can't pass for "--max-fps".
        EXPECT_NE(cmd.Error.find(std::string("option ") + b.Option + " "), std::string::npos) << cmd.Error;
        // A std::string must not be built from a null pointer, so the row without a value skips
        // this check.
        if (b.Value) {
            EXPECT_NE(cmd.Error.find(std::string("'") + b.Value + "'"), std::string::npos) << cmd.Error;
        }
    }
    EXPECT_NE(std::string(SaverUsage("tavik-saver")).find("--max-fps"), std::string::npos);
    EXPECT_NE(std::string(SaverUsage("tavik-saver")).find("-delay"), std::string::npos);
}

// The options the XScreenSaver settings pass over the user's settings file.
TEST(SaverCommandLine, DaemonSettingsOptions) {
    // For both numbers -1 means not given, because 0 is a real choice: a hidden clock or a silent
    // volume. 12 and 24 select the clock's format.
    struct Case {
        std::vector<const char*> Args;
        int ClockHours;
        bool NoSound;
        int Volume;
    };
    const Case cases[] = {
        {{"-root"}, -1, false, -1},
        {{"-root", "-no-clock", "-no-sound", "-volume", "0"}, 0, true, 0},
        {{"-clock-24", "-volume", "100", "-root"}, 24, false, 100},
        {{"--clock-12", "/t"}, 12, false, -1},
        {{"-no-clock", "-clock-24", "/t"}, 24, false, -1},  // the last one given counts
    };
    for (const Case& c : cases) {
        TSaverCommand cmd = Parse(c.Args);
        EXPECT_TRUE(cmd.Error.empty()) << cmd.Error;
        EXPECT_EQ(cmd.ClockHours, c.ClockHours) << c.Args[0];
        EXPECT_EQ(cmd.NoSound, c.NoSound) << c.Args[0];
        EXPECT_EQ(cmd.Volume, c.Volume) << c.Args[0];
    }
    EXPECT_EQ(Parse({"-root", "-no-sound"}).Mode, SaverMode::FullScreen);
    // The first element spells out its type because the loop deduces the list's element type from
    // it; bare braces alone would not compile.
    for (std::vector<const char*> bad : {std::vector<const char*>{"-volume", "101"}, {"-volume", "loud"}, {"-root", "-volume"}}) {
        TSaverCommand cmd = Parse(bad);
        EXPECT_NE(cmd.Error.find("-volume"), std::string::npos) << cmd.Error;
    }
}

// What stops a run before it starts (exit status 2), and what only asks for a text.
TEST(SaverCommandLine, HelpVersionAndMistakesThatStopTheRun) {
    // The forms "-?" and "/?" look like unknown one-character switches, which would run full
    // screen, so they have to be recognised as help first.
    for (const char* help : {"--help", "-h", "-?", "/?"}) {
        TSaverCommand cmd = Parse({help});
        EXPECT_TRUE(cmd.Help) << help;
        EXPECT_TRUE(cmd.Error.empty()) << help;
    }
    EXPECT_TRUE(Parse({"--version"}).Version);
    // Each pair holds arguments and a text the error must contain, mostly the option with its
    // quoted value. A lone /p is a mistake here, whereas ParseCommandLine accepts it and gives
    // parent 0.
    const std::vector<std::pair<std::vector<const char*>, const char*>> mistakes = {
        {{"--xyz"}, "'--xyz'"},
        {{"/s", "--fullscreen"}, "'--fullscreen'"},
        {{"--record", "d", "--frames", "0"}, "--frames '0'"},
        {{"--record", "d", "--frames", "1e9"}, "--frames '1e9'"},
        {{"--record", "d", "--size", "320"}, "--size '320'"},
        {{"--record", "d", "--size", "99999x10"}, "--size '99999x10'"},
        {{"--record", "d", "--step", "0"}, "--step '0'"},
        {{"-window-id", "12x"}, "-window-id '12x'"},
        {{"/p"}, "/p needs the id"},
    };
    for (const auto& [args, word] : mistakes) {
        TSaverCommand cmd = Parse(args);
        EXPECT_NE(cmd.Error.find(word), std::string::npos) << word << ": " << cmd.Error;
    }
    // A plain data folder: the option, else the variable.
    EXPECT_EQ(Parse({"--data", "/srv/Data", "/s"}).DataFolder, "/srv/Data");
    {
        // Calls the parser directly because the Parse helper's lookup doesn't answer for the data
        // folder variable.
        const char* argv[] = {"tavik-saver", "/s"};
        auto env = [](const char* name) -> const char* { return std::string(name) == "TAVIK_DATA" ? "/env/Data" : nullptr; };
        EXPECT_EQ(ParseSaverArguments(2, argv, env).DataFolder, "/env/Data");
        // Both sources are set in this call, and the option must win over the variable.
        const char* both[] = {"tavik-saver", "--data", "/opt/Data"};
        EXPECT_EQ(ParseSaverArguments(3, both, env).DataFolder, "/opt/Data");
    }
    // A classic single-letter switch nobody knows still runs full screen.
    TSaverCommand letter = Parse({"-x"});
    // One unknown letter is tolerated, while a longer unknown word such as "--xyz" stops the run
    // with an error.
    EXPECT_EQ(letter.Mode, SaverMode::FullScreen);
    EXPECT_TRUE(letter.Error.empty());
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // text begins with the usage line.
    EXPECT_EQ(SaverUsage("my-saver").rfind("usage: my-saver [SWITCH]\n", 0), 0u);
}

TEST(SaverCommandLine, WindowIds) {
    // 4294967295 is the largest 32-bit value and still counts; the list below has 4294967296, one
    // more, among the refused texts.
    const std::map<std::string, unsigned long> good = {
        {"1", 1}, {"4194311", 4194311}, {"0x400007", 0x400007}, {"0XABCDEF", 0xABCDEF}, {"4294967295", 4294967295ul}};
    for (const auto& [text, id] : good) {
        unsigned long got = 0;
        EXPECT_TRUE(ParseWindowId(text.c_str(), got)) << text;
        EXPECT_EQ(got, id) << text;
    }
    for (const char* text : {"", "0", "0x", "-5", "+5", " 5", "5 ", "12abc", "4294967296", "0x100000000", "x12"}) {
        // On failure the output must keep its old value. ParseCommandLine differs here: it sets
        // the parent to 0 when it finds no usable number.
        unsigned long got = 77;
        EXPECT_FALSE(ParseWindowId(text, got)) << text;
        EXPECT_EQ(got, 77ul) << text;
    }
    // A null text is refused like an empty one.
    unsigned long got = 0;
    EXPECT_FALSE(ParseWindowId(nullptr, got));
}

}  // namespace
