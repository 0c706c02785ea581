/*
 * Builds the saver's settings in layers and keeps the user's own layer on disk. ReadPackedConfig
 * lays the packed settings file over the caller's defaults and fills the dialog texts;
 * ReadUserSettings then changes just the values the user's file really sets. The two layers follow
 * different rules: a key missing from the packed file takes a fixed fallback, while a missing
 * stored value leaves what is there. UserSettingsPath turns the registry path from the packed file
 * into a file name, so the packed layer has to be read first. WriteUserSettings writes the names
 * that ApplyUserSettings reads, and both lists must change together.
 */
#include "saver/SaverSettings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "packed/DataFiles.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "saver/TIniFile.h"

namespace {

// Indexed by SaverText, so the order must be that of the enum. The assertion below checks just the
// count: two swapped keys would compile and exchange their texts.
const char* const kTextKeys[] = {
    "OptionsCaption", "VideoModeSelection", "Bits",     "UseDesktop", "SoundControl", "MasterVolume",
    "EnableMusic",    "EnableSFX",          "Graphics", "Gamma",      "FullscreenAA", "AASamples",
    "AANone",         "MiscOptions",        "ShowFPS",  "ShowTime",   "style12h",     "style24h",
    "ExitMouseMove",  "About",              "RestoreDef", "Ok",       "Cancel",       "AboutCaption",
    "AboutCredits",   "AboutButton",
};
static_assert(sizeof kTextKeys / sizeof kTextKeys[0] == static_cast<size_t>(SaverText::Count));

constexpr const char* kSettingsSection = "settings";
constexpr const char* kStoreSection = "settings";

// Always overwrites the setting: with the key missing, the fallback text is parsed instead.
void FileBool(const TIniFile& f, const char* key, const char* fallback, bool& out) {
    out = IniBool(f.Get(kSettingsSection, key, fallback));
}

// Always overwrites the setting as well, so the fallback must itself be a number. Width=abc gives
// 800 and a log line.
void FileInt(const TIniFile& f, const char* key, const char* fallback, int& out) {
    std::string text = f.Get(kSettingsSection, key, fallback);
    int v = 0;
    if (IniInt(text, v)) {
        out = v;
        return;
    }
    // A value that is no number is read as the fallback rather than as some accident of it.
    IniInt(fallback, v);
    out = v;
    Log().Write("Settings file: %s = '%s' is not a number, %s is used", key, text.c_str(), fallback);
}

// ---- the user's store ------------------------------------------------------------------------

// A stored value as the registry would hand it over: a 32-bit word, or nothing.
bool StoredWord(const TIniFile& f, const char* name, bool isBool, uint32_t& out) {
    const std::string* v = f.Find(kStoreSection, name);
    if (!v) return false;
    // Words become the numbers 2 and 1, so StoredBool has one rule for both spellings. Anything
    // else goes on to be read as a number.
    if (isBool) {
        if (EqualNoCase(v->c_str(), "true") || EqualNoCase(v->c_str(), "on") || EqualNoCase(v->c_str(), "yes")) {
            out = 2;
            return true;
        }
        if (EqualNoCase(v->c_str(), "false") || EqualNoCase(v->c_str(), "off") || EqualNoCase(v->c_str(), "no")) {
            out = 1;
            return true;
        }
    }
    const char* s = v->c_str();
    char* end = nullptr;
    errno = 0;
    // strtoull would accept a sign and wrap "-5" to a huge number, so the text must begin with a
    // digit; otherwise end stays null and the value is refused below. Base 0 also reads 0x20 as 32
    // and 010 as 8.
    unsigned long long n = (*s >= '0' && *s <= '9') ? strtoull(s, &end, 0) : 0;
    // The whole text must be used up and fit 32 bits: "12px" and 4294967296 are refused,
    // 4294967295 passes.
    if (!end || end == s || *end || errno == ERANGE || n > 0xFFFFFFFFull) {
        Log().Write("Stored settings: %s = '%s' is not a number, the value is left as it was", name, v->c_str());
        return false;
    }
    out = static_cast<uint32_t>(n);
    return true;
}

// Here 1 means off and 2 means on; other numbers, 0 included, leave the value alone.
void StoredBool(const TIniFile& f, const char* name, bool& value) {
    uint32_t w = 0;
    if (!StoredWord(f, name, true, w)) return;
    if (w == 2) value = true;
    else if (w == 1) value = false;
}

// Zero means "not set" and leaves the value. The low byte is taken before that test, so a stored
// 256 counts as 0. Large words turn negative, 4294967295 into -1, which undoes the unsigned form
// UserSettingsText writes.
void StoredInt(const TIniFile& f, const char* name, int& value, bool lowByte = false) {
    uint32_t w = 0;
    if (!StoredWord(f, name, false, w)) return;
    if (lowByte) w &= 0xFF;
    if (w != 0) value = static_cast<int32_t>(w);
}

// A count for which 0 is a value of its own, not "unchanged".
void StoredCount(const TIniFile& f, const char* name, int maxValue, int& value) {
    uint32_t w = 0;
    if (!StoredWord(f, name, false, w)) return;
    // Compared as unsigned, so there is no negative case: 5000 against a limit of 1000 becomes
    // 1000.
    if (w > uint32_t(maxValue)) {
        Log().Write("Stored settings: %s = %u is more than %d; %d is used", name, w, maxValue, maxValue);
        w = uint32_t(maxValue);
    }
    value = static_cast<int>(w);
}

// A stored value the dialog's control could not show is brought to its nearest end.
void StoredRange(const TIniFile& f, const char* name, int& value, int low, int high, bool lowByte = false) {
    const int before = value;
    StoredInt(f, name, value, lowByte);
    // A value the file did not change is not clamped, even when the earlier layer left it outside
    // the range.
    if (value == before || (value >= low && value <= high)) return;
    const int clamped = value < low ? low : high;
    Log().Write("Stored settings: %s = %d is outside %d..%d; %d is used", name, value, low, high, clamped);
    value = clamped;
}

// Makes one part of a registry key usable as a file or folder name; an empty result tells the
// caller to drop the part. Bytes outside the accepted set become "_", so "My Saver" gives
// "My_Saver" and a two-byte UTF-8 letter gives two underscores.
std::string SafeComponent(const std::string& part) {
    std::string out;
    for (char c : part) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_' || c == '.';
        out += ok ? c : '_';
    }
    // Cutting comes before the dot tests, so they judge the name that is really used.
    if (out.size() > 64) out.resize(64);
    // Names made only of dots would climb out of the folder or hide the file.
    if (out.find_first_not_of('.') == std::string::npos) return "";
    if (out[0] == '.') out[0] = '_';
    return out;
}

}  // namespace

