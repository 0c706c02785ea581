#pragma once
// The EMD file: reader and writer of all four versions (0x300, 0x303, 0x305, 0x306).
//
//   header   "emd\0", version (u16), material count (u16), 2 reserved bytes
//   materials  below 0x305: 40 unread bytes, WrapU, WrapV, two texture names
//              from 0x305: WrapU, WrapV, texture count, names (at most 8 kept)
//   skeleton   bone count; name, parent, and from 0x303 the bind rotation (x y z w) and
//              translation (x y z)
//   locators   0x306 only: count; name, bone, rotation, translation
//   parts      count (above 9950 read as 9950); name, vertices, face groups
//
// Strings are NUL-terminated at their natural length; everything is little-endian.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mesh/TEMDMesh.h"

// Largest EMD file the loaders read.
constexpr size_t kMaxEMDFileBytes = size_t(256) << 20;

// Parses an image into mesh and builds its render data. textureFolder becomes the folder of
// every texture slot (the folder the file came from). On failure error says why, and the mesh
// must not be used.
bool ReadEMD(const uint8_t* data, size_t size, const char* textureFolder, TEMDMesh& mesh, std::string* error);

// The file image of the mesh's records in the given version. What an older version cannot hold
// is left out: locators below 0x306, bind poses below 0x303, texture slots beyond the first two
// below 0x305. The unread bytes of old materials and normal pairs are written as zeros.
std::vector<uint8_t> WriteEMD(const TEMDMesh& mesh, uint16_t version = kEMDVersion306);

bool IsEMDVersion(uint16_t version);
