/*
 * Appends values to one growing byte vector, splitting multi-byte numbers by shifts so that their
 * order does not depend on the host, until Take moves the vector out.
 */
#pragma once
// Little-endian byte image builder for the mesh and clip writers (the mirror of TBinaryReader).
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "render/MathTypes.h"

class TBinaryWriter {
public:
    void U8(uint8_t v) { Bytes.push_back(v); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        // Lowest byte first: 0x11223344 goes out as 44 33 22 11.
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float f) {
        uint32_t bits;
        // Copies the float's bit pattern; a cast would convert the value instead.
        memcpy(&bits, &f, sizeof bits);
        U32(bits);
    }
    void Vec(const Vec3& v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void Quat4(const Quat& q) {
        F32(q.x);
        F32(q.y);
        F32(q.z);
        F32(q.w);
    }
    void Triple(const int32_t* t) {
        I32(t[0]);
        I32(t[1]);
        I32(t[2]);
    }
    void Zeros(size_t n) { Bytes.insert(Bytes.end(), n, 0); }
    // The text and its terminator.
    void CString(const char* text) {
        // Null text writes the terminator alone, the same as an empty string.
        const size_t n = text ? strlen(text) : 0;
        if (n) Bytes.insert(Bytes.end(), text, text + n);
        U8(0);
    }

    size_t Size() const { return Bytes.size(); }
    // Call this last: the vector is moved from, so Size no longer tells what was written.
    std::vector<uint8_t> Take() { return std::move(Bytes); }

private:
    std::vector<uint8_t> Bytes;
};
