/*
 * Drives a kernel, its manager and its controller with scripted input and checks what reaches the
 * registered handlers, how the window is placed, closed and confined, and how timers and message
 * boxes answer. The scripted tests place the window first, register their handlers and then hand
 * RunScript a list of steps. Input queued in one step is handled by the loop, so its effect is
 * looked for in a later step or after the loop has returned. Recorder keeps the calls in arrival
 * order so that whole sequences can be compared. The last two tests do without the fixture and
 * build their own objects.
 */
#include "TestSupport/KyKernelTestSupport/KyKernelFixture.h"

#include "PlatformBase/KyClock.h"
#include "PlatformWindow/KyInputState.h"
#include "PlatformWindow/KyMessageBox.h"
#include "PlatformWindow/KyTimerClock.h"
#include "PlatformWindow/KyVirtualKeys.h"
#include "PlatformWindow/KyWindow.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using namespace kytest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// One call of a key handler. The members stand in the order of the handler's arguments, so both
// the recording lambda and the expected lists can fill them by position, and the defaulted
// comparison lets ElementsAre match whole calls.
struct KeyCall {
    unsigned message, key, repeat;
    friend bool operator==(const KeyCall&, const KeyCall&) = default;
};
// gtest finds this by argument lookup and uses it when a match fails. Message and key print in
// hex; std::dec comes before the repeat count so that the count reads as decimal and the stream is
// not left in hex.
std::ostream& operator<<(std::ostream& os, const KeyCall& k) {
    return os << "{0x" << std::hex << k.message << ", 0x" << k.key << std::dec << ", " << k.repeat << "}";
}

// Button calls and moves share this one type and one list, so a test can check how they are
// interleaved.
struct MouseCall {
    unsigned message; // 0 for a move
    unsigned state;
    CKyPoint point;
    friend bool operator==(const MouseCall&, const MouseCall&) = default;
};
// The return to decimal comes before the point: a right press prints its message and state in hex
// but its place as (300, 400).
std::ostream& operator<<(std::ostream& os, const MouseCall& m) {
    return os << "{0x" << std::hex << m.message << ", 0x" << m.state << std::dec << ", (" << m.point.x << ", "
              << m.point.y << ")}";
}

// Records what reaches the key, mouse, paint and activate handlers.
struct Recorder {
    // The lambdas capture this, so a Recorder must stay where it was built: a copy or a moved
    // object would leave them writing to the first one.
    explicit Recorder(CUIManager& m, IKyUIController& controller) {
        handlers.push_back(
            m.AddKeyHandler(MakeFunctorFn<KyKeyFunctor>([this](unsigned msg, unsigned key, unsigned repeat) {
                keys.push_back({msg, key, repeat});
            })));
        handlers.push_back(m.AddMouseButtonHandler(MakeFunctorFn<KyMouseButtonFunctor>(
            [this](unsigned short msg, unsigned short state, const CKyPoint& p) {
                mouse.push_back({msg, state, p});
            })));
        handlers.push_back(m.AddMouseMoveHandler(
            MakeFunctorFn<KyMouseMoveFunctor>([this](unsigned short state, const CKyPoint& p) {
                mouse.push_back({0, state, p});
            })));
        handlers.push_back(m.AddActivateHandler(
            MakeFunctorFn<KyActivateFunctor>([this](bool active) { activations.push_back(active); })));
        // The manager offers no paint registration; the controller does.
        paintId = controller.AddPaint(MakeFunctorFn<KyPaintFunctor>([this](KyPaintDC dc) {
            // Counts calls of the paint handler only, so a repaint that bypasses the handlers
            // leaves it unchanged.
            ++paints;
            lastDC = dc;
        }));
        controllerOf = &controller;
    }
    // The paint registration is held as a bare id and not as a CUIHandler, so nothing else would
    // take it back. It must go before the counters it writes to, and the controller has to outlive
    // the Recorder.
    ~Recorder() { controllerOf->RemovePaint(paintId); }

    std::vector<KeyCall> keys;
    std::vector<MouseCall> mouse;
    std::vector<bool> activations;
    int paints = 0;
    KyPaintDC lastDC = nullptr;
    // Declared after the vectors and therefore destroyed before them: the handlers are
    // unregistered while the lists they write to still exist.
    std::vector<CUIHandler> handlers;
    uint32_t paintId = 0;
    IKyUIController* controllerOf = nullptr;
};

} // namespace

