#pragma once
// The export settings: an INI file (under "SaverData/" in the editor) naming the output folder,
// the saver's file name and the fixed files every saver carries (settings, dialog texts and
// images, clock digits, loading-screen images). Every key has a default used when it is missing.
#include <string>
#include <vector>

// One fixed file: where it comes from and its place in the saver's archive.
struct TExportAsset {
    std::string Source;  // as the settings give it: below "Data/", or a path starting with "Data/"
    std::string Member;  // archive name, e.g. "Data\\Digits\\digit_0.jpg"
    // The settings file did not name it. A default source that is missing is then taken from
    // the member's own place in the Data tree, where our data keeps the saver's files; a source
    // the settings name must exist.
    bool Defaulted = true;
};

struct TExportSettings {
    std::string OutDirectory = "OUT";
    std::string SaverFileName = "Saver.scr";
    std::string Settings = "cfg/settings.txt";
    // Read and kept for the editor's panel; the saver has no icon resource to change here.
    std::string Icon = "Bitmap\\icon.ico";
    // Dialog texts, dialog images, the 15 clock digits and the loading-screen images, in the
    // order they are packed; the settings file comes first of all.
    std::vector<TExportAsset> Assets;

    TExportSettings();
};

// Reads the INI file; missing keys keep their defaults. False (why set) when the file cannot be
// read or is larger than 1 MiB; a key that names nothing (an empty value) also keeps its default.
bool ReadExportSettings(const char* path, TExportSettings& out, std::string* why = nullptr);
// The same from INI text.
void ParseExportSettings(const std::string& text, TExportSettings& out);
