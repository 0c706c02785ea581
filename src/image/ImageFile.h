#pragma once
// Image files of every kind the engine reads and writes: DDS through our own reader and writer,
// JPG, PNG, TGA and BMP through stb_image and stb_image_write. The reading side tells the
// format by the content, not the name, so a picture saved under the wrong extension still loads.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/Image.h"

enum class ImageFileType { Unknown, Dds, Png, Jpg, Bmp, Tga };

// The largest file the loaders take in: enough for any picture within kMaxImageBytes.
constexpr size_t kMaxImageFileBytes = size_t(kMaxImageBytes) + (size_t(1) << 20);

// By the extension, any letter case: ".dds", ".png", ".jpg"/".jpeg", ".bmp", ".tga".
ImageFileType ImageFileTypeFromName(const char* name);

// Decodes a file held in memory. DDS keeps its kind (2D, cube, volume) and mips, and with
// keepCompressed its DXT blocks for 2D and cube; every other format gives a one-level RGBA8 2D
// image. name labels the log line written on failure; out is empty then.
bool LoadImageFromMemory(const void* data, size_t size, const char* name, TImage& out, bool keepCompressed = false);

// Reads a file from disk (through ResolveDiskPath, at most kMaxImageFileBytes) and decodes it.
bool LoadImageFile(const char* path, TImage& out, bool keepCompressed = false);

// Encodes an image. DDS keeps everything (WriteDds); PNG, JPG (quality 95), BMP and TGA take the
// top level of the first face (first slice of a volume), decoding DXT first.
bool EncodeImage(const TImage& image, ImageFileType type, std::vector<uint8_t>& out);

// Encodes by the path's extension and writes the file atomically; a log line names the file on
// failure (unknown extension, invalid image, write error).
bool SaveImageFile(const char* path, const TImage& image);
