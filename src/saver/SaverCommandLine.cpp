/*
 * Turns the process's arguments and two environment variables into one TSaverCommand.
 * ParseSaverArguments walks the arguments once, stores the options it knows as they come, and
 * gathers the leftovers into one text for ParseCommandLine, which reads the classic single-letter
 * switches. The mode is settled after that loop in a fixed order: recording, a window id, the root
 * window, an own window, and last the classic switch or the daemon's window. Complaints that let
 * the run go on are added to Notes; Error keeps the first mistake that should stop it.
 */
#include "saver/SaverCommandLine.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "saver/SaverSettings.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the number that starts at p (decimal, or 0x hex); a value beyond 32 bits gives 0, so a
// run of digits can never name some other window by wrapping around.
unsigned long ReadNumber(const char* p) {
    uint64_t value = 0;
    // The prefix counts only with a hex digit behind it; a bare "0x" falls through to the decimal
    // loop and reads as 0.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexValue(p[2]) >= 0) {
        for (p += 2; HexValue(*p) >= 0; ++p) {
            value = value * 16 + uint64_t(HexValue(*p));
            // Tested at each digit, so value is at most 0xFFFFFFFF before the next multiplication
            // and cannot overflow 64 bits.
            if (value > 0xFFFFFFFFull) return 0;
        }
        return static_cast<unsigned long>(value);
    }
    for (; IsDigit(*p); ++p) {
        value = value * 10 + uint64_t(*p - '0');
        if (value > 0xFFFFFFFFull) return 0;
    }
    return static_cast<unsigned long>(value);
}

// Accepts digits alone, without sign, blank or trailing text, for a number from 1 to maxValue. out
// is written only on success, so the caller's earlier value survives a bad one. With maxValue
// 10000, "0050" gives 50, while "0", "10001" and "50ms" fail.
bool ParsePositive(const char* text, int maxValue, int& out) {
    if (!text || !IsDigit(*text)) return false;
    long v = 0;
    for (; IsDigit(*text); ++text) {
        v = v * 10 + (*text - '0');
        if (v > maxValue) return false;
    }
    if (*text || v <= 0) return false;
    out = static_cast<int>(v);
    return true;
}

// A whole decimal number from 0 to maxValue.
bool ParseCount(const char* text, int64_t maxValue, int64_t& out) {
    if (!text || !IsDigit(*text)) return false;
    int64_t v = 0;
    for (; IsDigit(*text); ++text) {
        v = v * 10 + (*text - '0');
        if (v > maxValue) return false;
    }
    if (*text) return false;
    out = v;
    return true;
}

// Splits at the first 'x', or at the first 'X' when there is no 'x'. Both halves go into locals
// first, so w and h change together or not at all. In "1x2x3" the second half is "2x3", which
// ParsePositive refuses.
bool ParseSize(const char* text, int& w, int& h) {
    if (!text) return false;
    const char* x = strchr(text, 'x');
    if (!x) x = strchr(text, 'X');
    if (!x) return false;
    std::string left(text, static_cast<size_t>(x - text));
    int a = 0, b = 0;
    if (!ParsePositive(left.c_str(), 16384, a) || !ParsePositive(x + 1, 16384, b)) return false;
    w = a;
    h = b;
    return true;
}

bool ParseClock(const char* text, int& seconds) {
    int h = 0, m = 0, s = 0;
    char end = 0;
    // The %c catches trailing text: exactly 3 conversions mean the string ended with the seconds.
    // "12:30:05" gives 45005, while "12:30:05x" converts 4 and fails.
    if (!text || sscanf(text, "%2d:%2d:%2d%c", &h, &m, &s, &end) != 3) return false;
    // The lower bounds matter because %2d also reads a sign: "-1:00:00" gets this far.
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return false;
    seconds = h * 3600 + m * 60 + s;
    return true;
}

constexpr int64_t kMaxDelayMicroseconds = 10000000;

