/*
 * Reads numbers and strings from a byte image it does not own, so the image must outlive the
 * reader. Fixed-size reads go through Take, which checks the room left, hands out a pointer and
 * moves Pos; Seek and CString make their own checks. A failure sets Failed, which nothing here
 * clears, and leaves Pos alone. Pos never passes Length, so Length - Pos cannot wrap.
 */
#include "platform/BinaryReader.h"

#include <cstring>

TBinaryReader::TBinaryReader(const void* data, size_t size)
    : Bytes(static_cast<const uint8_t*>(data)), Length(data ? size : 0) {}

bool TBinaryReader::Take(size_t count, const uint8_t*& at) {
    // Compares with what is left; Pos + count could wrap for a huge count.
    if (Failed || count > Length - Pos) {
        Failed = true;
        return false;
    }
    at = Bytes + Pos;
    Pos += count;
    return true;
}

bool TBinaryReader::Seek(size_t offset) {
    if (Failed || offset > Length) {
        Failed = true;
        return false;
    }
    Pos = offset;
    return true;
}

bool TBinaryReader::Skip(size_t count) {
    const uint8_t* at;
    return Take(count, at);
}

uint8_t TBinaryReader::U8() {
    const uint8_t* at;
    return Take(1, at) ? at[0] : 0;
}

uint16_t TBinaryReader::U16() {
    const uint8_t* at;
    if (!Take(2, at)) return 0;
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

uint32_t TBinaryReader::U32() {
    const uint8_t* at;
    if (!Take(4, at)) return 0;
    return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}

int32_t TBinaryReader::I32() { return static_cast<int32_t>(U32()); }

float TBinaryReader::F32() {
    uint32_t bits = U32();
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

bool TBinaryReader::ReadBytes(void* out, size_t count) {
    const uint8_t* at;
    if (!Take(count, at)) {
        // Zeroes the whole output, so a caller that checks Ok() later never works on uninitialised
        // bytes.
        memset(out, 0, count);
        return false;
    }
    memcpy(out, at, count);
    return true;
}

bool TBinaryReader::CanRead(uint64_t count, size_t elementSize) {
    if (Failed) return false;
    uint64_t remaining = Length - Pos;
    // Dividing avoids an overflowing product: 10 bytes left hold two 4-byte elements, so a count
    // of 3 fails.
    if (elementSize != 0 && count > remaining / elementSize) {
        Failed = true;
        return false;
    }
    return true;
}

uint32_t TBinaryReader::Count(size_t elementSize, uint32_t maxCount) {
    uint32_t n = U32();
    if (Failed) return 0;
    if (n > maxCount || !CanRead(n, elementSize)) {
        Failed = true;
        return 0;
    }
    return n;
}

std::string TBinaryReader::CString(size_t maxLen) {
    if (Failed) return {};
    size_t limit = Length - Pos;
    // The extra byte is for the terminator: with maxLen 3, four bytes are searched.
    if (limit > maxLen + 1) limit = maxLen + 1;
    const void* nul = memchr(Bytes + Pos, 0, limit);
    if (!nul) {
        Failed = true;
        return {};
    }
    size_t n = static_cast<const uint8_t*>(nul) - (Bytes + Pos);
    std::string s(reinterpret_cast<const char*>(Bytes + Pos), n);
    Pos += n + 1;
    return s;
}

// Uses up the whole field even when the text ends early: "ab" in an 8-byte field moves Pos by 8. A
// full field needs no NUL.
std::string TBinaryReader::FixedString(size_t size) {
    const uint8_t* at;
    if (!Take(size, at)) return {};
    const void* nul = memchr(at, 0, size);
    size_t n = nul ? static_cast<const uint8_t*>(nul) - at : size;
    return std::string(reinterpret_cast<const char*>(at), n);
}
