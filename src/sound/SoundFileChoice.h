#pragma once
// The sound nodes' file buttons: the editors' data-file window over "Data/Sound/", and the chosen
// file as the nodes store it (folder and name together).
#include <cstddef>
#include <string>

#include "gui/GuiManager.h"

inline constexpr const char* kSoundDialogTitle = "Select Texture";
inline constexpr const char* kSoundDialogPattern = "*.*";
inline constexpr const char* kSoundDialogFolder = "Data/Sound/";

// folder + file when it fits a field of `capacity` characters with its terminator; empty (and
// a log line) when it does not, so a cut path never names another file.
std::string SoundFilePath(const std::string& folder, const std::string& file, size_t capacity);
// The bare file name of a stored path, or "Load" for none: the text of a file button.
std::string SoundButtonText(const char* stored);
