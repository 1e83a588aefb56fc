/*
 * Exercises the messaging core that windows share: posting and retrieval, quitting, destruction,
 * replaceable procedures, timers and paint requests, followed by registered message names and the
 * repair of display text. RecordingWindow logs what reaches its procedure, so a test can compare
 * what retrieval returns with what dispatching or sending delivers. Retrieval takes no window
 * argument, so messages left behind by one test could turn up in another. Timer tests move time by
 * hand and never wait.
 */
#include "PlatformWindowFixture.h"

#include "PlatformBase/KyClock.h"
#include "PlatformWindow/KyDisplayText.h"
#include "PlatformWindow/KyMessageQueue.h"
#include "PlatformWindow/KyRegisteredMessages.h"
#include "PlatformWindow/KyTimerClock.h"
#include "PlatformWindow/KyWindow.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using namespace ky;
using kytest::DrainMessages;
using kytest::Only;

namespace {

// A message-only window that records what reaches its procedure and ends the loop when destroyed.
struct RecordingWindow {
    // The procedure keeps this, which works because the struct can be neither copied nor moved:
    // the unique_ptr member rules out copying, and the declared destructor suppresses moving.
    // Logging comes before the default procedure, so a WM_DESTROY caused by WM_CLOSE is recorded
    // after it.
    RecordingWindow() : window(Window::CreateMessageWindow()) {
        window->SetProcedure([this](Window* w, uint32_t m, WParam wp, LParam lp) {
            seen.push_back({w, m, wp, lp, 0});
            if (m == WM_DESTROY) PostQuitMessage(7);
            return w->DefaultProcedure(m, wp, lp);
        });
    }
    // The body runs before the members are destroyed, so leftovers are taken out while the window
    // still exists.
    ~RecordingWindow() { DrainMessages(); }
    std::vector<uint32_t> Numbers() const {
        std::vector<uint32_t> out;
        for (const auto& m : seen)
            out.push_back(m.message);
        return out;
    }
    std::unique_ptr<Window> window;
    std::vector<Msg> seen;
};

} // namespace

TEST(KyWindow, PostedMessagesArriveOnceInOrderThenQuit) {
    RecordingWindow r;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(r.window->Post(WM_USER + 1, i, -i));
    Msg m;
    // Peeking without removing leaves the message in place.
    ASSERT_TRUE(PeekMessage(&m, false));
    // The peeked message is the first one posted, and the loop below starts again at 0 to show
    // that it was not used up.
    EXPECT_EQ(m.wParam, 0u);
    EXPECT_EQ(m.window, r.window.get());
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(GetMessage(&m));
        EXPECT_EQ(m.message, WM_USER + 1);
        EXPECT_EQ(m.wParam, static_cast<WParam>(i));
        EXPECT_EQ(m.lParam, -i);
    }
    EXPECT_FALSE(PeekMessage(&m, true));

    // The quit request waits behind the messages posted before it.
    r.window->Post(WM_USER + 2, 0, 0);
    // The quit is held back until no posted message is left: WM_USER + 3 is posted after it and
    // still comes out first.
    PostQuitMessage(42);
    r.window->Post(WM_USER + 3, 0, 0);
    ASSERT_TRUE(GetMessage(&m));
    EXPECT_EQ(m.message, WM_USER + 2);
    ASSERT_TRUE(GetMessage(&m));
    EXPECT_EQ(m.message, WM_USER + 3);
    EXPECT_FALSE(GetMessage(&m));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 42u);
    // The quit request belongs to the loop and not to a window.
    EXPECT_EQ(m.window, nullptr);
    EXPECT_FALSE(PeekMessage(&m, true)); // taken once
}

TEST(KyWindow, CloseDestroysTheWindowAndItsLoopEnds) {
    RecordingWindow r;
    // Kept as a plain pointer to ask about after the window is destroyed.
    Window* handle = r.window.get();
    ASSERT_TRUE(PostMessage(handle, WM_USER, 1, 0));
    ASSERT_TRUE(PostMessage(handle, WM_CLOSE, 0, 0));
    ASSERT_TRUE(PostMessage(handle, WM_USER, 2, 0));
    Msg m;
    int loops = 0;
    while (GetMessage(&m)) {
        DispatchMessage(m);
        // Stops the test if the quit never comes. Two rounds are expected, WM_USER and WM_CLOSE,
        // since WM_DESTROY reaches the procedure without passing through the queue.
        ASSERT_LT(++loops, 10);
    }
    EXPECT_EQ(m.wParam, 7u);
    // The message posted after WM_CLOSE was dropped with the window.
    EXPECT_THAT(r.Numbers(), ::testing::ElementsAre(WM_USER, WM_CLOSE, WM_DESTROY));
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_FALSE(r.window->IsAlive());
    EXPECT_FALSE(PostMessage(handle, WM_USER, 3, 0));
    // Destroying twice is refused, and a timer can no longer be set: SetTimer answers 0, which is
    // never a valid id.
    EXPECT_FALSE(r.window->Destroy());
    EXPECT_EQ(r.window->SetTimer(1, 100), 0u);
}

