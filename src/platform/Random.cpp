#include "platform/Random.h"

// A linear congruential generator with the classic 15-bit output: cheap, and the same sequence
// on every machine for a given seed.
static uint32_t g_RandomState = 1;

void SeedRandom(uint32_t seed) { g_RandomState = seed; }

int Random() {
    g_RandomState = g_RandomState * 214013u + 2531011u;
    return static_cast<int>((g_RandomState >> 16) & 0x7fffu);
}

float RandomUnit() { return static_cast<float>(Random()) / static_cast<float>(kRandomMax); }
