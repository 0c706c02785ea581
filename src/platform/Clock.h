#pragma once
// Monotonic millisecond clock (the frame loop's timer). Tests install their own time source.
#include <cstdint>
#include <functional>

uint32_t ClockMilliseconds();
// Replaces the time source; an empty function restores the system clock.
void SetClockSource(std::function<uint32_t()> source);
