#include "PlatformWindowFixture.h"

#include "PlatformBase/KyClock.h"
#include "PlatformWindow/KyRegisteredMessages.h"
#include "PlatformWindow/KyTimerClock.h"
#include "PlatformWindow/KyWindow.h"
#include "TestSupport/KyTestWait.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace ky;
using kytest::DrainMessages;
using kytest::MainWindowTest;
using kytest::Only;

namespace {

constexpr int kPosters = 4;
constexpr int kPerPoster = 500;
const uint32_t kWork = WM_USER + 7;

// Checks that every poster's messages came once each and in its own order.
void ExpectEveryMessageOnceInOrder(const std::vector<std::pair<WParam, LParam>>& got) {
    std::vector<LParam> next(kPosters, 0);
    for (const auto& [poster, seq] : got) {
        ASSERT_LT(poster, static_cast<WParam>(kPosters));
        EXPECT_EQ(seq, next[poster]) << "poster " << poster;
        next[poster] = seq + 1;
    }
    for (int p = 0; p < kPosters; ++p)
        EXPECT_EQ(next[p], kPerPoster) << "poster " << p;
}

std::vector<std::thread> StartPosters(Window* target) {
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back([target, p] {
            for (int i = 0; i < kPerPoster; ++i)
                ASSERT_TRUE(PostMessage(target, kWork, p, i));
        });
    }
    return posters;
}

} // namespace

TEST_F(MainWindowTest, PostsFromManyThreadsReachTheMainWindowOnceInOrder) {
    std::vector<std::thread> posters = StartPosters(window.get());
    std::vector<std::pair<WParam, LParam>> got;
    Msg m;
    // The blocking wait must wake for posts from other threads.
    while (got.size() < static_cast<size_t>(kPosters * kPerPoster) && GetMessage(&m)) {
        if (m.message == kWork) got.emplace_back(m.wParam, m.lParam);
    }
    for (auto& t : posters)
        t.join();
    ExpectEveryMessageOnceInOrder(got);
    EXPECT_TRUE(Only(DrainMessages(), {kWork}).empty());
}

// The wait for display events is woken by the post itself: on the manual timer clock the waiting
// loop has no periodic time-out, so nothing else ends the wait. Should the wake fail, a display event
// of the test's own ends the wait after the bound, and the test fails.
TEST_F(MainWindowTest, PostFromAnotherThreadWakesTheWaitingLoop) {
    ManualTimerClock clock;
    for (int trial = 0; trial < 3; ++trial) {
        std::atomic<bool> returned{false};
        std::atomic<bool> rescued{false};
        std::thread poster([&] {
            SleepMs(20); // the loop most likely waits by now; if not, it finds the post at once
            PostMessage(window.get(), kWork, trial, 0);
            if (!kytest::WaitUntil([&] { return returned.load(); })) {
                rescued = true;
                SDL_Event e{};
                e.type = SDL_USEREVENT;
                SDL_PushEvent(&e);
            }
        });
        Msg m;
        while (GetMessage(&m) && m.message != kWork) {
        }
        returned = true;
        poster.join();
        EXPECT_EQ(m.wParam, static_cast<WParam>(trial));
        EXPECT_FALSE(rescued.load()) << "the post did not wake the waiting loop";
    }
}

// On a manual clock: each tick comes exactly when its period has passed, from the stand-in of the
// display system's timer thread.
TEST_F(MainWindowTest, TimerOf100msTicksOncePerPeriod) {
    ManualTimerClock clock;
    ASSERT_EQ(window->SetTimer(1, 100), 1u);
    ASSERT_EQ(window->SetTimer(2, 1000), 2u);
    for (int period = 1; period <= 10; ++period) {
        clock.Advance(99);
        EXPECT_TRUE(Only(DrainMessages(), {WM_TIMER}).empty()) << "early tick in period " << period;
        clock.Advance(1);
        const auto ticks = Only(DrainMessages(), {WM_TIMER});
        ASSERT_EQ(ticks.size(), period < 10 ? 1u : 2u) << "period " << period;
        EXPECT_EQ(ticks[0].wParam, 1u);
        // The 1 s timer falls due with the tenth period.
        if (period == 10) {
            EXPECT_EQ(ticks[1].wParam, 2u);
        }
    }
}

// The display system's own timer thread ticks the main window's timers on the system clock.
TEST_F(MainWindowTest, TimerThreadTicksOnTheSystemClock) {
    ASSERT_EQ(window->SetTimer(6, 10), 6u);
    Msg m;
    bool ticked = false;
    ASSERT_TRUE(kytest::WaitUntil([&] {
        while (PeekMessage(&m, true))
            ticked = ticked || (m.message == WM_TIMER && m.wParam == 6);
        return ticked;
    }));
    EXPECT_TRUE(window->KillTimer(6));
    EXPECT_FALSE(window->KillTimer(6));
}

