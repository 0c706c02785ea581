#pragma once
// Monotonic millisecond clock (the frame loop's timer). Tests install their own time source.
#include <cstdint>
#include <functional>

uint32_t ClockMilliseconds();
// Replaces the time source; an empty function restores the system clock.
void SetClockSource(std::function<uint32_t()> source);

// The time between frames, from the millisecond clock in whole integers: a float of
// milliseconds since start moves in 2 ms steps after some five hours, 4 ms after nine, and
// animation stutters; the unsigned difference is exact and survives the clock's wrap.
class TFrameClock {
public:
    // The next Elapsed counts from now.
    void Start() { Last = ClockMilliseconds(); }
    // Seconds since Start or the last Elapsed.
    float Elapsed() {
        const uint32_t now = ClockMilliseconds();
        const uint32_t ms = now - Last;
        Last = now;
        return static_cast<float>(ms) * 0.001f;
    }

private:
    uint32_t Last = 0;
};
