#include "TestSupport/KyKernelTestSupport/KyKernelFixture.h"

#include "KyKernel/CKyThread.h"
#include "PlatformWindow/KyTimerClock.h"
#include "PlatformWindow/KyWindow.h"
#include "TestSupport/KyTestWait.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace kytest;
using ::testing::ElementsAre;

namespace {

// A worker whose operations the test fills in. What it records on the worker is read by the test
// only after Stop (or through a posted message and a future).
class TestThread : public CKyThread {
public:
    explicit TestThread(int32_t period = 100) : CKyThread(period) {}
    ~TestThread() override { Stop(); }

    bool Init() override {
        initThread = std::this_thread::get_id();
        return onInit ? onInit() : CKyThread::Init();
    }
    void Done() override {
        done = true;
        if (onDone) onDone();
    }
    void OnTimer() override {
        ++ticks;
        if (std::this_thread::get_id() != initThread) tickedElsewhere = true;
    }

    // Runs `f` on the worker and waits for it.
    bool RunOnWorker(std::function<void()> f) {
        std::promise<void> ran;
        auto future = ran.get_future();
        const uint32_t msg = RegisterMessage("KYTEST_RUN_ON_WORKER");
        auto job = std::make_shared<std::function<void()>>([&] {
            f();
            ran.set_value();
        });
        jobs.push_back(job);
        if (!PostMessage(msg, reinterpret_cast<ky::WParam>(job.get()), 0)) return false;
        return future.wait_for(kEventBound) == std::future_status::ready;
    }

    // Installs the handler that RunOnWorker needs; call from Init.
    void AddRunHandler() {
        AddMessageHandler(RegisterMessage("KYTEST_RUN_ON_WORKER"),
                          MakeFunctorFn<MessageFunctor>([](ky::WParam w, ky::LParam) {
                              (*reinterpret_cast<std::function<void()>*>(w))();
                          }));
    }

    std::function<bool()> onInit;
    std::function<void()> onDone;
    std::atomic<int> ticks{0};
    std::atomic<bool> tickedElsewhere{false};
    std::atomic<bool> done{false};
    std::thread::id initThread;
    std::vector<std::shared_ptr<std::function<void()>>> jobs;
};

} // namespace

// On a manual clock: the test moves it one period at a time and waits for each tick on the worker.
TEST(CKyThread, TimerOf100MsTicksOncePerPeriod) {
    ky::ManualTimerClock clock;
    TestThread t(100);
    ASSERT_TRUE(t.Start());
    EXPECT_TRUE(t.IsRunning());
    EXPECT_NE(t.GetWindow(), nullptr);
    for (int period = 1; period <= 10; ++period) {
        clock.Advance(100);
        ASSERT_TRUE(WaitUntil([&] { return t.ticks.load() >= period; })) << "period " << period;
    }
    t.Stop();
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(t.GetWindow(), nullptr);
    EXPECT_EQ(t.ticks.load(), 10);
    EXPECT_FALSE(t.tickedElsewhere.load());
    EXPECT_NE(t.initThread, std::this_thread::get_id());
}

TEST(CKyThread, PostedMessagesReachTheirHandlersInOrder) {
    TestThread t(60000);
    const uint32_t a = CKyThread::RegisterMessage("KYTEST_A");
    const uint32_t b = CKyThread::RegisterMessage("KYTEST_B");
    std::vector<std::string> seen; // worker only until Stop
    auto record = [&](const char* name) {
        return MakeFunctorFn<CKyThread::MessageFunctor>([&seen, name](ky::WParam w, ky::LParam l) {
            seen.push_back(std::string(name) + std::to_string(w) + "," + std::to_string(l));
        });
    };
    t.onInit = [&] {
        EXPECT_EQ(t.AddMessageHandler(a, record("a1:")), 1u);
        EXPECT_EQ(t.AddMessageHandler(b, record("b:")), 2u);
        EXPECT_EQ(t.AddMessageHandler(a, record("a2:")), 3u);
        EXPECT_EQ(t.AddMessageHandler(a, refcount_ptr<CKyThread::MessageFunctor>()), 0u);
        return true;
    };
    ASSERT_TRUE(t.Start());
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(t.PostMessage(i % 3 ? a : b, static_cast<ky::WParam>(i), -i));
    t.Stop();
    ASSERT_EQ(seen.size(), 50u + 50u - 17u); // 33 of a (two handlers each), 17 of b
    size_t k = 0;
    for (int i = 0; i < 50; ++i) {
        const std::string args = std::to_string(i) + "," + std::to_string(-i);
        if (i % 3) {
            EXPECT_EQ(seen[k++], "a1:" + args);
            EXPECT_EQ(seen[k++], "a2:" + args);
        } else {
            EXPECT_EQ(seen[k++], "b:" + args);
        }
    }
    EXPECT_FALSE(t.PostMessage(a, 0, 0)); // no window any more
}