// The window exists here but was never placed. The idle handler would be called by any pass of a
// running loop, so a count of 0 shows that Run left without making one.
TEST_F(KernelTest, RunBeforePlaceWindowReturnsAtOnce) {
    int idles = 0;
    CUIHandler idle = manager->AddIdleHandler(MakeFunctorFn<KyIdleFunctor>([&] {
        ++idles;
        return true;
    }));
    EXPECT_EQ(RunLoop(), 0);
    EXPECT_EQ(idles, 0);
    EXPECT_FALSE(kernel->GetWindow()->IsVisible());
}

// Only presses are recorded: the releases of 'A', the right arrow and F10 leave no entry. The
// eight expected calls are three from the keys of the first step, four from wheel messages and one
// from F10.
TEST_F(KernelTest, KeysAndTheWheelReachTheKeyHandlers) {
    Place();
    Recorder r(*manager, *controller);
    // A name registered twice gives the same number both times, so this is the number by which the
    // kernel knows the wheel message.
    const uint32_t wheelRoll = manager->RegisterMessage("MSWHEEL_ROLLMSG");
    const int code = RunScript({
        [&] {
            PushKey('A', true);
            PushKey('A', false);
            // A press, then three auto-repeats that wait together: one message with repeat count 3.
            PushKey(ky::VK_RIGHT, true);
            PushKey(ky::VK_RIGHT, true, true);
            PushKey(ky::VK_RIGHT, true, true);
            PushKey(ky::VK_RIGHT, true, true);
            PushKey(ky::VK_RIGHT, false);
        },
        [&] {
            // Each wheel message gives a single call with repeat 1, whatever its distance. The +1
            // arrives as VK_UP, and the -2 as one VK_DOWN, not two.
            PushWheel(1);  // away from the user
            PushWheel(-2); // towards the user
        },
        [&] {
            // The older drivers' registered wheel message carries the signed distance whole.
            manager->PostMessage(wheelRoll, static_cast<ky::WParam>(-120), 0);
            // The sign alone decides here too: 240 gives one VK_UP call. The -120 before it was
            // cast to an unsigned parameter and has to be read back as signed to come out as
            // VK_DOWN.
            manager->PostMessage(wheelRoll, 240, 0);
            // F10 arrives as an ordinary key; Alt alone reaches no key handler and opens no menu.
            PushKey(ky::VK_F10, true);
            PushKey(ky::VK_F10, false);
            PushKey(ky::VK_MENU, true);
            PushKey(ky::VK_MENU, false);
            // Left to default handling, these two commands would open the window menu and start
            // the screen saver. Neither may add a key call or keep the script from reaching its
            // end.
            manager->PostMessage(ky::WM_SYSCOMMAND, ky::SC_KEYMENU, 0);
            manager->PostMessage(ky::WM_SYSCOMMAND, ky::SC_SCREENSAVE, 0);
        },
    });
    EXPECT_EQ(code, 0);
    // The order is that of the pushes across all three steps. The F10 press comes last and carries
    // repeat 0, where the other presses carry at least 1.
    EXPECT_THAT(
        r.keys,
        ElementsAre(KeyCall{ky::WM_KEYDOWN, 'A', 1}, KeyCall{ky::WM_KEYDOWN, ky::VK_RIGHT, 1},
                    KeyCall{ky::WM_KEYDOWN, ky::VK_RIGHT, 3}, KeyCall{ky::WM_MOUSEWHEEL, ky::VK_UP, 1},
                    KeyCall{ky::WM_MOUSEWHEEL, ky::VK_DOWN, 1}, KeyCall{ky::WM_MOUSEWHEEL, ky::VK_DOWN, 1},
                    KeyCall{ky::WM_MOUSEWHEEL, ky::VK_UP, 1}, KeyCall{ky::WM_KEYDOWN, 0x79, 0}));
}

