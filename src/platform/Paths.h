#pragma once
// Data paths as the scene data writes them ("Data\Meshes\", "Data//GUI//Font.tga",
// "Data/Textures/x.jpg") and their disk form. The same normalised text serves the disk and the
// packed archive; on disk a path that does not exist is retried ignoring letter case, since the
// data names some files in two spellings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Turns every "\" into "/" and collapses runs of separators into one ("a\\b//c" -> "a/b/c").
std::string NormalizeDataPath(const char* path);

// Joins a folder and a file name the way the managers do, then normalises.
std::string JoinDataPath(const char* folder, const char* file);

// The path on disk: the normalised path when it exists, else the first entry found by
// comparing each component without regard to letter case, else the normalised path as is.
std::string ResolveDiskPath(const char* path);

bool FileExists(const char* path);

// Reads a whole file of at most maxBytes bytes (resolved as above). A missing file, a read
// error or a larger file returns false and leaves out empty.
bool ReadFileBytes(const char* path, std::vector<uint8_t>& out, size_t maxBytes = size_t(1) << 30);

// Writes a file by way of a temporary beside it and a rename, so a reader never sees half of it.
bool WriteFileAtomic(const char* path, const void* data, size_t size);
