#include "PlatformWindow/KyTimerClock.h"

#include <gtest/gtest.h>

namespace {

// The UI loop's clocks move with the manual clock alone, the millisecond clock wrapping at 2^32.
TEST(LoopClock, FollowsTheManualClock) {
    ky::ManualTimerClock clock;
    EXPECT_EQ(ky::LoopClockFrequency(), 1000000000);
    clock.SetMs(0xFFFFFFF0u);
    const int64_t counter = ky::LoopClockCounter();
    EXPECT_EQ(ky::LoopClockMs(), 0xFFFFFFF0u);
    EXPECT_EQ(ky::LoopClockMs(), 0xFFFFFFF0u);
    clock.Advance(15);
    EXPECT_EQ(ky::LoopClockMs(), 0xFFFFFFFFu);
    clock.Advance(21);
    EXPECT_EQ(ky::LoopClockMs(), 20u);
    EXPECT_EQ(ky::LoopClockCounter() - counter, int64_t{36} * 1000000);
}

} // namespace
