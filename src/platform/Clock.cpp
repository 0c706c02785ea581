/*
 * Returns the installed source's value, or else milliseconds since the first call that used the
 * steady clock; 32 bits wrap after about 49.7 days.
 */
#include "platform/Clock.h"

#include <chrono>

static std::function<uint32_t()>& ClockSource() {
    static std::function<uint32_t()> source;
    return source;
}

uint32_t ClockMilliseconds() {
    if (ClockSource()) return ClockSource()();
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

void SetClockSource(std::function<uint32_t()> source) { ClockSource() = std::move(source); }
