#pragma once
// The screensaver's command line. The saver keeps the classic switches of a screensaver program
// ("/s", "/p 1234", "/c:4242", "/t", "/a"), understands the conventions of the X screensaver
// daemon ("-root", "-window-id ID", the XSCREENSAVER_WINDOW variable), and has a recording mode
// of its own for previews and tests. Parsing is a pure function of the arguments and the
// environment, so every form can be tested without starting anything.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class SaverMode : int {
    Config = 0,          // no switch, or C: the configuration
    Preview = 1,         // P: a still picture inside the given parent window
    FullScreen = 2,      // S or any other letter: the screensaver proper
    Test = 3,            // T: the screensaver in an ordinary 600 x 400 window
    ChangePassword = 4,  // A: password change (the screen locker owns passwords here)
    Record = 5,          // --record: frames drawn off-screen and written as pictures
};

const char* SaverModeName(SaverMode mode);

struct TSaverCommand {
    SaverMode Mode = SaverMode::Config;
    // The number after P, C or A; the daemon's window in DaemonWindow runs; 0 when none.
    unsigned long ParentWindow = 0;
    // Drawing into a window the screensaver daemon gave us (-window-id, -root with
    // XSCREENSAVER_WINDOW): input is the daemon's business, a signal ends the run.
    bool DaemonWindow = false;
    bool ShowFPS = false;  // -fps
    // --max-fps N or the daemon's -delay MICROSECONDS: the time a frame is given, 0 for no
    // limit; -1 when neither was given (the settings decide). The last one given counts.
    int64_t FrameMicroseconds = -1;
    // What the XScreenSaver settings offer over the user's settings file: -no-clock, -clock-12
    // or -clock-24 (0 none, 12, 24; -1 the settings decide), -no-sound, -volume 0..100 (-1 the
    // settings decide).
    int ClockHours = -1;
    bool NoSound = false;
    int Volume = -1;

    // --record DIR --frames N [--size WxH] [--step MS] [--clock HH:MM:SS]
    std::string RecordFolder;
    int RecordFrames = 100;
    int RecordWidth = 800;
    int RecordHeight = 600;
    int RecordStepMs = 40;
    int RecordClockSeconds = -1;  // seconds after midnight shown by the clock; -1 = the real time

    std::string LogPath;  // --log FILE: the log is written there (off otherwise)
    // --data DIR, else the TAVIK_DATA variable: a plain Data folder played in place of the
    // packed data (for a saver built by hand, or data being made).
    std::string DataFolder;
    // --print with /c: the settings as text on the output instead of the dialog.
    bool Print = false;
    bool Help = false;     // --help, -h, -?, /?
    bool Version = false;  // --version
    // A long option the saver does not know, or a value of one of its own options that it
    // cannot take: the run does not start (exit status 2), this says why.
    std::string Error;

    // One line for each thing that was not understood, for the log.
    std::vector<std::string> Notes;
};

// The classic grammar over a whole command line, program name included: skip the program name
// (quoted or up to the first blank), find the first "/" or "-", and let the letter after it
// choose the mode (A ChangePassword, C Config, P Preview, T Test, anything else FullScreen; no
// switch at all: Config). After A, C and P the first run of digits that follows anywhere is the
// window number ("/p 1234", "/p:1234", "-P1234"); X window ids written as 0x hex are read too.
// Only the first switch counts. letter receives the switch letter (0 when none).
SaverMode ParseCommandLine(const char* text, unsigned long& parentWindow, char* letter = nullptr);

// argv as the program got it, and the environment (a lookup that answers null for an unset
// variable). Our own long options and the daemon's options are taken first; what is left goes
// through ParseCommandLine.
TSaverCommand ParseSaverArguments(int argc, const char* const* argv,
                                  const std::function<const char*(const char*)>& environment);

// A window id in decimal or 0x hex, at most 32 bits; false for anything else.
bool ParseWindowId(const char* text, unsigned long& id);

// The usage text of --help, naming the program as it was started (argv[0]'s file name).
std::string SaverUsage(const char* program);
// The line --version prints.
std::string SaverVersion(const char* program);