TEST(KyWindow, StaleAndNullHandlesAreRefused) {
    Window* stale;
    {
        // The window dies at the end of this block and leaves stale dangling. The calls after it
        // may look the pointer up but must not follow it.
        auto w = Window::CreateMessageWindow();
        stale = w.get();
        EXPECT_TRUE(IsWindow(stale));
        w->Post(WM_USER, 0, 0);
    }
    EXPECT_FALSE(IsWindow(stale));
    EXPECT_FALSE(IsWindow(nullptr));
    EXPECT_FALSE(PostMessage(nullptr, WM_USER, 0, 0));
    EXPECT_FALSE(PostMessage(stale, WM_USER, 0, 0));
    Msg m;
    EXPECT_FALSE(PeekMessage(&m, true)); // its waiting message went with it
}

TEST(KyWindow, ReplacedProcedurePassesOnToThePreviousOne) {
    auto w = Window::CreateMessageWindow();
    std::vector<std::string> calls;
    Window::Procedure first = w->SetProcedure([&](Window*, uint32_t m, WParam, LParam) -> LResult {
        calls.push_back("first");
        return m + 1;
    });
    EXPECT_TRUE(first); // the default procedure
    // The lambda holds previous by reference, because the value arrives only when SetProcedure
    // returns. That is early enough, as the procedure first runs in the Send calls below.
    Window::Procedure previous =
        w->SetProcedure([&](Window* win, uint32_t m, WParam wp, LParam lp) -> LResult {
            calls.push_back("second");
            if (m == WM_USER) return 5;
            return previous(win, m, wp, lp);
        });
    int userData = 0;
    EXPECT_EQ(w->SetUserData(&userData), nullptr);
    EXPECT_EQ(w->GetUserData(), &userData);
    // WM_USER is answered with 5 by the second procedure alone. WM_USER + 1 passes on to the
    // first, which adds one and returns WM_USER + 2.
    EXPECT_EQ(w->Send(WM_USER, 0, 0), 5);
    EXPECT_EQ(w->Send(WM_USER + 1, 0, 0), static_cast<LResult>(WM_USER + 2));
    EXPECT_THAT(calls, ::testing::ElementsAre("second", "second", "first"));
}

TEST(KyWindow, ProcedureMayReplaceItselfWhileRunning) {
    auto w = Window::CreateMessageWindow();
    int calls = 0;
    w->SetProcedure([&](Window* win, uint32_t, WParam, LParam) -> LResult {
        win->SetProcedure([](Window*, uint32_t, WParam, LParam) -> LResult { return 2; });
        return ++calls; // still safe to touch the captures after the replacement
    });
    // The call that made the replacement still returns the old procedure's 1; the new one answers
    // from the next call on.
    EXPECT_EQ(w->Send(WM_USER, 0, 0), 1);
    EXPECT_EQ(w->Send(WM_USER, 0, 0), 2);
}

TEST(KyWindow, WmDestroyHandlerThatDestroysAgainDoesNotRecurse) {
    auto w = Window::CreateMessageWindow();
    int destroys = 0;
    w->SetProcedure([&](Window* win, uint32_t m, WParam wp, LParam lp) {
        if (m == WM_DESTROY) {
            ++destroys;
            // The inner call fails because destruction is already under way, while the outer one
            // still succeeds. Without that check, the handler would send itself WM_DESTROY without
            // end.
            EXPECT_FALSE(win->Destroy());
        }
        return win->DefaultProcedure(m, wp, lp);
    });
    EXPECT_TRUE(w->Destroy());
    EXPECT_EQ(destroys, 1);
}

// The timers run on a manual clock: each tick comes exactly when its period has passed.
TEST(KyWindow, TimerTicksWhileTheThreadRetrieves) {
    // Declared before the window, so it is destroyed after it and outlives the timers that run on
    // it.
    ManualTimerClock clock;
    RecordingWindow r;
    ASSERT_EQ(r.window->SetTimer(1, 100), 1u);
    ASSERT_EQ(r.window->SetTimer(2, 1000), 2u);
    Msg m;
    for (int period = 1; period <= 10; ++period) {
        // After 99 ms nothing is due, and one more completes the period. Ten rounds add up to 1000
        // ms, when the second timer falls due as well.
        clock.Advance(99);
        EXPECT_FALSE(PeekMessage(&m, false)) << "early tick in period " << period;
        clock.Advance(1);
        ASSERT_TRUE(PeekMessage(&m, true)) << "no tick in period " << period;
        EXPECT_EQ(m.message, WM_TIMER);
        EXPECT_EQ(m.window, r.window.get());
        EXPECT_EQ(m.wParam, 1u);
    }
    // The 1 s timer falls due with the tenth period.
    ASSERT_TRUE(GetMessage(&m));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.wParam, 2u);
    EXPECT_FALSE(PeekMessage(&m, false));
    EXPECT_TRUE(r.window->KillTimer(1));
    EXPECT_TRUE(r.window->KillTimer(2));
    EXPECT_FALSE(r.window->KillTimer(2));
}