TEST(CKyThread, StopsThroughAClosePostedToItsWindow) {
    TestThread t(60000);
    std::vector<uint32_t> seen;
    std::atomic<bool> postInDoneFailed{false};
    t.onInit = [&] {
        for (uint32_t m : {ky::WM_CLOSE, ky::WM_DESTROY})
            t.AddMessageHandler(m, MakeFunctorFn<CKyThread::MessageFunctor>(
                                       [&seen, m](ky::WParam, ky::LParam) { seen.push_back(m); }));
        return true;
    };
    // By then the window is gone: a post fails instead of waiting unseen.
    t.onDone = [&] { postInDoneFailed = !t.PostMessage(ky::WM_USER, 0, 0); };
    ASSERT_TRUE(t.Start());
    t.Stop();
    EXPECT_TRUE(t.done.load()); // Done ran before Stop returned
    EXPECT_TRUE(seen.empty());  // neither the close nor the destruction reached a handler
    EXPECT_TRUE(postInDoneFailed.load());
    t.Stop(); // nothing more
}

// A handler that stops its own thread cannot wait for it: the close is posted and the thread ends
// after the handler; the creating thread collects it later.
TEST(CKyThread, StopFromItsOwnHandlerEndsTheThreadWithoutWaiting) {
    TestThread t(60000);
    const uint32_t m = CKyThread::RegisterMessage("KYTEST_SELF_STOP");
    std::atomic<bool> handlerReturned{false};
    t.onInit = [&] {
        t.AddMessageHandler(m, MakeFunctorFn<CKyThread::MessageFunctor>([&](ky::WParam, ky::LParam) {
                                t.Stop();
                                handlerReturned = true;
                            }));
        return true;
    };
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(t.PostMessage(m, 0, 0));
    EXPECT_TRUE(WaitUntil([&] { return !t.IsRunning(); }));
    EXPECT_TRUE(handlerReturned.load());
    EXPECT_TRUE(t.done.load());
    t.Stop(); // collects the ended thread
    ASSERT_TRUE(t.Start());
    t.Stop();
}

TEST(CKyThread, TimerPeriodsOutside0To60000AreRefused) {
    ky::ManualTimerClock clock;
    TestThread t(60000);
    auto none = MakeFunctorFn<CKyThread::TimerFunctor>([] {});
    EXPECT_EQ(t.SetTimer(none, 100), 0u); // no window before Start
    std::atomic<int> userTicks{0};
    std::vector<uint32_t> ids;
    t.onInit = [&] {
        ids.push_back(t.SetTimer(none, -1));
        ids.push_back(t.SetTimer(none, 60001));
        ids.push_back(t.SetTimer(refcount_ptr<CKyThread::TimerFunctor>(), 100));
        ids.push_back(t.SetTimer(none, 60000));
        ids.push_back(t.SetTimer(MakeFunctorFn<CKyThread::TimerFunctor>([&] { ++userTicks; }), 0));
        return true;
    };
    ASSERT_TRUE(t.Start());
    // Period 0 ticks at the shortest period there is.
    for (int period = 1; period <= 4; ++period) {
        clock.Advance(10);
        ASSERT_TRUE(WaitUntil([&] { return userTicks.load() >= period; })) << "period " << period;
    }
    t.Stop();
    // The periodic timer took id 1; refused handlers and periods take none.
    EXPECT_THAT(ids, ElementsAre(0u, 0u, 0u, 2u, 3u));
    EXPECT_EQ(userTicks.load(), 4);
    EXPECT_EQ(t.ticks.load(), 0);

    // A thread built with a period outside the range has no periodic timer, and runs all the same:
    // after a minute of its clock and two messages it has handled, no tick has come.
    for (int32_t period : {-5, 60001}) {
        TestThread u(period);
        u.onInit = [&] {
            u.AddRunHandler();
            return true;
        };
        ASSERT_TRUE(u.Start());
        clock.Advance(70000);
        // A tick the move made due is queued before the second message at the latest.
        ASSERT_TRUE(u.RunOnWorker([] {}));
        ASSERT_TRUE(u.RunOnWorker([] {}));
        u.Stop();
        EXPECT_EQ(u.ticks.load(), 0);
        EXPECT_TRUE(u.done.load());
    }
}

TEST(CKyThread, AFailingInitMakesStartFail) {
    TestThread t(10);
    t.Stop(); // never started: nothing
    t.onInit = [] { return false; };
    EXPECT_FALSE(t.Start());
    EXPECT_FALSE(t.IsRunning());
    EXPECT_FALSE(t.done.load()); // no loop, no Done
    EXPECT_EQ(t.GetWindow(), nullptr);
    t.Stop();

    // The same object starts again once Init succeeds; a second Start while it runs is refused.
    t.onInit = nullptr;
    ASSERT_TRUE(t.Start());
    EXPECT_FALSE(t.Start());
    EXPECT_TRUE(t.IsRunning());
    t.Stop();
    EXPECT_TRUE(t.done.load());
    EXPECT_FALSE(t.IsRunning());
    ASSERT_TRUE(t.Start()); // and again after a stop
    t.Stop();
}

