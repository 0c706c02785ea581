/*
 * Reads and writes the editor's settings as lines of text. The reader sorts each line into recent
 * paths, a volume or Kept, and the writer puts the volumes first, then the recent paths in their
 * order, then the kept lines.
 */
#include "editor/EditorSettings.h"

#include <algorithm>
#include <cstring>

#include "gui/PanelControls.h"
#include "platform/Log.h"

namespace {

constexpr const char* kRecent = "Recent=";
constexpr const char* kSound = "SoundVolume=";
constexpr const char* kMusic = "MusicVolume=";

bool StartsWith(const std::string& line, const char* key) { return line.compare(0, strlen(key), key) == 0; }

void ReadVolume(const std::string& line, const char* key, int& out) {
    int v = 0;
    // On failure out keeps what it had, the default or an earlier line's value. A number out of
    // range is clamped, so 150 becomes 100.
    if (!ParseWholeInt(line.c_str() + strlen(key), v)) {
        Log().Write("game.ini: %s is not a volume; %i is used", line.c_str(), out);
        return;
    }
    out = std::clamp(v, 0, 100);
}

}  // namespace

TEditorSettings ReadEditorSettings(FILE* file, size_t maxRecent) {
    TEditorSettings s;
    std::string text(TEditorSettings::kMaxBytes, '\0');
    text.resize(fread(text.data(), 1, text.size(), file));
    // The extra fgetc tells a file of exactly kMaxBytes, which is complete, from a longer one.
    if (text.size() == TEditorSettings::kMaxBytes && fgetc(file) != EOF)
        Log().Write("game.ini is longer than %zu bytes; the rest is not read", TEditorSettings::kMaxBytes);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (StartsWith(line, kRecent)) {
            const size_t n = line.size() - strlen(kRecent);
            // An empty, overlong or surplus recent line is dropped, not moved to Kept, so the next
            // write leaves it out.
            if (n > 0 && n <= TEditorSettings::kMaxRecentPath && s.Recent.size() < maxRecent)
                s.Recent.push_back(line.substr(strlen(kRecent)));
        } else if (StartsWith(line, kSound)) {
            ReadVolume(line, kSound, s.SoundVolume);
        } else if (StartsWith(line, kMusic)) {
            ReadVolume(line, kMusic, s.MusicVolume);
        } else if (!line.empty()) {
            s.Kept.push_back(std::move(line));
        }
    }
    return s;
}

void WriteEditorSettings(FILE* file, const TEditorSettings& s) {
    fprintf(file, "%s%i\n%s%i\n", kSound, s.SoundVolume, kMusic, s.MusicVolume);
    for (const std::string& r : s.Recent) fprintf(file, "%s%s\n", kRecent, r.c_str());
    for (const std::string& k : s.Kept) {
        // Written by length because a kept line may hold a zero byte, where %s would stop.
        fwrite(k.data(), 1, k.size(), file);
        fputc('\n', file);
    }
}
