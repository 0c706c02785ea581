#pragma once
// Where the archive images come from. A built program carries its Data archive appended to the
// executable, followed by a 24-byte trailer of our own (see README.md in this folder):
//
//   offset  size  field
//   0       8     payload offset from the start of the file (little-endian)
//   8       4     payload size in bytes
//   12      4     payload id (455: the Data archive)
//   16      8     magic "TAVIKPK1"
//
// The payload ends where its trailer begins. Several payloads may follow one another; each is
// found by walking back from the end of the file.
#include <cstdint>
#include <string>
#include <vector>

#include "packed/PackedArchive.h"

constexpr size_t kPayloadTrailerSize = 24;

struct TPayloadLocation {
    uint64_t offset = 0;
    uint32_t size = 0;
};

// The archive image with the given id, found on first use and kept for the life of the process:
// the payload appended to the running executable, else the file "<executable>.data" beside it
// (id 455 only), else an empty archive (every lookup then fails). Tests and tools can name the
// source with SetPackedDataFile or SetPackedDataImage.
PackedArchive LoadPackedData(int id);

// Makes LoadPackedData(id) read path (a plain archive or a program with the payload appended);
// an empty path or null restores the default search. Images handed out before stay valid.
void SetPackedDataFile(int id, const char* path);
// Makes LoadPackedData(id) return a copy of the given image.
void SetPackedDataImage(int id, std::vector<uint8_t> image);

// The fallback file LoadPackedData(455) reads when the executable carries no payload.
std::string PackedDataFallbackPath();

// Finds payload id in an image of a whole file (walking back over the trailers at its end).
bool FindPayload(const uint8_t* file, size_t size, uint32_t id, TPayloadLocation& where);
// Length of the file without any payloads appended to it.
size_t PayloadFreeSize(const uint8_t* file, size_t size);
// The trailer that follows a payload of size bytes starting at offset.
std::vector<uint8_t> MakePayloadTrailer(uint64_t offset, uint32_t size, uint32_t id);

// Reads the archive image with the given id from a file: its appended payload, or the whole file
// when it is a plain archive and plainAllowed is set. Bounded by kMaxPackedImageSize.
bool ReadPackedImageFile(const char* path, uint32_t id, std::vector<uint8_t>& image, bool plainAllowed = true);
// The same for a whole file held in memory.
bool ReadPackedImage(const uint8_t* file, size_t size, uint32_t id, std::vector<uint8_t>& image,
                     bool plainAllowed = true);

// Writes output as a copy of program (without payloads it already carries) with archive appended
// as payload id. The copy keeps the program's permission bits. error tells why on failure.
bool AppendPackedPayload(const char* program, const std::vector<uint8_t>& archive, const char* output,
                         uint32_t id, std::string* error = nullptr);