// Count and numbers outside the enum give an empty string instead of reading past the table.
const char* TSaverTexts::Key(SaverText id) {
    int i = static_cast<int>(id);
    return i >= 0 && i < static_cast<int>(SaverText::Count) ? kTextKeys[i] : "";
}

// Sets every field but ShowTime, which this file has no key for. Several fallbacks differ from the
// built-in values: a file without "Music" turns music off although the struct starts with it on.
void ApplySettingsFile(const TIniFile& f, TSaverSettings& s, char (&registryPath)[kRegistryPathSize]) {
    FileBool(f, "ShowFPS", "false", s.ShowFPS);
    FileBool(f, "ExitOnMouseMove", "false", s.ExitOnMouseMove);
    FileInt(f, "MasterVolume", "100", s.MasterVolume);
    FileInt(f, "MusicVolume", "100", s.MusicVolume);
    FileInt(f, "SoundVolume", "100", s.SoundVolume);
    FileBool(f, "Music", "false", s.EnableMusic);
    FileBool(f, "SFX", "false", s.EnableSFX);
    FileInt(f, "Width", "800", s.Width);
    FileInt(f, "Height", "600", s.Height);
    FileInt(f, "BitCount", "32", s.BitCount);
    FileInt(f, "FSAA", "0", s.FSAA);
    FileBool(f, "UseDktpSet", "false", s.UseDesktopSettings);
    FileBool(f, "DigClock_24H", "false", s.DigClock24H);
    FileInt(f, "GammControl", "100", s.Gamma);
    FileInt(f, "MaxFPS", "30", s.MaxFPS);
    // An unusable limit goes to the default, not to the nearest end as in StoredCount: both -1 and
    // 1001 give 30.
    if (s.MaxFPS < 0 || s.MaxFPS > kMaxMaxFPS) {
        Log().Write("Settings file: MaxFPS = %d is not from 0 to %d, %d is used", s.MaxFPS, kMaxMaxFPS, kDefaultMaxFPS);
        s.MaxFPS = kDefaultMaxFPS;
    }
    // The file always names its key; without one the constructed path stays.
    if (f.Find(kSettingsSection, "Reg_Path")) CopyText(registryPath, f.Get(kSettingsSection, "Reg_Path", "").c_str());
}