// A press reports a state that already includes its own button, a release one that no longer does,
// and a move the buttons held at that time. The test follows the left button at one place and the
// right button through a short drag.
TEST_F(KernelTest, MouseMovesAndButtonsReachTheirHandlersInClientCoordinates) {
    Place();
    Recorder r(*manager, *controller);
    // Filled by handlers registered for a message number. Kept apart from the Recorder's list, it
    // shows that these messages arrive here while the mouse handlers get nothing.
    std::vector<uint32_t> any;
    CUIHandler dbl = manager->AddMessageHandler(
        MakeFunctorFn<KyMessageFunctor>([&](ky::WParam, ky::LParam) { any.push_back(ky::WM_LBUTTONDBLCLK); }),
        ky::WM_LBUTTONDBLCLK);
    CUIHandler middle = manager->AddMessageHandler(
        MakeFunctorFn<KyMessageFunctor>([&](ky::WParam, ky::LParam) { any.push_back(ky::WM_MBUTTONDOWN); }),
        ky::WM_MBUTTONDOWN);
    // Starting at (-1, -1) keeps a step that never ran from passing as a correct position.
    CKyPoint seen(-1, -1), seenScreen(-1, -1);
    ky::Point origin;
    const int code = RunScript({
        [&] {
            PushMotion(10, 20);
            PushButton(Button::Left, true, 10, 20);
            PushButton(Button::Left, false, 10, 20);
            // The cursor is still at (10, 20), so this one push gives two calls: a move to (300,
            // 400) with state 0, then the press. The left press above gave no extra move because
            // the cursor was already in place.
            PushButton(Button::Right, true, 300, 400); // moves the cursor there first
            PushMotion(310, 410);                      // with the right button held
            PushButton(Button::Right, false, 310, 410);
        },
        [&] {
            // Read in a step of its own, once the loop has taken in the motion queued by the step
            // before.
            seen = manager->GetCursorPos();
            seenScreen = manager->GetCursorScreenPos();
            origin = kernel->GetWindow()->ClientToScreen({0, 0});
            // Double clicks and the middle button reach only the any-message dispatch.
            manager->PostMessage(ky::WM_LBUTTONDBLCLK, ky::MK_LBUTTON, ky::MakeLParam(5, 6));
        },
        [&] {
            // Only the press has a handler registered, so the pair adds one entry to the any list.
            // The cursor is already at (310, 410), so no move is recorded either.
            PushButton(Button::Middle, true, 310, 410);
            PushButton(Button::Middle, false, 310, 410);
        },
    });
    EXPECT_EQ(code, 0);
    EXPECT_THAT(r.mouse, ElementsAre(MouseCall{0, 0, {10, 20}},
                                     MouseCall{ky::WM_LBUTTONDOWN, ky::MK_LBUTTON, {10, 20}},
                                     MouseCall{ky::WM_LBUTTONUP, 0, {10, 20}}, MouseCall{0, 0, {300, 400}},
                                     MouseCall{ky::WM_RBUTTONDOWN, ky::MK_RBUTTON, {300, 400}},
                                     MouseCall{0, ky::MK_RBUTTON, {310, 410}},
                                     MouseCall{ky::WM_RBUTTONUP, 0, {310, 410}}));
    EXPECT_THAT(any, ElementsAre(ky::WM_LBUTTONDBLCLK, ky::WM_MBUTTONDOWN));
    EXPECT_EQ(seen, CKyPoint(310, 410));
    // The origin is where client point (0, 0) lies on the screen, so a screen position is the
    // client position plus the origin.
    EXPECT_EQ(seenScreen, CKyPoint(310 + origin.x, 410 + origin.y));
}

