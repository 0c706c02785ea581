#pragma once
// How every resource manager reads a data file. Each manager keeps its own use_packed_data
// switch (false in the editors, true once the screensaver has switched it) and passes it here,
// so the choice between the disk and the archive is written once.
//
// The path is the one the manager builds for the disk ("Data\Shaders\" + file): on disk it is
// normalised and retried ignoring letter case; in the archive the same normalised path is
// looked up in LoadPackedData(455) by the archive's own name rule.
#include <cstdint>
#include <functional>
#include <vector>

// Reads the whole file into out. False, with out empty, when it is missing or unreadable.
bool ReadDataFile(const char* path, bool usePacked, std::vector<uint8_t>& out);

// For readers that only take a path: calls read with the file's disk path, or, with usePacked,
// with a temporary copy of the member (named from tempPrefix, e.g. "scene" or "saver_cfg")
// that is removed as soon as read returns. Returns read's result; false without calling read
// when the file cannot be found.
bool ReadDataFileThroughPath(const char* path, bool usePacked, const char* tempPrefix,
                             const std::function<bool(const char* diskPath)>& read);
