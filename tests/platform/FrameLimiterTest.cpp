#include <gtest/gtest.h>

#include <vector>

#include "platform/FrameLimiter.h"

namespace {

// A clock that only moves when the loop works or the limiter sleeps.
struct TFakeTime {
    uint64_t Now = 1000000;
    std::vector<uint64_t> Sleeps;
    CFrameLimiter Limiter{[this] { return Now; }, [this](uint64_t us) {
                              Sleeps.push_back(us);
                              Now += us;
                          }};
    // One frame of the loop: work, then the limiter's wait; what the loop would measure.
    uint64_t Frame(uint64_t workUs) {
        const uint64_t start = Now;
        Now += workUs;
        Limiter.Wait();
        return Now - start;
    }
};

TEST(FrameLimiter, SleepsOutTheBudgetAndNeverAfterASlowFrame) {
    TFakeTime t;
    t.Limiter.SetMaxFPS(30);
    ASSERT_EQ(t.Limiter.FrameMicroseconds(), 33333u);
    t.Frame(5000);  // opens the schedule
    EXPECT_TRUE(t.Sleeps.empty());
    EXPECT_EQ(t.Frame(10000), 33333u);
    EXPECT_EQ(t.Sleeps.back(), 23333u);
    // Over budget: no sleep, and the frame's whole time shows in what the loop measures.
    const size_t sleepsBefore = t.Sleeps.size();
    EXPECT_EQ(t.Frame(50000), 50000u);
    EXPECT_EQ(t.Sleeps.size(), sleepsBefore);
    // The schedule starts again from the slow frame: the next short frame is paced in full,
    // not let through to catch up.
    EXPECT_EQ(t.Frame(10000), 33333u);
    EXPECT_EQ(t.Sleeps.back(), 23333u);
}

TEST(FrameLimiter, DeadlinesDoNotDriftWithTheFramesWork) {
    TFakeTime t;
    t.Limiter.SetFrameMicroseconds(20000);
    t.Frame(0);
    const uint64_t start = t.Now;
    const uint64_t work[] = {1000, 7000, 19999, 3000, 20000, 0};
    for (uint64_t w : work) t.Frame(w);
    // Six paced frames end exactly six budgets later, whatever each one cost.
    EXPECT_EQ(t.Now - start, 6u * 20000u);
}

TEST(FrameLimiter, UnlimitedNeverSleepsAndTimeKeepsFlowing) {
    TFakeTime t;
    t.Limiter.SetMaxFPS(0);
    EXPECT_FALSE(t.Limiter.Limited());
    uint64_t measured = 0;
    for (int i = 0; i < 5; ++i) measured += t.Frame(4000);
    EXPECT_TRUE(t.Sleeps.empty());
    EXPECT_EQ(measured, 20000u);
    // Changing the rate opens a new schedule rather than waiting on the old deadline.
    t.Limiter.SetMaxFPS(10);
    t.Frame(1000);
    EXPECT_TRUE(t.Sleeps.empty());
    EXPECT_EQ(t.Frame(1000), 100000u);
}

}  // namespace
