#pragma once
// What the scene editor keeps in "game.ini": the recent scene files and the options panel's
// sound and music volumes, one "key=value" line each. Every other line (another program's, a
// later version's) is kept as read and written back after ours.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

struct TEditorSettings {
    static constexpr size_t kMaxBytes = size_t(1) << 20;
    // A recent path longer than this is not one the editor wrote.
    static constexpr size_t kMaxRecentPath = 597;

    std::vector<std::string> Recent;
    // 0..100, what the sound manager's effects and music gains are set to.
    int SoundVolume = 100;
    int MusicVolume = 100;
    std::vector<std::string> Kept;
};

// Reads at most kMaxBytes (a longer file is read that far, with a log line) and maxRecent
// recent files; a volume that is not a whole number is left at its default with a log line,
// one out of 0..100 is brought into it.
TEditorSettings ReadEditorSettings(FILE* file, size_t maxRecent);
void WriteEditorSettings(FILE* file, const TEditorSettings& settings);
