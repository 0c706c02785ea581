#pragma once
// The screensaver's settings in three layers: the built-in defaults below, the settings file
// packed with the scene ("Data\cfg\settings.txt"), and the user's own choices, kept in an INI
// file under $XDG_CONFIG_HOME/tavik/ with the value names and meanings a registry key of the
// saver would hold. The dialog texts come from a text table packed with the scene
// ("Data\cfg\text.txt"), so one program can be shipped in several languages.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class TIniFile;

inline constexpr int kDefaultMaxFPS = 30;
inline constexpr int kMaxMaxFPS = 1000;

struct TSaverSettings {
    bool ShowFPS = false;
    bool ExitOnMouseMove = true;
    bool ShowTime = true;
    int MasterVolume = 100;
    int MusicVolume = 100;
    int SoundVolume = 100;
    bool EnableMusic = true;
    bool EnableSFX = true;
    int Width = 800;
    int Height = 600;
    int BitCount = 32;
    int FSAA = 0;  // samples per pixel: 0 none, else 2..16
    bool UseDesktopSettings = true;
    bool DigClock24H = false;
    int Gamma = 100;  // percent
    // Frames a second at most; 0 = as fast as the machine draws. A screensaver needs few, and
    // every frame more is the machine's power spent on a screen nobody watches.
    int MaxFPS = kDefaultMaxFPS;

    bool operator==(const TSaverSettings&) const = default;
};

constexpr size_t kRegistryPathSize = 512;
constexpr size_t kSaverTextSize = 256;

// The dialog texts by their keys in the text table.
enum class SaverText : int {
    OptionsCaption,
    VideoModeSelection,
    Bits,
    UseDesktop,
    SoundControl,
    MasterVolume,
    EnableMusic,
    EnableSFX,
    Graphics,
    Gamma,
    FullscreenAA,
    AASamples,
    AANone,
    MiscOptions,
    ShowFPS,
    ShowTime,
    style12h,
    style24h,
    ExitMouseMove,
    About,
    RestoreDef,
    Ok,
    Cancel,
    AboutCaption,
    AboutCredits,
    AboutButton,
    Count
};

struct TSaverTexts {
    char Text[static_cast<int>(SaverText::Count)][kSaverTextSize] = {};

    const char* Get(SaverText id) const { return Text[static_cast<int>(id)]; }
    // The key of a text in the file.
    static const char* Key(SaverText id);
};

// The packed files' names in the archive.
inline constexpr const char* kSettingsFileName = "Data\\cfg\\settings.txt";
inline constexpr const char* kTextFileName = "Data\\cfg\\text.txt";

// Reads the settings file's section "settings" into settings: every key with its fallback (so a
// present file without a key gives the fallback, not the built-in default) and "Reg_Path" into
// registryPath when the file has it.
void ApplySettingsFile(const TIniFile& file, TSaverSettings& settings, char (&registryPath)[kRegistryPathSize]);
// Reads the text table's section "DIALOG"; a missing key gives "text".
void ApplyTextFile(const TIniFile& file, TSaverTexts& texts);

// Both packed files, read from memory out of the data archive. A missing or broken member
// leaves its layer as it was (a log line for a broken one). Returns which were read.
struct TPackedConfigResult {
    bool Settings = false;
    bool Texts = false;
};
TPackedConfigResult ReadPackedConfig(TSaverSettings& defaults, char (&registryPath)[kRegistryPathSize],
                                     TSaverTexts& texts);

// ---- the user's stored settings -------------------------------------------------------------

using EnvironmentLookup = std::function<const char*(const char*)>;

// The file that stands for a registry key: $XDG_CONFIG_HOME/tavik/ (else ~/.config/tavik/)
// followed by the key's components without a leading "Software", each cut to the letters,
// digits, "-", "_" and "." a file name may safely hold, and ".ini"; "Software\Tavik\Morvalen"
// gives ".../tavik/Tavik/Morvalen.ini". A key that leaves nothing usable gives "settings.ini".
// Empty when neither XDG_CONFIG_HOME nor HOME is set.
std::string UserSettingsPath(const char* registryPath, const EnvironmentLookup& environment);

// Reads the stored values over live, as a registry key is read: booleans 2 = on, 1 = off (the
// words true/false are taken too), anything else leaves the value; numbers 0 or missing leave
// it; "GmCntrl" counts by its low byte; "MusicVolume" is the master volume. A missing file
// reads nothing; a broken one reads nothing and logs why. "MaxFPS" is a count where 0 means no
// limit: any value from 0 to kMaxMaxFPS is taken, another leaves it (with a log line). True when
// a file was read.
bool ReadUserSettings(const char* path, TSaverSettings& live);
// The same for the stored values already parsed.
void ApplyUserSettings(const TIniFile& file, TSaverSettings& live);
// Writes every stored value in the registry's order, replacing the file whole (the folder is
// made when missing), so it is never half written. False (and a log line) on failure.
bool WriteUserSettings(const char* path, const TSaverSettings& live);
// The text WriteUserSettings writes.
std::string UserSettingsText(const TSaverSettings& live);

// The frame budget of a frame rate limit: 0 (no limit) for 0 or less.
uint64_t FrameMicrosecondsForFPS(int maxFps);