TEST(KyWindow, PendingTickIsNotDoubledAndKillDropsIt) {
    ManualTimerClock clock;
    RecordingWindow r;
    ASSERT_EQ(r.window->SetTimer(9, 10), 9u);
    // 120 ms hold twelve periods of 10 ms, yet only one tick waits: missed periods are not made up
    // for.
    clock.Advance(120); // many periods pass while nobody retrieves
    auto ticks = Only(DrainMessages(), {WM_TIMER});
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0].wParam, 9u);

    // A tick seen but not yet taken is the waiting one: killing the timer takes it away.
    clock.Advance(30);
    Msg m;
    ASSERT_TRUE(PeekMessage(&m, false));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_TRUE(r.window->KillTimer(9));
    EXPECT_FALSE(PeekMessage(&m, true));
    clock.Advance(100); // and no period brings another
    EXPECT_FALSE(PeekMessage(&m, true));

    EXPECT_EQ(r.window->SetTimer(0, 100), 0u); // id 0 is refused
}

TEST(KyWindow, RestartingATimerReplacesIt) {
    ManualTimerClock clock;
    RecordingWindow r;
    ASSERT_EQ(r.window->SetTimer(4, 10), 4u);
    clock.Advance(30);
    Msg m;
    ASSERT_TRUE(PeekMessage(&m, false)); // a tick of the old period waits
    // Setting the same id again drops the waiting tick and counts the new period from this moment,
    // so the next tick comes after 60000 ms and not at 59999.
    ASSERT_EQ(r.window->SetTimer(4, 60000), 4u);
    EXPECT_FALSE(PeekMessage(&m, true));
    clock.Advance(59999);
    EXPECT_FALSE(PeekMessage(&m, true)); // the old period is gone
    clock.Advance(1);
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.wParam, 4u);
}

TEST(KyWindow, PaintRequestsComeOnceAndUpdateSendsAtOnce) {
    RecordingWindow r;
    r.window->Invalidate();
    r.window->Invalidate();
    auto msgs = DrainMessages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].message, WM_PAINT);

    r.window->Invalidate();
    r.window->Update();
    // Update sends the paint straight to the procedure and clears the request, so the queue stays
    // empty. The earlier WM_PAINT is not in the log because it was drained but never dispatched.
    EXPECT_THAT(r.Numbers(), ::testing::ElementsAre(WM_PAINT));
    EXPECT_TRUE(DrainMessages().empty());
    r.window->Update(); // nothing to paint
    EXPECT_EQ(r.seen.size(), 1u);
}

TEST(KyRegisteredMessages, SameNameSameIdFromC000) {
    const uint32_t a = RegisterWindowMessage("KY_TEST_ALPHA");
    const uint32_t b = RegisterWindowMessage("KY_TEST_BETA");
    EXPECT_GE(a, WM_REGISTERED_FIRST);
    EXPECT_LE(a, WM_REGISTERED_LAST);
    EXPECT_GE(b, WM_REGISTERED_FIRST);
    EXPECT_NE(a, b);
    EXPECT_EQ(RegisterWindowMessage("KY_TEST_ALPHA"), a);
    EXPECT_EQ(RegisterWindowMessage("ky_test_alpha"), a); // letter case does not matter
    // A separate string with the same text finds the same id, so names are matched by content and
    // not by address.
    EXPECT_EQ(RegisterWindowMessage(std::string("KY_TEST_BETA")), b);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

TEST(KyDisplayText, InvalidUtf8IsReadAsLatin1) {
    // Valid UTF-8 passes unchanged. In the invalid samples each byte above 0x7F is read as one
    // Latin-1 character and encoded anew: 0xFC becomes C3 BC, and the cut-off C3 becomes C3 83.
    // Overlong forms and surrogates count as invalid too. The literals are split before the "e"
    // because it would otherwise be read as part of the hex escape.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {"Gr\xFC\xDF"
         "e",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {"cut \xC3", "cut \xC3\x83"},
        {"overlong \xC0\xAF", "overlong \xC3\x80\xC2\xAF"},
        {"surrogate \xED\xA0\x80", "surrogate \xC3\xAD\xC2\xA0\xC2\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayText(c.in), c.out) << c.in;
}