// Takes the window through active, focus lost, focus regained, minimised and restored. Input
// pushed while it is active must arrive and the rest must vanish: of the keys B, C, D and E only C
// and E are recorded. Posted messages and timers get through in the inactive states as well.
TEST_F(KernelTest, NothingButTimersMessagesAndActivationWhileInactiveOrMinimised) {
    ky::ManualTimerClock clock; // the timer ticks when the test moves the clock
    Place();
    Recorder r(*manager, *controller);
    const uint32_t ping = manager->RegisterMessage("KYTEST_PING");
    int pings = 0;
    CUIHandler onPing = manager->AddMessageHandler(
        MakeFunctorFn<KyMessageFunctor>([&](ky::WParam, ky::LParam) { ++pings; }), ping);
    int ticks = 0;
    CUIHandler timer = manager->AddTimer(MakeFunctorFn<KyTimerFunctor>([&] {
                                             ++ticks;
                                             return true;
                                         }),
                                         20);
    ASSERT_FALSE(timer.IsEmpty());
    int idles = 0;
    CUIHandler idle = manager->AddIdleHandler(MakeFunctorFn<KyIdleFunctor>([&] {
        ++idles;
        return true; // busy while active
    }));
    ky::MainWindow* window = kernel->GetWindow();
    int paintsBefore = 0;
    int idlesBefore = 0, ticksBefore = 0;
    // The pixel checks only tell this colour from black, which reads as 0.
    const uint32_t white = 0xFFFF;
    const int code = RunScript({
        [&] {
            EXPECT_TRUE(manager->IsActive());
            // Coloured first, so that a black pixel in the next step proves a repaint and not a
            // window that was black all along.
            PresentColour(window, white);
            EXPECT_NE(PixelAt(window, 5, 5), 0u);
            // A baseline, so that the later checks do not depend on how often the window was
            // painted up to here.
            paintsBefore = r.paints;
            PushWindowEvent(WindowEvent::FocusLost);
        },
        [&] {
            EXPECT_FALSE(manager->IsActive());
            // Deactivation repainted the window black without the paint handlers.
            EXPECT_EQ(PixelAt(window, 5, 5), 0u);
            kernel->Redraw();
            EXPECT_EQ(r.paints, paintsBefore);
            // Everything from here to the release of the left button must be dropped. The ping
            // posted after it must still be delivered.
            PushKey('B', true);
            PushKey('B', false);
            PushWheel(1);
            PushMotion(50, 60);
            PushButton(Button::Left, true, 50, 60);
            PushButton(Button::Left, false, 50, 60);
            manager->PostMessage(ping, 0, 0);
            idlesBefore = idles;
            ticksBefore = ticks;
            // An advance of 150 spans seven whole periods of the 20 timer, but the next step asks
            // only for at least one more tick, so it does not matter if several are merged.
            clock.Advance(150);
        },
        [&] {
            // The loop blocked between messages: a few idle calls, one per message, not thousands.
            EXPECT_LT(idles - idlesBefore, 40);
            EXPECT_GT(ticks, ticksBefore); // timers still arrive
            PushWindowEvent(WindowEvent::FocusGained);
        },
        [&] {
            EXPECT_TRUE(manager->IsActive());
            // Queued ahead of the minimise, so the key is handled while the window is still active
            // and does get recorded.
            PushKey('C', true);
            PushWindowEvent(WindowEvent::Minimized);
        },
        [&] {
            EXPECT_FALSE(manager->IsActive());
            // This writes to the window without the paint handlers, so the pixel holds the colour
            // until Redraw, called while inactive, turns it black.
            PresentColour(window, white);
            EXPECT_NE(PixelAt(window, 5, 5), 0u);
            kernel->Redraw();
            EXPECT_EQ(PixelAt(window, 5, 5), 0u);
            // Still the baseline: neither the focus regained in between nor this Redraw ran the
            // paint handler.
            EXPECT_EQ(r.paints, paintsBefore);
            PushKey('D', true);
            PushMotion(70, 80);
            manager->PostMessage(ping, 0, 0);
            PushWindowEvent(WindowEvent::Restored);
        },
        [&] {
            EXPECT_TRUE(manager->IsActive());
            kernel->Redraw();
            // Exactly one more: being restored does not call the handler, the explicit Redraw of
            // an active window does.
            EXPECT_EQ(r.paints, paintsBefore + 1);
            // The paint handler receives the window itself as its drawing context.
            EXPECT_EQ(r.lastDC, window);
            PushKey('E', true);
        },
    });
    EXPECT_EQ(code, 0);
    EXPECT_THAT(r.keys, ElementsAre(KeyCall{ky::WM_KEYDOWN, 'C', 1}, KeyCall{ky::WM_KEYDOWN, 'E', 1}));
    EXPECT_TRUE(r.mouse.empty());
    EXPECT_THAT(r.activations, ElementsAre(true, false, true));
    // One ping from each inactive state, focus lost and minimised.
    EXPECT_EQ(pings, 2);
}