// "-name" and "--name" are the same option.
bool IsOption(const char* arg, const char* name) {
    if (arg[0] != '-') return false;
    const char* body = arg + 1;
    // What follows the dashes must match in full and in case, so "-window-id" is not taken for
    // "window" and the caller may test the two in either order.
    if (*body == '-') ++body;
    return strcmp(body, name) == 0;
}

}  // namespace

const char* SaverModeName(SaverMode mode) {
    switch (mode) {
        case SaverMode::Config: return "configuration";
        case SaverMode::Preview: return "preview";
        case SaverMode::FullScreen: return "full screen";
        case SaverMode::Test: return "test window";
        case SaverMode::ChangePassword: return "password change";
        case SaverMode::Record: return "recording";
    }
    return "unknown";
}

// Skips the program name, then lets the first '/' or '-' in the remaining text choose the mode by
// the character behind it, in either case. Without such a character the mode is Config and letter
// stays 0, which sets "no switch" apart from "/c". For "saver" /p 1234 the result is Preview,
// letter 'p' and parent window 1234.
SaverMode ParseCommandLine(const char* text, unsigned long& parentWindow, char* letter) {
    parentWindow = 0;
    if (letter) *letter = 0;
    if (!text) return SaverMode::Config;
    const char* p = text;
    if (*p == '"') {
        const char* close = strchr(p + 1, '"');
        p = close ? close + 1 : p + strlen(p);
    } else {
        const char* blank = strchr(p, ' ');
        p = blank ? blank + 1 : p + strlen(p);
    }
    while (*p && *p != '/' && *p != '-') ++p;
    if (!*p || !p[1]) return SaverMode::Config;
    char c = static_cast<char>(toupper(static_cast<unsigned char>(p[1])));
    if (letter) *letter = p[1];
    SaverMode mode;
    // Cleared for the modes that take no window number: digits after /t or a full-screen switch
    // are passed over and parentWindow stays 0.
    bool number = true;
    switch (c) {
        case 'A': mode = SaverMode::ChangePassword; break;
        case 'C': mode = SaverMode::Config; break;
        case 'P': mode = SaverMode::Preview; break;
        case 'T': mode = SaverMode::Test; number = false; break;
        default: mode = SaverMode::FullScreen; number = false; break;
    }
    if (number) {
        // p[1] is known to be a character, so p + 2 is at worst the terminating zero. Anything
        // before the first digit is skipped: "/p 42" and "/p:42" both give 42.
        const char* q = p + 2;
        while (*q && !IsDigit(*q)) ++q;
        if (*q) parentWindow = ReadNumber(q);
    }
    return mode;
}

// Stricter than ReadNumber, which stops at the first character that does not fit: here the whole
// text must be one number from 1 to 0xFFFFFFFF, or id is left alone. "0x1a" gives 26; "26z" fails.
// Zero is refused because a parent window of 0 means there is none.
bool ParseWindowId(const char* text, unsigned long& id) {
    if (!text || !IsDigit(*text)) return false;
    const char* p = text;
    uint64_t value = 0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        if (HexValue(*p) < 0) return false;
        for (; HexValue(*p) >= 0; ++p) {
            value = value * 16 + uint64_t(HexValue(*p));
            if (value > 0xFFFFFFFFull) return false;
        }
    } else {
        for (; IsDigit(*p); ++p) {
            value = value * 10 + uint64_t(*p - '0');
            if (value > 0xFFFFFFFFull) return false;
        }
    }
    if (*p || value == 0) return false;
    id = static_cast<unsigned long>(value);
    return true;
}

