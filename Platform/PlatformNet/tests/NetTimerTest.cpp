#include "PlatformNet/KyNetTimer.h"

#include "TestSupport/KyTestWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

// Ticks come on the network thread until the timer goes; a timer still running when its layer ends
// stops with it (a repeating timer must not keep the layer's thread alive).
TEST(NetTimerTest, TicksOnTheNetworkThreadUntilDestroyedOrTheLayerEnds) {
    std::atomic<int> ticks{0}, later{0};
    std::atomic<bool> offThread{false};
    auto io = std::make_unique<ky::KyNetIo>();
    const auto test = std::this_thread::get_id();
    auto timer = ky::KyNetStartTimer(*io, 5, [&] {
        if (std::this_thread::get_id() == test) offThread = true;
        ++ticks;
    });
    ASSERT_TRUE(kytest::WaitUntil([&] { return ticks >= 3; }));
    EXPECT_FALSE(offThread);
    timer.reset();
    // A tick under way may still end; after it, none: one more timer's ticks mark the time passing.
    const int stopped = ticks;
    auto marker = ky::KyNetStartTimer(*io, 5, [&] { ++later; });
    ASSERT_TRUE(kytest::WaitUntil([&] { return later >= 5; }));
    EXPECT_LE(ticks, stopped + 1);

    // `marker` still runs: the layer's end must stop it, or its thread would never end here.
    io.reset();
    marker.reset();
}
