#pragma once
// Bounded text handling for the engine's fixed-size name fields.
#include <cstddef>

// Copies src into dst (capacity bytes, terminator included), cutting what does not fit.
// A null src gives an empty text. Returns dst.
char* CopyText(char* dst, size_t capacity, const char* src);

template <size_t N>
char* CopyText(char (&dst)[N], const char* src) {
    return CopyText(dst, N, src);
}

// ASCII case-insensitive comparison; null texts compare as empty.
int CompareNoCase(const char* a, const char* b);
bool EqualNoCase(const char* a, const char* b);
