#pragma once
// CRC-32 as the archive format uses it (reflected polynomial 0xEDB88320). File headers keep
// the whole value of the unpacked bytes; block headers keep its low 16 bits.
#include <cstddef>
#include <cstdint>

// Continues a CRC over more bytes. Start with 0xFFFFFFFF and complement the result, or call
// PackedCrc32 for a whole buffer.
uint32_t PackedCrc32Update(uint32_t state, const void* data, size_t size);

inline uint32_t PackedCrc32(const void* data, size_t size) {
    return ~PackedCrc32Update(0xFFFFFFFFu, data, size);
}
