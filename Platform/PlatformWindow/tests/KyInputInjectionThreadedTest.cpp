/*
 * Injects wheel turns from four threads at once and checks, after draining on the test's own
 * thread, that none was lost or merged with another.
 */
#include "PlatformWindowFixture.h"

#include "PlatformWindow/KyInputInjection.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace ky;
using kytest::DrainMessages;
using kytest::MainWindowTest;

// Another thread's input reaches the main window when its own thread takes in display events.
TEST_F(MainWindowTest, InputInjectedFromOtherThreads) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 25; ++i)
                EXPECT_TRUE(InjectWheel(t % 2 ? 1 : -1));
        });
    // Joining before the drain makes sure the injecting is over when the messages are counted.
    for (auto& t : threads)
        t.join();
    int notches = 0, messages = 0;
    for (const auto& m : DrainMessages()) {
        if (m.message != WM_MOUSEWHEEL) continue;
        ++messages;
        notches += GetWheelDelta(m.wParam) / WHEEL_DELTA;
    }
    // Four threads with 25 turns each; two turn by 1 and two by -1, so the notches cancel out.
    EXPECT_EQ(messages, 100);
    EXPECT_EQ(notches, 0);
}
