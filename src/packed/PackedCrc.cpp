#include "packed/PackedCrc.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAVIK_CRC_FOLD 1
#endif

namespace {

// Eight tables let the portable loop take eight bytes per step.
struct TCrcTables {
    std::array<std::array<uint32_t, 256>, 8> T;
    constexpr TCrcTables() : T() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            T[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (int t = 1; t < 8; ++t) T[t][i] = (T[t - 1][i] >> 8) ^ T[0][T[t - 1][i] & 0xFF];
    }
};

constexpr TCrcTables kTables;

uint32_t CrcTables(uint32_t crc, const uint8_t* p, size_t size) {
    const auto& t = kTables.T;
    while (size >= 8) {
        uint32_t lo = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
        lo ^= crc;
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        p += 8;
        size -= 8;
    }
    while (size--) crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF];
    return crc;
}

#ifdef TAVIK_CRC_FOLD
// Folding with carry-less multiplication (Gopal et al., "Fast CRC Computation for Generic
// Polynomials Using PCLMULQDQ", Intel 2009): four 128-bit lanes are multiplied forward by
// x^512 and combined with the next 64 bytes, then folded to one lane, to 64 and to 32 bits,
// and reduced with Barrett's method. Constants are the paper's, for the reflected polynomial.
// size is at least 64 and a multiple of 16.
#define TAVIK_FOLD_TARGET __attribute__((target("pclmul,sse4.1")))

TAVIK_FOLD_TARGET inline __m128i Load(const uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// lane * k (both halves), plus the next 128 bits.
TAVIK_FOLD_TARGET inline __m128i Fold(__m128i lane, __m128i k, __m128i next) {
    __m128i lo = _mm_clmulepi64_si128(lane, k, 0x00);
    __m128i hi = _mm_clmulepi64_si128(lane, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

TAVIK_FOLD_TARGET uint32_t CrcFold(uint32_t crc, const uint8_t* p, size_t size) {
    const __m128i fold512 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);  // x^(512+32), x^(512-32) mod P
    const __m128i fold128 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);  // x^(128+32), x^(128-32) mod P
    const __m128i fold64 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641);  // mu, P
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);

    __m128i a = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i b = Load(p + 16), c = Load(p + 32), d = Load(p + 48);
    p += 64;
    size -= 64;
    while (size >= 64) {
        a = Fold(a, fold512, Load(p));
        b = Fold(b, fold512, Load(p + 16));
        c = Fold(c, fold512, Load(p + 32));
        d = Fold(d, fold512, Load(p + 48));
        p += 64;
        size -= 64;
    }
    a = Fold(a, fold128, b);
    a = Fold(a, fold128, c);
    a = Fold(a, fold128, d);
    while (size >= 16) {
        a = Fold(a, fold128, Load(p));
        p += 16;
        size -= 16;
    }
    // 128 -> 64 bits.
    __m128i t = _mm_clmulepi64_si128(a, fold128, 0x10);
    a = _mm_xor_si128(_mm_srli_si128(a, 8), t);
    // 64 -> 32 bits.
    t = _mm_srli_si128(a, 4);
    a = _mm_clmulepi64_si128(_mm_and_si128(a, low32), fold64, 0x00);
    a = _mm_xor_si128(a, t);
    // Barrett reduction.
    t = _mm_clmulepi64_si128(_mm_and_si128(a, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    a = _mm_xor_si128(a, t);
    return static_cast<uint32_t>(_mm_extract_epi32(a, 1));
}

bool HaveFold() {
    static const bool have = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return have;
}
#endif

}  // namespace

uint32_t PackedCrc32Update(uint32_t crc, const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
#ifdef TAVIK_CRC_FOLD
    if (size >= 64 && HaveFold()) {
        size_t bulk = size & ~size_t(15);
        crc = CrcFold(crc, p, bulk);
        p += bulk;
        size -= bulk;
    }
#endif
    return CrcTables(crc, p, size);
}
