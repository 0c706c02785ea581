#pragma once
// Keeps a frame loop at or under a frame rate by sleeping out what is left of each frame's
// budget, for loops that would otherwise spin (software GL and virtual X servers have no vsync
// to block on). The schedule is kept in absolute deadlines, so sleeps that overshoot a little
// do not add up; a frame that runs over its budget starts the schedule again from now, so a
// slow frame is never followed by a burst of unpaced ones to catch up. The limiter only waits:
// the loop keeps measuring its own elapsed time, so animation runs at the right speed at any
// rate.
#include <cstdint>
#include <functional>

class CFrameLimiter {
public:
    using NowFunction = std::function<uint64_t()>;          // monotonic microseconds
    using SleepFunction = std::function<void(uint64_t)>;    // microseconds

    // The steady clock and the thread's own sleep.
    CFrameLimiter();
    CFrameLimiter(NowFunction now, SleepFunction sleep);

    // 0 = unlimited.
    void SetMaxFPS(int framesPerSecond);
    void SetFrameMicroseconds(uint64_t budget);
    uint64_t FrameMicroseconds() const { return Budget; }
    bool Limited() const { return Budget != 0; }

    // Called once a frame, after it was shown: sleeps until the frame's budget is used up.
    // Returns the microseconds asked of the sleep (0 when the frame took its whole budget).
    uint64_t Wait();

private:
    NowFunction Now;
    SleepFunction Sleep;
    uint64_t Budget = 0;
    uint64_t Deadline = 0;
    bool Started = false;
};
