// The frame clock: exact steps however long the program has run.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/Clock.h"

namespace {

class FrameClock : public ::testing::Test {
protected:
    void SetUp() override {
        SetClockSource([this] { return Now; });
    }
    void TearDown() override { SetClockSource({}); }
    uint32_t Now = 0;
};

TEST_F(FrameClock, TenHoursInFramesStillStepEvenly) {
    for (uint32_t start : {36'000'000u, 0xFFFFFFFFu - 20}) {  // ten hours; and across the wrap
        Now = start;
        TFrameClock clock;
        clock.Start();
        for (int frame = 0; frame < 100; ++frame) {
            Now += (frame % 2) ? 17 : 16;
            EXPECT_FLOAT_EQ(clock.Elapsed(), (frame % 2) ? 0.017f : 0.016f) << start << " frame " << frame;
        }
    }
}

}  // namespace