// A close is a question to the close handler, whether it comes from the window or from Quit. The
// third tick asks and closes becomes 1, which is refused; the sixth asks through Quit, closes
// becomes 2 and the window goes. The tick count stays at 6 because no timer fires after that.
TEST_F(KernelTest, CloseRefusedThenAcceptedStopsEveryTimer) {
    Place();
    int closes = 0;
    CUIHandler onClose =
        manager->AddCloseHandler(MakeFunctorFn<KyCloseFunctor>([&] { return ++closes >= 2; }));
    int ticks = 0;
    CUIHandler timer;
    // Gives the closing window a second timer to stop, one whose period is far longer than that of
    // the ticking timer.
    CUIHandler second = manager->AddTimer(MakeFunctorFn<KyTimerFunctor>([] { return true; }), 1000);
    timer = manager->AddTimer(MakeFunctorFn<KyTimerFunctor>([&] {
                                  ++ticks;
                                  if (ticks == 3) PushWindowEvent(WindowEvent::Close); // refused
                                  if (ticks == 6) manager->Quit();                     // accepted
                                  return true;
                              }),
                              15);
    ASSERT_FALSE(timer.IsEmpty());
    ASSERT_FALSE(second.IsEmpty());
    ky::MainWindow* window = kernel->GetWindow();
    // The names follow the order of creation, not the variables: second was added first and has
    // the lower id.
    const uint32_t firstId = second.GetId(), secondId = timer.GetId();
    EXPECT_EQ(secondId, firstId + 1);
    bool stoppedBeforeDestroy = false;
    // KillTimer on the window answers false for an id that is not running, so two false answers
    // mean that the kernel stopped both timers before this message went out. The window is asked
    // only if it is still alive.
    CUIHandler onDestroy =
        manager->AddMessageHandler(MakeFunctorFn<KyMessageFunctor>([&](ky::WParam, ky::LParam) {
                                       // The window still exists; its timers are gone.
                                       stoppedBeforeDestroy = window->IsAlive() &&
                                                              !window->KillTimer(firstId) &&
                                                              !window->KillTimer(secondId);
                                   }),
                                   ky::WM_DESTROY);
    EXPECT_EQ(RunLoop(), 0);
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(ticks, 6);
    EXPECT_TRUE(stoppedBeforeDestroy);
    // With its window gone the kernel has let go of the controller too, and calls that need a
    // window answer false or 0.
    EXPECT_EQ(kernel->GetWindow(), nullptr);
    EXPECT_EQ(kernel->GetController(), nullptr);
    EXPECT_FALSE(manager->IsActive());
    EXPECT_FALSE(manager->PostMessage(ky::WM_USER, 0, 0));
    EXPECT_EQ(kernel->SetTimer(10), 0u);
    // Releasing the registrations after the window has gone is safe.
    timer.Release();
    second.Release();
}

