/*
 * Turns the text of an export settings file into a TExportSettings: the output names, the icon and
 * the ordered list of files to pack. ParseIni flattens the text into a map, and
 * ParseExportSettings looks up each known key there and falls back to a default where the file
 * gives none. The constructor builds the same list from defaults alone. ReadExportSettings puts a
 * size-limited file read in front of the parser.
 */
#include "editor/export/ExportSettings.h"

#include <strings.h>

#include <cstdint>
#include <map>

#include "platform/Paths.h"

namespace {

// The failure message in ReadExportSettings spells this limit out as 1 MiB, so change both
// together.
constexpr size_t kMaxSettingsBytes = size_t(1) << 20;

// Section and Key say where the settings file may name another source, and Default is the source
// used otherwise. Member is fixed and need not match the source's name:
// Notification/4loader_ld.tga is stored as loader_ld.tga.
struct TKeyDefault {
    const char* Section;
    const char* Key;
    const char* Default;
    const char* Member;
};

// Section, key, default source and archive name of every fixed file after the settings file.
const TKeyDefault kAssets[] = {
    {"DIALOG", "Dialog_text", "cfg/Text.txt", "Data\\cfg\\Text.txt"},
    {"DIALOG", "screen_settings", "Data/Bitmap/screen_settings.bmp", "Data\\Bitmap\\screen_settings.bmp"},
    {"DIALOG", "Logo", "Data/Bitmap/Logo.bmp", "Data\\Bitmap\\Logo.bmp"},
    {"DIALOG", "Preview", "Data/Bitmap/Preview.bmp", "Data\\Bitmap\\Preview.bmp"},
    {"DIGITS", "digit_0", "Digits/digit_0.jpg", "Data\\Digits\\digit_0.jpg"},
    {"DIGITS", "digit_1", "Digits/digit_1.jpg", "Data\\Digits\\digit_1.jpg"},
    {"DIGITS", "digit_2", "Digits/digit_2.jpg", "Data\\Digits\\digit_2.jpg"},
    {"DIGITS", "digit_3", "Digits/digit_3.jpg", "Data\\Digits\\digit_3.jpg"},
    {"DIGITS", "digit_4", "Digits/digit_4.jpg", "Data\\Digits\\digit_4.jpg"},
    {"DIGITS", "digit_5", "Digits/digit_5.jpg", "Data\\Digits\\digit_5.jpg"},
    {"DIGITS", "digit_6", "Digits/digit_6.jpg", "Data\\Digits\\digit_6.jpg"},
    {"DIGITS", "digit_7", "Digits/digit_7.jpg", "Data\\Digits\\digit_7.jpg"},
    {"DIGITS", "digit_8", "Digits/digit_8.jpg", "Data\\Digits\\digit_8.jpg"},
    {"DIGITS", "digit_9", "Digits/digit_9.jpg", "Data\\Digits\\digit_9.jpg"},
    {"DIGITS", "digit_A", "Digits/digit_A.jpg", "Data\\Digits\\digit_A.jpg"},
    {"DIGITS", "digit_M", "Digits/digit_M.jpg", "Data\\Digits\\digit_M.jpg"},
    {"DIGITS", "digit_P", "Digits/digit_P.jpg", "Data\\Digits\\digit_P.jpg"},
    {"DIGITS", "digit_dot", "Digits/digit_dot.jpg", "Data\\Digits\\digit_dot.jpg"},
    {"DIGITS", "digit_ddot", "Digits/digit_ddot.jpg", "Data\\Digits\\digit_ddot.jpg"},
    // The saver's settings dialog is drawn with the GUI skin and font, so these travel with it
    // although the rest of Data/GUI is the editors' alone.
    {"DIALOG", "Skin", "Data/GUI/Skin.txt", "Data\\GUI\\Skin.txt"},
    {"DIALOG", "Skin_texture", "Data/GUI/gui_skin.tga", "Data\\GUI\\gui_skin.tga"},
    {"DIALOG", "Font", "Data/GUI/Font.tga", "Data\\GUI\\Font.tga"},
    {"DIALOG", "Font_widths", "Data/GUI/FontWidth.ini", "Data\\GUI\\FontWidth.ini"},
    {"LOADER", "Loader", "Notification/Loader.jpg", "Data\\Notification\\Loader.jpg"},
    {"LOADER", "Corner_ld", "Notification/4loader_ld.tga", "Data\\Notification\\loader_ld.tga"},
    {"LOADER", "Corner_lu", "Notification/4loader_lu.tga", "Data\\Notification\\loader_lu.tga"},
    {"LOADER", "Corner_rd", "Notification/4loader_rd.tga", "Data\\Notification\\loader_rd.tga"},
    {"LOADER", "Corner_ru", "Notification/4loader_ru.tga", "Data\\Notification\\loader_ru.tga"},
};

std::string Trim(const std::string& s) {
    // "\r" counts as blank so that lines ending in CR LF read the same as plain ones.
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

std::string Upper(std::string s) {
    // Changes ASCII letters only, so the result does not depend on the locale and UTF-8 bytes pass
    // through whole.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Section and key names compare without regard to letter case, as the private-profile reader
// does; the first occurrence of a key wins.
std::map<std::string, std::string> ParseIni(const std::string& text) {
    // Keyed by section, a newline and the key. The text is split at newlines, so no name can
    // contain one and two different pairs cannot collide.
    std::map<std::string, std::string> values;
    std::string section;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = Trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            // A header without "]" clears the section, and the keys below it are ignored until the
            // next good header.
            section = close == std::string::npos ? std::string() : Upper(Trim(line.substr(1, close - 1)));
            continue;
        }
        // Only the first "=" splits the line, so a value may contain more of them.
        size_t eq = line.find('=');
        if (eq == std::string::npos || section.empty()) continue;
        std::string key = Upper(Trim(line.substr(0, eq)));
        std::string value = Trim(line.substr(eq + 1));
        // One pair of quotes is removed after trimming, which lets a value keep spaces at its
        // ends. The size test leaves a lone quote as it is.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // emplace does not replace an existing entry, so a repeated key keeps its first value even
        // when that one is empty.
        values.emplace(section + "\n" + key, value);
    }
    return values;
}

}  // namespace

