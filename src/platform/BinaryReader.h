#pragma once
// Bounds-checked little-endian reader over a byte image. Every file format the engine reads
// from outside goes through it: the first read past the end marks the reader failed, every
// later read fails too and returns zeros, so a loader checks Ok() once at the end (or wherever
// it is about to trust a value) instead of after every field.
#include <cstddef>
#include <cstdint>
#include <string>

class TBinaryReader {
public:
    TBinaryReader(const void* data, size_t size);

    bool Ok() const { return !Failed; }
    void Fail() { Failed = true; }
    size_t Tell() const { return Pos; }
    size_t Size() const { return Length; }
    size_t Remaining() const { return Failed ? 0 : Length - Pos; }
    const uint8_t* Data() const { return Bytes; }

    bool Seek(size_t offset);
    bool Skip(size_t count);

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    int32_t I32();
    float F32();
    bool ReadBytes(void* out, size_t count);
    template <class T> bool Read(T& out) { return ReadBytes(&out, sizeof(T)); }

    // Reads a count and checks that count elements of elementSize bytes can still follow and
    // that the count is at most maxCount. On failure the reader fails and 0 is returned, so no
    // allocation is ever sized by an unchecked field.
    uint32_t Count(size_t elementSize, uint32_t maxCount = UINT32_MAX);
    // True when count elements of elementSize bytes remain (no overflow); fails the reader if not.
    bool CanRead(uint64_t count, size_t elementSize);

    // A NUL-terminated string of at most maxLen characters before the terminator; a string with
    // no terminator within maxLen + 1 bytes or the end of the data fails the reader.
    std::string CString(size_t maxLen);
    // A fixed-size field of size bytes holding a NUL-padded string.
    std::string FixedString(size_t size);

private:
    bool Take(size_t count, const uint8_t*& at);

    const uint8_t* Bytes;
    size_t Length;
    size_t Pos = 0;
    bool Failed = false;
};
