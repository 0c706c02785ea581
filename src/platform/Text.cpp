/*
 * Copies C strings within a fixed capacity and compares them ignoring the case of ASCII letters
 * only; a null source or operand counts as empty.
 */
#include "platform/Text.h"

#include <cstring>

char* CopyText(char* dst, size_t capacity, const char* src) {
    if (!dst || capacity == 0) return dst;
    if (!src) src = "";
    // Keeps one byte for the terminator: capacity 4 cuts "Mesh" to "Mes".
    size_t n = strnlen(src, capacity - 1);
    memcpy(dst, src, n);
    dst[n] = '\0';
    return dst;
}

static unsigned char LowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

int CompareNoCase(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    for (;; ++a, ++b) {
        unsigned char ca = LowerAscii(static_cast<unsigned char>(*a));
        unsigned char cb = LowerAscii(static_cast<unsigned char>(*b));
        // Stops at the first difference or a shared end; a string that is a prefix of the other
        // sorts first.
        if (ca != cb || ca == 0) return int(ca) - int(cb);
    }
}

bool EqualNoCase(const char* a, const char* b) { return CompareNoCase(a, b) == 0; }
