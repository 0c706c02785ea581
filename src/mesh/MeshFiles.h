#pragma once
// How the mesh room reads its files: from the disk, or with usePacked from the packed archive,
// by the same relative path.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads a whole data file of at most maxBytes; false (out empty) when missing, unreadable or
// larger.
bool ReadMeshDataFile(const char* path, bool usePacked, std::vector<uint8_t>& out, size_t maxBytes);

// The data path of a clip stored as folder + name. Stored folders start with a separator and
// mean the working directory ("\Data\Meshes\" + "a.ESA" is "Data/Meshes/a.ESA"); a path that
// exists as it is written (an absolute folder given by a tool) is kept.
std::string ClipDataPath(const char* folder, const char* name, bool usePacked);
