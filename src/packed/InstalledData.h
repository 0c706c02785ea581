#pragma once
// Where an installed program finds the Data folder installed with it (<prefix>/share/tavik/Data).
// It is looked for relative to the program, so a tree installed under any prefix, or unpacked
// into a staging folder, works without being told where it is.
#include <string>

// The installed Data folder of the running program, or empty when there is none.
std::string InstalledDataFolder();
// The same for a program at the given path (its links resolved by the caller).
std::string InstalledDataFolderFor(const std::string& program);