void ApplyTextFile(const TIniFile& f, TSaverTexts& texts) {
    for (int i = 0; i < static_cast<int>(SaverText::Count); ++i)
        CopyText(texts.Text[i], f.Get("DIALOG", kTextKeys[i], "text").c_str());
}

TPackedConfigResult ReadPackedConfig(TSaverSettings& defaults, char (&registryPath)[kRegistryPathSize],
                                     TSaverTexts& texts) {
    TPackedConfigResult result;
    // Values are applied after a successful parse, so a broken file changes nothing. A missing one
    // returns false without a log line of its own.
    auto read = [](const char* name, TIniFile& ini) {
        std::vector<uint8_t> bytes;
        if (!ReadDataFile(name, true, bytes)) return false;
        std::string why;
        if (!ini.Parse(bytes.data(), bytes.size(), &why)) {
            Log().Write("%s is %s; its values are not used", name, why.c_str());
            return false;
        }
        return true;
    };
    TIniFile ini;
    if (read(kSettingsFileName, ini)) {
        ApplySettingsFile(ini, defaults, registryPath);
        result.Settings = true;
    }
    if (read(kTextFileName, ini)) {
        ApplyTextFile(ini, texts);
        result.Texts = true;
    }
    return result;
}

// The variables come through a callback, so the result depends on the arguments alone.
std::string UserSettingsPath(const char* registryPath, const EnvironmentLookup& environment) {
    std::string base;
    const char* xdg = environment ? environment("XDG_CONFIG_HOME") : nullptr;
    // Relative values are to be ignored, as the base directory rules say.
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = environment ? environment("HOME") : nullptr;
        if (!home || !*home) return "";
        base = std::string(home) + "/.config";
    }
    base += "/tavik";

    std::vector<std::string> parts;
    std::string normal = NormalizeDataPath(registryPath ? registryPath : "");
    size_t start = 0;
    // The last part has no slash after it: slash becomes the length and start moves one past it,
    // which ends the loop. An empty key runs once and yields an empty part, which is dropped.
    while (start <= normal.size()) {
        size_t slash = normal.find('/', start);
        if (slash == std::string::npos) slash = normal.size();
        std::string part = SafeComponent(normal.substr(start, slash - start));
        if (!part.empty()) parts.push_back(part);
        start = slash + 1;
    }
    // A key of just "Software" is therefore left with no parts and gets the plain settings.ini.
    if (!parts.empty() && EqualNoCase(parts[0].c_str(), "Software")) parts.erase(parts.begin());
    // Limits the folder depth; parts after the eighth are ignored.
    if (parts.size() > 8) parts.resize(8);
    if (parts.empty()) return base + "/settings.ini";
    std::string path = base;
    for (const std::string& p : parts) path += "/" + p;
    return path + ".ini";
}

// On each false return s is untouched, so the caller can go on with the earlier layers. A missing
// file is normal and is not logged.
bool ReadUserSettings(const char* path, TSaverSettings& s) {
    if (!path || !*path) return false;
    std::vector<uint8_t> bytes;
    if (!FileExists(path)) return false;
    if (!ReadFileBytes(path, bytes, TIniFile::kMaxBytes)) {
        Log().Write("Stored settings %s cannot be read or are larger than %zu bytes; they are not used", path,
                    TIniFile::kMaxBytes);
        return false;
    }
    TIniFile f;
    std::string why;
    if (!f.Parse(bytes.data(), bytes.size(), &why)) {
        Log().Write("Stored settings %s are %s; they are not used", path, why.c_str());
        return false;
    }
    ApplyUserSettings(f, s);
    return true;
}