// The close handler agrees at its first call, so the loop must end between the two steps; reaching
// the second one is the failure.
TEST_F(KernelTest, AltF4ClosesThroughTheCloseHandlers) {
    Place();
    int closes = 0;
    CUIHandler onClose = manager->AddCloseHandler(MakeFunctorFn<KyCloseFunctor>([&] {
        ++closes;
        return true;
    }));
    const int code = RunScript({
        [&] {
            // Alt is not released before F4 goes down, since the two held together are what asks
            // for the close.
            PushKey(ky::VK_MENU, true);
            PushKey(ky::VK_F4, true);
        },
        [&] { ADD_FAILURE() << "the window should be closed by now"; },
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(kernel->GetWindow(), nullptr);
}

// The loop time is taken once per pass. If the first ping reads 1000, the idle handler of that
// pass must also read 1000 although 30 ms have gone by, and the second ping must read at least
// 1030.
TEST_F(KernelTest, HandlersOfOneIterationShareTheLoopTime) {
    Place();
    const uint32_t ping = manager->RegisterMessage("KYTEST_PING");
    std::vector<uint32_t> inMessage, inIdle;
    bool pinged = false;
    CUIHandler onPing =
        manager->AddMessageHandler(MakeFunctorFn<KyMessageFunctor>([&](ky::WParam, ky::LParam) {
                                       inMessage.push_back(manager->GetLoopTime());
                                       // Moves the real clock on between the two handlers; without
                                       // it a live clock could give both the same value and the
                                       // test would prove nothing.
                                       ky::SleepMs(30);
                                       pinged = true;
                                   }),
                                   ping);
    CUIHandler idle = manager->AddIdleHandler(MakeFunctorFn<KyIdleFunctor>([&] {
        // Idle also runs in passes without a ping. The flag lets only the first idle call after a
        // ping record its time, so the two lists pair up one to one.
        if (pinged) {
            inIdle.push_back(manager->GetLoopTime());
            pinged = false;
        }
        return false;
    }));
    // One ping per step, so that each is handled in a pass of its own with its own loop time.
    const int code = RunScript({
        [&] { manager->PostMessage(ping, 0, 0); },
        [&] { manager->PostMessage(ping, 0, 0); },
    });
    EXPECT_EQ(code, 0);
    // Both elements are indexed below, so the test must stop here if a ping is missing.
    ASSERT_EQ(inMessage.size(), 2u);
    EXPECT_EQ(inIdle, inMessage);
    // Unsigned subtraction gives the right distance even if the millisecond counter wraps between
    // the two.
    EXPECT_GE(inMessage[1] - inMessage[0], 30u);
}

// The size picks the mode. Larger than the screen in either direction is refused, smaller in both
// gives a centred window, and equal in either direction, or no size at all, gives full screen.
TEST_F(KernelTest, PlaceWindowWindowedOrFullScreen) {
    ky::MainWindow* window = kernel->GetWindow();
    const ky::Point screen = window->ScreenSize();
    // The screen must be strictly larger than 800 by 600, because an equal side would already mean
    // full screen.
    ASSERT_GT(screen.x, 800);
    ASSERT_GT(screen.y, 600);

    // One pixel too many in one direction, with the other side fitting, is enough for a refusal.
    const CKyPoint tooWide(screen.x + 1, 600), tooHigh(800, screen.y + 1);
    EXPECT_FALSE(manager->PlaceWindow(&tooWide));
    EXPECT_FALSE(manager->PlaceWindow(&tooHigh));

    const CKyPoint size(800, 600);
    ASSERT_TRUE(manager->PlaceWindow(&size));
    EXPECT_FALSE(window->IsFullScreen());
    EXPECT_EQ(kernel->GetClientRect(), CKyRect(0, 0, 800, 600));
    const ky::Rect outer = window->GetWindowRect();
    // The requested size is that of the client area, but centring goes by the outer rectangle with
    // its frame. On a screen 1920 wide an outer width of 816 would put the left edge at (1920 -
    // 816) / 2 = 552.
    EXPECT_EQ(outer.left, (screen.x - (outer.right - outer.left)) / 2);
    EXPECT_EQ(outer.top, (screen.y - (outer.bottom - outer.top)) / 2);

    // A size as wide (or as high) as the screen means full screen.
    const CKyPoint fullWidth(screen.x, 600);
    ASSERT_TRUE(manager->PlaceWindow(&fullWidth));
    EXPECT_TRUE(window->IsFullScreen());
    // The height of 600 asked for is not used: full screen covers the whole screen.
    EXPECT_EQ(kernel->GetClientRect(), CKyRect(0, 0, screen.x, screen.y));
    // Back to a window, so that the full-screen answer for the next size cannot be left over from
    // the last one.
    ASSERT_TRUE(manager->PlaceWindow(&size));
    const CKyPoint fullHeight(640, screen.y);
    ASSERT_TRUE(manager->PlaceWindow(&fullHeight));
    EXPECT_TRUE(window->IsFullScreen());
    ASSERT_TRUE(manager->PlaceWindow(nullptr));
    EXPECT_TRUE(window->IsFullScreen());
}

// The kernel remembers the rectangle it was given and confines the cursor again on certain window
// messages. Send delivers each message directly, so its effect can be checked on the next line
// without running the loop.
TEST_F(KernelTest, ClipFollowsMovesActivationAndUnclip) {
    Place();
    ky::MainWindow* window = kernel->GetWindow();
    const ky::Point o = window->ClientToScreen({0, 0});
    // The clip is given in client coordinates but set in screen coordinates, so the client origin
    // is added to every edge. The area stays 100 wide and 200 high.
    const ky::Rect expected{o.x + 10, o.y + 20, o.x + 110, o.y + 220};
    // Asks the global input state afresh at each call; the result is empty while the cursor is
    // free.
    auto clip = [] { return ky::InputState::Global().Clip(); };

    // Activation messages do not confine while nothing is clipped.
    window->Send(ky::WM_ACTIVATE, ky::WA_ACTIVE, 0);
    EXPECT_FALSE(clip());

    EXPECT_TRUE(kernel->ClipCursor(CKyRect(10, 20, 110, 220)));
    ASSERT_TRUE(clip());
    EXPECT_EQ(*clip(), expected);

    // Moving or sizing the window frees the cursor meanwhile and confines it again afterwards.
    EXPECT_EQ(window->Send(ky::WM_ENTERSIZEMOVE, 0, 0), 0);
    EXPECT_FALSE(clip());
    window->Send(ky::WM_EXITSIZEMOVE, 0, 0);
    ASSERT_TRUE(clip());
    EXPECT_EQ(*clip(), expected);

    // Activation (or a restore or maximise) confines it again too; deactivation does not.
    ky::ClipCursor(nullptr);
    window->Send(ky::WM_ACTIVATE, ky::WA_INACTIVE, 0);
    EXPECT_FALSE(clip());
    window->Send(ky::WM_ACTIVATE, ky::MakeWParam(ky::WA_ACTIVE, 0), 0);
    EXPECT_TRUE(clip());
    // Frees the cursor without telling the kernel, which still remembers its rectangle and can put
    // it back on the next message.
    ky::ClipCursor(nullptr);
    window->Send(ky::WM_SIZE, ky::SIZE_MAXIMIZED, 0);
    EXPECT_TRUE(clip());

    // Unlike the direct release above, this also makes the kernel forget the rectangle, so neither
    // the activation nor the end of a move brings it back.
    EXPECT_TRUE(kernel->UnclipCursor());
    EXPECT_FALSE(clip());
    window->Send(ky::WM_ACTIVATE, ky::WA_ACTIVE, 0);
    window->Send(ky::WM_EXITSIZEMOVE, 0, 0);
    EXPECT_FALSE(clip());
}

// With the buttons swapped, pressing the physical left one must read as VK_RBUTTON and the right
// one as VK_LBUTTON.
TEST_F(KernelTest, IsKeyDownSpeaksOfTheLogicalButtons) {
    Place();
    TakeInEvents();
    // The pressed button is the physical one; left and right are the answers expected for the
    // logical buttons.
    struct Case {
        bool swapped;
        Button pressed;
        bool left, right;
    } cases[] = {
        {false, Button::Left, true, false},
        {false, Button::Right, false, true},
        {true, Button::Left, false, true},
        {true, Button::Right, true, false},
    };
    for (const auto& c : cases) {
        ky::SetSwapMouseButtons(c.swapped);
        PushButton(c.pressed, true, 5, 5);
        // A push only queues the event. The key state changes when the events are taken in, so
        // this comes before each reading.
        TakeInEvents();
        EXPECT_EQ(manager->IsKeyDown(ky::VK_LBUTTON), c.left) << c.swapped;
        EXPECT_EQ(manager->IsKeyDown(ky::VK_RBUTTON), c.right) << c.swapped;
        PushButton(c.pressed, false, 5, 5);
        TakeInEvents();
        // Both must be up again after the release, or a held button would spoil the next case.
        EXPECT_FALSE(manager->IsKeyDown(ky::VK_LBUTTON));
        EXPECT_FALSE(manager->IsKeyDown(ky::VK_RBUTTON));
    }
    PushKey('Q', true);
    TakeInEvents();
    EXPECT_TRUE(manager->IsKeyDown('Q'));
    PushKey('Q', false);
    TakeInEvents();
    EXPECT_FALSE(manager->IsKeyDown('Q'));
}

TEST_F(KernelTest, MessageBoxesShowTheTitleAndAnswerHeadless) {
    ::testing::internal::CaptureStderr();
    // With no display to ask on, the box writes its caption and text to stderr and answers with
    // its default button. The second button of a yes/no box is No, hence IDNO.
    EXPECT_EQ(manager->MessageBox("Plain text", ky::MB_YESNO | ky::MB_DEFBUTTON2), ky::IDNO);
    EXPECT_EQ(manager->MessageBoxRes(8, ky::MB_OK | ky::MB_ICONERROR), ky::IDOK);
    EXPECT_EQ(manager->MessageBoxRes(9, ky::MB_OK), ky::IDOK); // an unknown text shows empty
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr("Kernel test"));
    EXPECT_THAT(err, HasSubstr("Plain text"));
    EXPECT_THAT(err, HasSubstr("Texte numero huit"));

    // Texts come from the resource instance, which can be changed.
    CKyModule other("Other");
    other.SetString(8, "Other eight");
    kernel->SetResourceInstance(&other);
    // Only the source of the texts has changed; the kernel's own instance is still the fixture's
    // module.
    EXPECT_EQ(kernel->GetInstance(), &module);
    EXPECT_EQ(kernel->GetResourceInstance(), &other);
    ::testing::internal::CaptureStderr();
    kernel->MessageBoxRes(8, ky::MB_OK);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Other eight"));
    EXPECT_STREQ(kernel->GetTitle(), "Kernel test");
    EXPECT_EQ(kernel->GetIcon(), 103u);
    EXPECT_EQ(kernel->GetCursor(), KY_IDC_ARROW);
}

// Ids start at 1, which leaves 0 free to mean that no timer was started. A stopped id is not given
// out again: with 1 stopped, the next timer gets 3.
TEST_F(KernelTest, TimerIdsCountUpAndKillIgnoresUnknownIds) {
    const uint32_t a = kernel->SetTimer(1000);
    const uint32_t b = kernel->SetTimer(1000);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    ky::MainWindow* window = kernel->GetWindow();
    kernel->KillTimer(0);
    kernel->KillTimer(99);
    kernel->KillTimer(a);
    // KillTimer on the window serves as a probe: true for a timer that was running, false for one
    // already stopped. It also shows that the ids 0 and 99 did not disturb b.
    EXPECT_FALSE(window->KillTimer(a)); // stopped by the kernel
    EXPECT_TRUE(window->KillTimer(b));  // still running until now
    EXPECT_EQ(kernel->SetTimer(1000), 3u);
}

// The occupant lives to the end of the test, so neither of the two kernels below can get a window.
// Each call must then return at once with false, 0 or an empty value.
TEST(CKyUIKernelSimple, WithoutAWindowEverythingFailsQuietly) {
    // The one main window of the process is taken, so this kernel gets none.
    auto occupant = ky::MainWindow::Create("occupant");
    ASSERT_NE(occupant, nullptr);
    CKyUIKernelSimple kernel("No window", nullptr, 0, KY_IDC_ARROW);
    EXPECT_EQ(kernel.GetWindow(), nullptr);
    const CKyPoint size(640, 480);
    EXPECT_FALSE(kernel.PlaceWindow(&size));
    EXPECT_EQ(kernel.Run(), 0);
    EXPECT_EQ(kernel.SetTimer(10), 0u);
    EXPECT_FALSE(kernel.PostMessage(ky::WM_USER, 0, 0));
    EXPECT_EQ(kernel.GetClientRect(), CKyRect());
    EXPECT_FALSE(kernel.IsActive());
    // These three return nothing to check; it is enough that they come back without a window to
    // act on.
    kernel.Redraw();
    kernel.Flash(true);
    kernel.Quit();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(kernel.MessageBoxRes(1, ky::MB_OKCANCEL), ky::IDOK); // no resource instance: empty text
    // The headless form is caption, colon, space, text and newline, so an empty text leaves the
    // space before the line end.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "No window: \n");

    // Without a title the boxes have an empty caption, not the system's default one.
    CKyUIKernelSimple untitled(nullptr, nullptr, 0, KY_IDC_ARROW);
    EXPECT_STREQ(untitled.GetTitle(), "");
    ::testing::internal::CaptureStderr();
    untitled.MessageBox("Text", ky::MB_OK);
    // The missing title is kept as an empty string, so the line begins with the colon.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), ": Text\n");
}

// Setting an id twice keeps the later text. Loading returns the number of characters copied
// without the terminator, and 0 for an unknown id, a null buffer or a size of 0.
TEST(CKyModule, LoadsTextsLikeAStringTable) {
    CKyModule m("Game");
    m.SetString(5, "Impossible de lancer");
    m.SetString(5, "Replaced");
    // Room for five characters and the terminator, so "Replaced" is cut to "Repla" and 5 is
    // returned.
    char buffer[6];
    EXPECT_EQ(m.LoadString(5, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "Repla");
    // Filled beforehand to show that an unknown id writes an empty string and does not leave the
    // buffer as it was.
    char big[32] = "junk";
    EXPECT_EQ(m.LoadString(6, big, sizeof big), 0);
    EXPECT_STREQ(big, "");
    EXPECT_EQ(m.LoadString(5, nullptr, 10), 0);
    EXPECT_EQ(m.LoadString(5, big, 0), 0);
    EXPECT_TRUE(m.HasString(5));
    EXPECT_FALSE(m.HasString(6));
}
