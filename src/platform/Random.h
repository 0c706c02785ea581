#pragma once
// The engine's one random generator. Values run 0..32767 whatever the C library's own range is,
// so "Random() / 32767.0f" gives 0..1 as the scene data expects; seeded with the calendar time at
// start, seedable in tests for repeatable runs.
#include <cstdint>

constexpr int kRandomMax = 32767;

void SeedRandom(uint32_t seed);
int Random();                    // 0..32767
float RandomUnit();              // Random() / 32767, 0..1
