/*
 * Paces a loop by sleeping until an absolute deadline. Setting a budget clears Started, so the
 * next Wait only opens a new schedule.
 */
#include "platform/FrameLimiter.h"

#include <chrono>
#include <thread>

CFrameLimiter::CFrameLimiter()
    : CFrameLimiter(
          [] {
              return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                               std::chrono::steady_clock::now().time_since_epoch())
                                               .count());
          },
          [](uint64_t us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }) {}

CFrameLimiter::CFrameLimiter(NowFunction now, SleepFunction sleep) : Now(std::move(now)), Sleep(std::move(sleep)) {}

void CFrameLimiter::SetMaxFPS(int framesPerSecond) {
    // Whole microseconds: 60 gives 16666. Zero, negative rates and rates above 1000000 come out as
    // 0, unlimited.
    SetFrameMicroseconds(framesPerSecond > 0 ? 1000000u / static_cast<uint64_t>(framesPerSecond) : 0);
}

void CFrameLimiter::SetFrameMicroseconds(uint64_t budget) {
    Budget = budget;
    Started = false;
}

uint64_t CFrameLimiter::Wait() {
    if (!Budget) return 0;
    const uint64_t now = Now();
    if (!Started) {
        // The first frame had no start to measure from: it only opens the schedule.
        Started = true;
        Deadline = now + Budget;
        return 0;
    }
    if (now >= Deadline) {
        Deadline = now + Budget;
        return 0;
    }
    const uint64_t rest = Deadline - now;
    Sleep(rest);
    // Steps from the old deadline, not from the wake-up time: with a budget of 10000, waking at
    // 50300 for 50000 still aims at 60000.
    Deadline += Budget;
    return rest;
}