TEST_F(MainWindowTest, TimerTickStillWaitingIsNotQueuedAgainAndKillDropsIt) {
    ManualTimerClock clock;
    ASSERT_EQ(window->SetTimer(3, 10), 3u);
    clock.Advance(150);
    // Fifteen periods passed with nobody taking messages: one tick waits, not fifteen.
    auto ticks = Only(DrainMessages(), {WM_TIMER});
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0].wParam, 3u);

    clock.Advance(50); // the next tick is posted by the timer thread and waits
    EXPECT_TRUE(window->KillTimer(3));
    EXPECT_TRUE(Only(DrainMessages(), {WM_TIMER}).empty());
    clock.Advance(50);
    EXPECT_TRUE(Only(DrainMessages(), {WM_TIMER}).empty());
    EXPECT_FALSE(window->KillTimer(3));
}

TEST_F(MainWindowTest, DestroyingTheWindowStopsItsTimers) {
    ManualTimerClock clock;
    ASSERT_EQ(window->SetTimer(5, 10), 5u);
    ASSERT_TRUE(window->Destroy());
    clock.Advance(50);
    EXPECT_TRUE(Only(DrainMessages(), {WM_TIMER}).empty());
}

// A worker thread that lives by its message-only window, as the engine's worker threads do: its
// timer and posted work run on it, WM_CLOSE from another thread ends it.
TEST(KyWorkerWindow, PostsTimersAndCloseFromOtherThreads) {
    std::promise<Window*> started;
    std::vector<std::pair<WParam, LParam>> got;
    std::atomic<int> ticks{0};
    std::atomic<bool> closeSeenByProcedure{false};
    std::thread::id workerId;
    uint32_t ticksAtOneSecond = 0;

    ManualTimerClock clock;
    std::thread worker([&] {
        workerId = std::this_thread::get_id();
        auto window = Window::CreateMessageWindow();
        window->SetProcedure([&](Window* w, uint32_t m, WParam wp, LParam lp) -> LResult {
            EXPECT_EQ(std::this_thread::get_id(), workerId);
            if (m == kWork) got.emplace_back(wp, lp);
            if (m == WM_TIMER && wp == 1) ++ticks;
            if (m == WM_CLOSE) closeSeenByProcedure = true;
            if (m == WM_DESTROY) PostQuitMessage(0);
            return w->DefaultProcedure(m, wp, lp);
        });
        window->SetTimer(1, 100);
        started.set_value(window.get());
        Msg m;
        while (GetMessage(&m))
            DispatchMessage(m);
        EXPECT_FALSE(window->IsAlive());
    });

    Window* target = started.get_future().get();
    std::vector<std::thread> posters = StartPosters(target);
    for (auto& t : posters)
        t.join();
    // A second of the clock, one period at a time, each tick awaited on the worker.
    for (int period = 1; period <= 10; ++period) {
        clock.Advance(100);
        ASSERT_TRUE(kytest::WaitUntil([&] { return ticks.load() >= period; })) << "period " << period;
    }
    ticksAtOneSecond = ticks.load();
    ASSERT_TRUE(PostMessage(target, WM_CLOSE, 0, 0));
    worker.join();

    ExpectEveryMessageOnceInOrder(got);
    EXPECT_EQ(ticksAtOneSecond, 10u);
    EXPECT_TRUE(closeSeenByProcedure);
    EXPECT_FALSE(IsWindow(target));
    EXPECT_FALSE(PostMessage(target, kWork, 0, 0));
}

TEST(KyWorkerWindow, PostingWhileTheWindowGoesAwayIsSafe) {
    for (int round = 0; round < 20; ++round) {
        std::promise<Window*> started;
        std::atomic<bool> stop{false};
        std::thread owner([&] {
            auto window = Window::CreateMessageWindow();
            started.set_value(window.get());
            Msg m;
            for (int i = 0; i < 50; ++i)
                if (PeekMessage(&m, true)) DispatchMessage(m);
            window.reset(); // goes away while posts are still coming
            while (!stop)
                std::this_thread::yield();
            while (PeekMessage(&m, true)) {
            }
        });
        Window* target = started.get_future().get();
        while (PostMessage(target, kWork, 0, 0)) {
        }
        stop = true;
        owner.join();
        EXPECT_FALSE(IsWindow(target));
    }
}

TEST(KyRegisteredMessagesThreaded, EveryThreadGetsTheSameIds) {
    constexpr int kThreads = 8;
    constexpr int kNames = 40;
    std::vector<std::vector<uint32_t>> ids(kThreads, std::vector<uint32_t>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread walks the names in its own order.
            for (int k = 0; k < kNames; ++k) {
                const int n = (k + t * 5) % kNames;
                ids[t][n] = RegisterWindowMessage("KY_THREADED_NAME_" + std::to_string(n));
            }
        });
    }
    for (auto& t : threads)
        t.join();
    std::set<uint32_t> distinct;
    for (int n = 0; n < kNames; ++n) {
        EXPECT_GE(ids[0][n], WM_REGISTERED_FIRST);
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(ids[t][n], ids[0][n]) << n;
        distinct.insert(ids[0][n]);
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kNames));
}