TEST(CKyThread, HandlersMayRemoveHandlersAndNestDispatches) {
    TestThread t(60000);
    const uint32_t m = CKyThread::RegisterMessage("KYTEST_NEST");
    std::vector<std::string> seen;
    uint32_t b = 0;
    int depth = 0;
    t.onInit = [&] {
        t.AddRunHandler();
        t.AddMessageHandler(m, MakeFunctorFn<CKyThread::MessageFunctor>([&](ky::WParam, ky::LParam) {
                                seen.push_back(depth ? "a'" : "a");
                                // The same message sent synchronously while its dispatch runs.
                                if (depth++ == 0) t.GetWindow()->Send(m, 0, 0);
                                --depth;
                            }));
        b = t.AddMessageHandler(m, MakeFunctorFn<CKyThread::MessageFunctor>([&](ky::WParam, ky::LParam) {
                                    seen.push_back(depth ? "b'" : "b");
                                    EXPECT_TRUE(t.RemoveMessageHandler(b));
                                }));
        t.AddMessageHandler(m, MakeFunctorFn<CKyThread::MessageFunctor>(
                                   [&](ky::WParam, ky::LParam) { seen.push_back(depth ? "c'" : "c"); }));
        return true;
    };
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(t.PostMessage(m, 0, 0));
    ASSERT_TRUE(t.RunOnWorker([&] { EXPECT_FALSE(t.RemoveMessageHandler(b)); }));
    ASSERT_TRUE(t.PostMessage(m, 0, 0));
    t.Stop();
    EXPECT_THAT(seen, ElementsAre("a", "a'", "b'", "c'", "c", "a", "a'", "c'", "c"));
}

// Numbers travel from the UI thread to a worker and back, in order both ways.
TEST_F(KernelTest, MessagesCrossBetweenTheUIThreadAndAWorkerInOrder) {
    Place();
    constexpr int kCount = 200;
    const uint32_t toWorker = manager->RegisterMessage("KYTEST_TO_WORKER");
    const uint32_t toUi = manager->RegisterMessage("KYTEST_TO_UI");
    IKyUIKernel* uiKernel = kernel;

    TestThread worker(60000);
    std::vector<ky::WParam> workerSeen;
    worker.onInit = [&] {
        worker.AddMessageHandler(toWorker,
                                 MakeFunctorFn<CKyThread::MessageFunctor>([&](ky::WParam w, ky::LParam l) {
                                     workerSeen.push_back(w);
                                     // Threads reach the UI only by posting to the main window.
                                     uiKernel->PostMessage(toUi, w * 2, l);
                                 }));
        return true;
    };
    ASSERT_TRUE(worker.Start());

    // A second worker posts on its own, from its timer.
    TestThread ticker(10);
    std::atomic<int> posted{0};
    const uint32_t fromTicker = manager->RegisterMessage("KYTEST_FROM_TICKER");
    ticker.onInit = [&] {
        ticker.SetTimer(MakeFunctorFn<CKyThread::TimerFunctor>([&] {
                            const int n = posted.load();
                            if (n < 20 && uiKernel->PostMessage(fromTicker, static_cast<ky::WParam>(n), 0))
                                posted = n + 1;
                        }),
                        5);
        return true;
    };

    std::vector<ky::WParam> uiSeen, tickerSeen;
    CUIHandler onUi =
        manager->AddMessageHandler(MakeFunctorFn<KyMessageFunctor>([&](ky::WParam w, ky::LParam l) {
                                       EXPECT_EQ(static_cast<ky::LParam>(w / 2), l);
                                       uiSeen.push_back(w);
                                       if (uiSeen.size() == kCount && tickerSeen.size() == 20)
                                           manager->Quit();
                                   }),
                                   toUi);
    CUIHandler onTicker =
        manager->AddMessageHandler(MakeFunctorFn<KyMessageFunctor>([&](ky::WParam w, ky::LParam) {
                                       tickerSeen.push_back(w);
                                       if (uiSeen.size() == kCount && tickerSeen.size() == 20)
                                           manager->Quit();
                                   }),
                                   fromTicker);
    CUIHandler start = manager->AddTimer(
        MakeFunctorFn<CBFunctorDispatch0>([&] {
            if (!start.IsEmpty()) {
                start.Release();
                ASSERT_TRUE(ticker.Start());
                for (int i = 0; i < kCount; ++i)
                    ASSERT_TRUE(worker.PostMessage(toWorker, static_cast<ky::WParam>(i), i));
            }
        }),
        10);
    ASSERT_FALSE(start.IsEmpty());
    EXPECT_EQ(RunLoop(), 0);
    worker.Stop();
    ticker.Stop();

    ASSERT_EQ(workerSeen.size(), size_t{kCount});
    ASSERT_EQ(uiSeen.size(), size_t{kCount});
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(workerSeen[i], static_cast<ky::WParam>(i));
        EXPECT_EQ(uiSeen[i], static_cast<ky::WParam>(2 * i));
    }
    ASSERT_EQ(tickerSeen.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(tickerSeen[i], static_cast<ky::WParam>(i));
}