// argv[0] is skipped, null entries are passed over, and environment may be empty. When an option
// is repeated, the later valid value replaces the earlier one, but an Error already recorded
// stays. Nothing is printed here; that is left to the caller.
TSaverCommand ParseSaverArguments(int argc, const char* const* argv,
                                  const std::function<const char*(const char*)>& environment) {
    TSaverCommand cmd;
    bool record = false, root = false, ownWindow = false, windowId = false;
    // What the classic grammar reads. The program name is only skipped there, so a fixed one
    // keeps a path with quotes or slashes from being taken for a switch.
    std::string rest = "\"saver\"";
    bool restHasArguments = false;

    // Moves i onto the value it returns, so the loop does not read that argument again as an
    // option. The next argument is taken whatever it looks like: after "--log -fps" the log path
    // is "-fps".
    auto value = [&](int& i, const char* name) -> const char* {
        if (i + 1 < argc && argv[i + 1]) return argv[++i];
        cmd.Notes.push_back(std::string("The option ") + name + " needs a value; it is ignored");
        return nullptr;
    };

    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!a) continue;
        if (IsOption(a, "record")) {
            if (const char* v = value(i, a)) {
                if (*v) {
                    cmd.RecordFolder = v;
                    record = true;
                } else {
                    cmd.Notes.push_back("The option --record needs a folder; it is ignored");
                }
            }
        } else if (IsOption(a, "frames")) {
            const char* v = value(i, a);
            if (v && !ParsePositive(v, 1000000, cmd.RecordFrames) && cmd.Error.empty())
                cmd.Error = std::string("--frames '") + v + "' is not a number from 1 to 1000000";
        } else if (IsOption(a, "size")) {
            const char* v = value(i, a);
            if (v && !ParseSize(v, cmd.RecordWidth, cmd.RecordHeight) && cmd.Error.empty())
                cmd.Error = std::string("--size '") + v + "' is not WIDTHxHEIGHT (each 1 to 16384)";
        } else if (IsOption(a, "step")) {
            const char* v = value(i, a);
            if (v && !ParsePositive(v, 10000, cmd.RecordStepMs) && cmd.Error.empty())
                cmd.Error = std::string("--step '") + v + "' is not a number of milliseconds from 1 to 10000";
        } else if (IsOption(a, "clock")) {
            const char* v = value(i, a);
            // A bad time leaves only a note, unlike a bad size or step, because the recording can
            // go on with the real clock.
            if (v && !ParseClock(v, cmd.RecordClockSeconds))
                cmd.Notes.push_back(std::string("Clock '") + v + "' is not HH:MM:SS; the real time is shown");
        } else if (IsOption(a, "log")) {
            if (const char* v = value(i, a)) cmd.LogPath = v;
        } else if (IsOption(a, "data")) {
            if (const char* v = value(i, a)) cmd.DataFolder = v;
        } else if (!strcmp(a, "--help") || !strcmp(a, "-h") || !strcmp(a, "-?") || !strcmp(a, "/?")) {
            cmd.Help = true;
        } else if (IsOption(a, "print")) {
            cmd.Print = true;
        } else if (!strcmp(a, "--version")) {
            cmd.Version = true;
        } else if (IsOption(a, "root")) {
            root = true;
        } else if (IsOption(a, "window")) {
            ownWindow = true;
        } else if (IsOption(a, "window-id")) {
            if (const char* v = value(i, a)) {
                unsigned long id = 0;
                if (ParseWindowId(v, id)) {
                    cmd.ParentWindow = id;
                    windowId = true;
                } else {
                    cmd.Notes.push_back(std::string("Window id '") + v + "' is not a number; it is ignored");
                    if (cmd.Error.empty())
                        cmd.Error = std::string("-window-id '") + v + "' is not a window id (decimal or 0x hex, not 0)";
                }
            }
        } else if (IsOption(a, "fps")) {
            cmd.ShowFPS = true;
        } else if (IsOption(a, "no-clock")) {
            cmd.ClockHours = 0;
        } else if (IsOption(a, "clock-12")) {
            cmd.ClockHours = 12;
        } else if (IsOption(a, "clock-24")) {
            cmd.ClockHours = 24;
        } else if (IsOption(a, "no-sound")) {
            cmd.NoSound = true;
        } else if (IsOption(a, "volume")) {
            // Fetched without the value helper, because a missing volume is an error here and not
            // just a note.
            const char* v = i + 1 < argc ? argv[++i] : nullptr;
            int64_t n = 0;
            if (v && ParseCount(v, 100, n))
                cmd.Volume = int(n);
            else if (cmd.Error.empty())
                cmd.Error = std::string("The option ") + a + " needs a volume from 0 to 100" +
                            (v ? std::string(", not '") + v + "'" : std::string());
        } else if (IsOption(a, "max-fps") || IsOption(a, "delay")) {
            // Both options fill FrameMicroseconds, so the last valid one on the command line
            // decides.
            const bool fps = IsOption(a, "max-fps");
            const char* v = i + 1 < argc ? argv[++i] : nullptr;
            int64_t n = 0;
            if (fps && v && ParseCount(v, kMaxMaxFPS, n)) {
                // Whole microseconds, rounded down: 30 frames a second give 33333. Testing n first
                // avoids a division by zero and keeps 0 as "no limit".
                cmd.FrameMicroseconds = n ? 1000000 / n : 0;
            } else if (!fps && v && ParseCount(v, kMaxDelayMicroseconds, n)) {
                cmd.FrameMicroseconds = n;
            } else if (cmd.Error.empty()) {
                cmd.Error = std::string("The option ") + a + " needs " +
                            (fps ? "a number of frames a second from 0 (no limit) to " + std::to_string(kMaxMaxFPS)
                                 : "a number of microseconds from 0 (no limit) to " + std::to_string(kMaxDelayMicroseconds)) +
                            (v ? std::string(", not '") + v + "'" : std::string());
            }
        } else if (a[0] == '-' && a[1] == '-' && a[2]) {
            // A single letter after "-" or "/" is a classic switch (unknown ones run full
            // screen); a long option nobody knows is a mistake, not a reason to lock the screen.
            if (cmd.Error.empty()) cmd.Error = std::string("unknown option '") + a + "'";
        } else {
            // Joined with blanks, "/p" and "1234" become one text in which ParseCommandLine can
            // find the number behind the letter. Plain words land here too and count as leftovers.
            rest += ' ';
            rest += a;
            restHasArguments = true;
        }
    }

    // The command line wins over the variable, which is read only when --data gave no folder.
    if (cmd.DataFolder.empty())
        if (const char* data = environment ? environment("TAVIK_DATA") : nullptr) cmd.DataFolder = data;
    const char* daemonWindow = environment ? environment("XSCREENSAVER_WINDOW") : nullptr;
    unsigned long daemonId = 0;
    bool haveDaemonId = false;
    if (daemonWindow && *daemonWindow) {
        haveDaemonId = ParseWindowId(daemonWindow, daemonId);
        if (!haveDaemonId)
            cmd.Notes.push_back(std::string("XSCREENSAVER_WINDOW '") + daemonWindow + "' is not a window id; it is ignored");
    }

    // Recording beats every window choice and clears a parent window set in the loop. Returning
    // here also leaves the classic text unparsed, so a stray "/p" beside --record raises no error
    // about a missing id.
    if (record) {
        cmd.Mode = SaverMode::Record;
        cmd.ParentWindow = 0;
        if (restHasArguments || root || windowId || ownWindow)
            cmd.Notes.push_back("Recording: the other switches are ignored");
        return cmd;
    }
    // ParentWindow was filled in the loop; an id given this way goes ahead of the one in
    // XSCREENSAVER_WINDOW.
    if (windowId) {
        cmd.Mode = SaverMode::FullScreen;
        cmd.DaemonWindow = true;
        return cmd;
    }
    if (root) {
        cmd.Mode = SaverMode::FullScreen;
        if (haveDaemonId) {
            cmd.DaemonWindow = true;
            cmd.ParentWindow = daemonId;
        } else {
            cmd.Notes.push_back("-root without XSCREENSAVER_WINDOW: the saver covers the displays with its own windows");
        }
        return cmd;
    }
    if (ownWindow) {
        cmd.Mode = SaverMode::Test;
        return cmd;
    }

    char letter = 0;
    unsigned long parent = 0;
    cmd.Mode = ParseCommandLine(rest.c_str(), parent, &letter);
    cmd.ParentWindow = parent;
    // A preview without its window has nowhere to go.
    if (cmd.Mode == SaverMode::Preview && parent == 0 && cmd.Error.empty())
        cmd.Error = "/p needs the id of the window to draw the preview into (/p ID)";
    // 's' belongs in this list although ParseCommandLine has no case for it: it reaches full
    // screen through the default branch, as unknown letters do, but deserves no note.
    if (letter && !strchr("aAcCpPtTsS", letter))
        cmd.Notes.push_back(std::string("Unknown switch '") + letter + "': the saver runs full screen");
    // Config with letter 0 means that no switch was given. An explicit "/c" sets letter, so it
    // still opens the configuration when the daemon's variable is present.
    if (!letter && haveDaemonId) {
        // Started by the daemon without a switch: draw into its window.
        cmd.Mode = SaverMode::FullScreen;
        cmd.DaemonWindow = true;
        cmd.ParentWindow = daemonId;
    }
    return cmd;
}