TExportSettings::TExportSettings() {
    // Settings already has its default here, since members are initialised before the constructor
    // body runs.
    Assets.push_back({Settings, "Data\\cfg\\settings.txt"});
    for (const TKeyDefault& k : kAssets) Assets.push_back({k.Default, k.Member});
}

void ParseExportSettings(const std::string& text, TExportSettings& out) {
    const std::map<std::string, std::string> values = ParseIni(text);
    // Copies a value into field and returns true. A missing or empty value returns false and
    // leaves field alone, so "Icon=" acts like no line at all. Defaults for the output names and
    // the icon therefore come from whatever out held before the call.
    auto get = [&](const char* section, const char* key, std::string& field) {
        auto it = values.find(Upper(section) + "\n" + Upper(key));
        if (it == values.end() || it->second.empty()) return false;
        field = it->second;
        return true;
    };
    get("EXPORT", "OutDirectory", out.OutDirectory);
    get("EXPORT", "SaverFileName", out.SaverFileName);
    // Must run before the asset list is built, because the first entry copies out.Settings.
    bool settingsGiven = get("EXPORT", "Settings", out.Settings);
    get("EXPORT", "Icon", out.Icon);
    // The constructor has already filled the list, and without this every file would appear twice.
    out.Assets.clear();
    out.Assets.push_back({out.Settings, "Data\\cfg\\settings.txt", !settingsGiven});
    for (const TKeyDefault& k : kAssets) {
        TExportAsset a{k.Default, k.Member, true};
        // Source starts as the default and is replaced only when the key is given, and Defaulted
        // records which of the two happened.
        a.Defaulted = !get(k.Section, k.Key, a.Source);
        out.Assets.push_back(a);
    }
}

bool ReadExportSettings(const char* path, TExportSettings& out, std::string* why) {
    std::vector<uint8_t> bytes;
    // A null path is reported as a failed read. On failure out is left untouched, and why may be
    // null when the caller wants no message.
    if (!path || !ReadFileBytes(path, bytes, kMaxSettingsBytes)) {
        if (why) *why = std::string("cannot read the export settings ") + (path ? path : "(none)") + " (missing, unreadable or over 1 MiB)";
        return false;
    }
    ParseExportSettings(std::string(bytes.begin(), bytes.end()), out);
    return true;
}
