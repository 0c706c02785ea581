#pragma once
// DirectDraw Surface files, the engine's own texture format: 2D, cube and volume textures with
// mip chains, DXT1/3/5 or uncompressed.
//
// Reading accepts DXT1 (with its 1-bit alpha), DXT2/3 and DXT4/5 (the premultiplied variants
// read as DXT3/5), the bit-mask layouts Direct3D tools write (A8R8G8B8, X8R8G8B8, A8B8G8R8,
// X8B8G8R8, R8G8B8, R5G6B5, A1R5G5B5, X1R5G5B5, A4R4G4B4, X4R4G4B4, A2R10G10B10, A8, L8, A8L8,
// whether described by masks or by a Direct3D format number) and the extended header for the
// matching formats. Every size, count and level is checked against the data before anything is
// allocated; a bad file logs one line naming it and reads as nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/Image.h"

// True when the bytes start with the DDS magic.
bool IsDdsData(const void* data, size_t size);

// Reads a DDS file held in memory. With keepCompressed, DXT 2D and cube textures keep their
// blocks; otherwise, and always for volumes, they are decoded to RGBA8. name only labels the
// log line. On failure out is empty.
bool ReadDds(const void* data, size_t size, const char* name, TImage& out, bool keepCompressed);

// Writes an image as DDS: RGBA8 as A8R8G8B8, DXT images with their own blocks; cube and volume
// kinds and all mip levels are kept. False (out empty) for an image that is not IsValid().
bool WriteDds(const TImage& image, std::vector<uint8_t>& out);