// MusicVolume in the store feeds MasterVolume; the struct's own MusicVolume and SoundVolume are
// not stored. The four display numbers get no range check here.
void ApplyUserSettings(const TIniFile& f, TSaverSettings& s) {
    StoredBool(f, "ShowFPS", s.ShowFPS);
    StoredBool(f, "DigClock_24H", s.DigClock24H);
    StoredBool(f, "ShowTime", s.ShowTime);
    StoredBool(f, "ExitOnMouseMove", s.ExitOnMouseMove);
    StoredBool(f, "UseDesktopSettings", s.UseDesktopSettings);
    StoredBool(f, "EnableMusic", s.EnableMusic);
    StoredBool(f, "EnableSFX", s.EnableSFX);
    // The low byte is taken before the range: 300 becomes 44 and is accepted, while 250 is brought
    // down to 200.
    StoredRange(f, "GmCntrl", s.Gamma, 10, 200, true);
    StoredInt(f, "Height", s.Height);
    StoredInt(f, "Width", s.Width);
    StoredInt(f, "BitCount", s.BitCount);
    StoredInt(f, "FSAA", s.FSAA);
    StoredRange(f, "MusicVolume", s.MasterVolume, 1, 100);
    StoredCount(f, "MaxFPS", kMaxMaxFPS, s.MaxFPS);
}

std::string UserSettingsText(const TSaverSettings& s) {
    auto b = [](bool v) { return v ? "true" : "false"; };
    std::string t;
    // These lines explain the reading rules to a user who edits the file by hand, so they have to
    // change with the Stored functions.
    t += "; Tavik screensaver settings. Yes/no values: true or false (yes/no, on/off, and the stored\n";
    t += "; 2 = on, 1 = off are read too); 0 or a missing value keeps what the saver carries.\n";
    t += "; MusicVolume is the master volume (1..100), GmCntrl the gamma in percent (10..200), FSAA\n";
    t += "; the samples per pixel (0 = none), MaxFPS the frames a second at most (0 = no limit). Values\n";
    t += "; out of range are brought into it.\n";
    t += "[settings]\n";
    auto add = [&](const char* name, const std::string& value) { t += std::string(name) + "=" + value + "\n"; };
    add("ShowFPS", b(s.ShowFPS));
    add("DigClock_24H", b(s.DigClock24H));
    add("ShowTime", b(s.ShowTime));
    add("ExitOnMouseMove", b(s.ExitOnMouseMove));
    add("UseDesktopSettings", b(s.UseDesktopSettings));
    add("EnableMusic", b(s.EnableMusic));
    add("EnableSFX", b(s.EnableSFX));
    // Numbers are written as unsigned words because StoredWord refuses a minus sign.
    add("GmCntrl", std::to_string(static_cast<uint32_t>(s.Gamma)));
    add("Height", std::to_string(static_cast<uint32_t>(s.Height)));
    add("Width", std::to_string(static_cast<uint32_t>(s.Width)));
    add("BitCount", std::to_string(static_cast<uint32_t>(s.BitCount)));
    add("FSAA", std::to_string(static_cast<uint32_t>(s.FSAA)));
    add("MusicVolume", std::to_string(static_cast<uint32_t>(s.MasterVolume)));
    add("MaxFPS", std::to_string(static_cast<uint32_t>(s.MaxFPS)));
    return t;
}

bool WriteUserSettings(const char* path, const TSaverSettings& s) {
    // UserSettingsPath returns an empty path when it finds no home for the file, and that case
    // ends here.
    if (!path || !*path) {
        Log().Write("%s", "Stored settings: no place to keep them (neither XDG_CONFIG_HOME nor HOME is set)");
        return false;
    }
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A folder that already exists keeps its permissions. If making it fails, the write below
    // fails too and reports it.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        // Settings folders are the user's own.
        if (!ec) chmod(folder.c_str(), 0700);
    }
    std::string text = UserSettingsText(s);
    if (!WriteFileAtomic(path, text.data(), text.size())) {
        Log().Write("Stored settings: cannot write %s", path);
        return false;
    }
    return true;
}

// Whole microseconds, rounded down: 30 gives 33333 and 1000 gives 1000. Above 1000000 the division
// would reach 0, which means no limit; kMaxMaxFPS keeps settings far below that.
uint64_t FrameMicrosecondsForFPS(int maxFps) { return maxFps > 0 ? 1000000u / static_cast<uint64_t>(maxFps) : 0; }