// The ranges in this text are typed by hand, so a changed limit in the parser needs the same
// change here: the volume's 0 to 100, for one, is the bound given to ParseCount. A null or empty
// program name is replaced by a fixed one.
std::string SaverUsage(const char* program) {
    const std::string name = program && *program ? program : "tavik-saver";
    return "usage: " + name + " [SWITCH]\n"
           "  /s              run full screen, one window on every display\n"
           "  /t              run in a 600 x 400 test window (Space ends it)\n"
           "  /p ID           show the preview picture inside the X window ID\n"
           "  /c              the configuration dialog (OK keeps the settings, Cancel or Escape not)\n"
           "  /c --print      the settings as text and where they are kept, no window\n"
           "  /a              password change (the screen locker owns passwords)\n"
           "  -root           run as a screensaver hack in XSCREENSAVER_WINDOW\n"
           "  -window-id ID   run inside the X window ID (decimal or 0x hex); a signal ends it\n"
           "  -window         the same as /t\n"
           "  -fps            show the frame rate\n"
           "  -no-clock, -clock-12, -clock-24  hide the clock, or show it with 12 or 24 hours\n"
           "  -no-sound       play no music and no sounds\n"
           "  -volume N       master volume, 0 to 100\n"
           "  --max-fps N     draw at most N frames a second (0: no limit; the settings' MaxFPS,\n"
           "                  30 unless changed, otherwise)\n"
           "  -delay US       give each frame US microseconds, as the daemon's hacks do (0: no limit)\n"
           "  --record DIR --frames N [--size WxH] [--step MS] [--clock HH:MM:SS]\n"
           "                  draw N frames off-screen at a fixed time step and write\n"
           "                  DIR/frame_0000.png ... and DIR/camera.txt (as fast as they are drawn);\n"
           "                  a DIR ending in .mp4 or .webm is one video made by ffmpeg instead\n"
           "  --log FILE      write the log to FILE\n"
           "  --data DIR      play the plain Data folder DIR instead of the packed data (the\n"
           "                  TAVIK_DATA variable does the same)\n"
           "  --help, -h, -?, /?  this text;  --version  the version\n"
           "With no switch the configuration runs; with XSCREENSAVER_WINDOW set, the saver\n"
           "draws into that window.\n";
}

std::string SaverVersion(const char* program) {
    // TAVIK_VERSION has to be a string literal, since it is joined to its neighbours at compile
    // time.
    return std::string(program && *program ? program : "tavik-saver") + " " TAVIK_VERSION "\n";
}
