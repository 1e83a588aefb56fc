/*
 * Injects keys, mouse input and window events and checks the messages the main window makes of
 * them, so the path from a display event to a translated message is run as a whole. The tests on
 * input inject first, drain the messages next and look at key or window state last. Draining also
 * empties the queue, which is what lets the following step count its own messages exactly. The
 * first test does without the fixture because it needs a time with no main window, and the last
 * one reads presented pixels back.
 */
#include "PlatformWindowFixture.h"

#include "PlatformWindow/KyInputInjection.h"
#include "PlatformWindow/KyInputState.h"
#include "PlatformWindow/KyMainWindow.h"
#include "PlatformWindow/KyVirtualKeys.h"
#include "PlatformWindow/KyWindow.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ky;
using kytest::DrainMessages;
using kytest::MainWindowTest;
using kytest::Only;

namespace {

// The virtual key a key message reports for an injected code: the sided modifier codes come back as
// the plain ones, as from a real keyboard.
int ReportedKey(int vk) {
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return vk;
    }
}

// F10 and Alt come as WM_SYSKEYDOWN, so a sweep over the codes has to accept either message.
bool IsKeyDown(uint32_t message) {
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
}

} // namespace

TEST(KyInputInjection, NothingWithoutAMainWindow) {
    // With a main window still alive the injections below could succeed, so this is checked before
    // them.
    ASSERT_EQ(MainWindow::Current(), nullptr);
    EXPECT_FALSE(InjectKey('A', true));
    EXPECT_FALSE(InjectMouseMotion(1, 2));
    EXPECT_FALSE(InjectMouseButton(InjectedButton::Left, true, 1, 2));
    EXPECT_FALSE(InjectWheel(1));
    EXPECT_FALSE(InjectWindowEvent(InjectedWindowEvent::Close));
    uint32_t rgb = 0;
    EXPECT_FALSE(ReadPresentedPixel(0, 0, &rgb));

    // Nothing was left waiting for the next window either.
    auto window = MainWindow::Create("Injection test");
    ASSERT_TRUE(window);
    // A new window takes in whatever is queued, so an event left by the refused calls would show
    // up now. The filter keeps the kinds those calls would have made and passes over what a new
    // window brings by itself.
    EXPECT_TRUE(
        Only(DrainMessages(), {WM_KEYDOWN, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEWHEEL, WM_CLOSE}).empty());
}

TEST_F(MainWindowTest, InjectedKeysComeFromTheKeyThatGivesTheCode) {
    // Where two keys share a code, the extended column shows which one is meant to be pressed:
    // VK_RETURN without the bit is the main Enter key, VK_HOME with it the key of the navigation
    // block.
    const struct {
        const char* name;
        int vk;
        bool extended;
        bool sys;
    } cases[] = {
        {"letter", 'A', false, false},
        {"digit", '0', false, false},
        {"F1", VK_F1, false, false},
        {"F10 is a system key", VK_F10, false, true},
        {"F13", VK_F1 + 12, false, false},
        {"enter of the main block", VK_RETURN, false, false},
        {"escape", VK_ESCAPE, false, false},
        {"arrow", VK_LEFT, true, false},
        {"home of the navigation block", VK_HOME, true, false},
        {"delete of the navigation block", VK_DELETE, true, false},
        {"number pad digit", VK_NUMPAD0 + 7, false, false},
        {"number pad point", VK_DECIMAL, false, false},
        {"number pad divide", VK_DIVIDE, true, false},
        {"shift is the left one", VK_SHIFT, false, false},
        {"right control", VK_RCONTROL, true, false},
        {"alt is the left one", VK_MENU, false, true},
        {"right alt", VK_RMENU, true, true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(InjectKey(c.vk, true)) << c.name;
        ASSERT_TRUE(InjectKey(c.vk, false)) << c.name;
        const auto msgs = DrainMessages();
        // Exactly one down and one up: an injected key brings no extra modifier or character
        // message with it.
        ASSERT_EQ(msgs.size(), 2u) << c.name;
        EXPECT_EQ(msgs[0].message, c.sys ? WM_SYSKEYDOWN : WM_KEYDOWN) << c.name;
        EXPECT_EQ(msgs[0].window, window.get()) << c.name;
        // VK_RCONTROL is expected back as VK_CONTROL, with its side left to the extended bit
        // checked next.
        EXPECT_EQ(msgs[0].wParam, static_cast<WParam>(ReportedKey(c.vk))) << c.name;
        EXPECT_EQ((msgs[0].lParam & KF_EXTENDED) != 0, c.extended) << c.name;
        EXPECT_EQ(msgs[1].message, c.sys ? WM_SYSKEYUP : WM_KEYUP) << c.name;
    }
}

TEST_F(MainWindowTest, InjectedSidedModifiersSetTheirSidesKeyState) {
    ASSERT_TRUE(InjectKey(VK_RSHIFT, true));
    DrainMessages();
    // A key that is down reads as negative because the top bit of its state is set.
    EXPECT_LT(GetAsyncKeyState(VK_RSHIFT), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_LSHIFT), 0);
    // The plain code counts as down too, though just the right-hand key is pressed.
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
    ASSERT_TRUE(InjectKey(VK_RSHIFT, false));
    // A plain VK_SHIFT is injected as the left key, so after this the two sides have changed
    // places and the right one must read 0 again.
    ASSERT_TRUE(InjectKey(VK_SHIFT, true));
    DrainMessages();
    EXPECT_LT(GetAsyncKeyState(VK_LSHIFT), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_RSHIFT), 0);
    ASSERT_TRUE(InjectKey(VK_SHIFT, false));
    DrainMessages();
}

TEST_F(MainWindowTest, EveryInjectableCodeComesBackAsItself) {
    int injected = 0;
    // Covers codes that no key gives as well. For those InjectKey must return false and leave
    // nothing in the queue.
    for (int vk = 0; vk < 256; ++vk) {
        const bool made = InjectKey(vk, true);
        if (made) {
            // Released before the next code is tried; an Alt left down could turn the keys after
            // it into system keys.
            ASSERT_TRUE(InjectKey(vk, false)) << vk;
            ++injected;
        }
        // Drained for refused codes too, so a stray message is reported against the code that
        // caused it.
        const auto msgs = DrainMessages();
        if (!made) {
            EXPECT_TRUE(msgs.empty()) << vk;
            continue;
        }
        ASSERT_EQ(msgs.size(), 2u) << vk;
        EXPECT_TRUE(IsKeyDown(msgs[0].message)) << vk;
        EXPECT_EQ(msgs[0].wParam, static_cast<WParam>(ReportedKey(vk))) << vk;
    }
    // Letters, digits, F1..F24, the number pad's digits: 26 + 10 + 24 + 10 at least.
    EXPECT_GE(injected, 70);
    EXPECT_FALSE(InjectKey(VK_LBUTTON, true)); // a mouse button, not a key
    // Numbers outside the 256 codes must be refused, not cut down to their low byte, which would
    // be 0xFF here and 0 in the next line.
    EXPECT_FALSE(InjectKey(-1, true));
    EXPECT_FALSE(InjectKey(0x1000, true));
}

TEST_F(MainWindowTest, InjectedAutoRepeatsAddUp) {
    ASSERT_TRUE(InjectKey(VK_RIGHT, true));
    ASSERT_TRUE(InjectKey(VK_RIGHT, true, true));
    ASSERT_TRUE(InjectKey(VK_RIGHT, true, true));
    const auto msgs = DrainMessages();
    // Three downs make two messages: the first press stands alone with a count of 1, and the two
    // repeats are merged into one message with a count of 2 and the repeat flag set.
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(GetRepeatCount(msgs[0].lParam), 1u);
    EXPECT_EQ(msgs[0].lParam & KF_REPEAT, 0);
    EXPECT_EQ(GetRepeatCount(msgs[1].lParam), 2u);
    EXPECT_NE(msgs[1].lParam & KF_REPEAT, 0);
    ASSERT_TRUE(InjectKey(VK_RIGHT, false));
    DrainMessages();
}

TEST_F(MainWindowTest, InjectedMouseMovesButtonsAndWheel) {
    ASSERT_TRUE(InjectMouseMotion(10, 20));
    auto msgs = DrainMessages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(msgs[0].lParam, MakeLParam(10, 20));

    // The steps build on each other, as flags lists the buttons held after the event. Releasing
    // Left while Right is still down therefore gives MK_RBUTTON alone.
    const struct {
        InjectedButton button;
        bool down;
        uint32_t message;
        WParam flags;
    } steps[] = {
        {InjectedButton::Left, true, WM_LBUTTONDOWN, MK_LBUTTON},
        {InjectedButton::Right, true, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON},
        {InjectedButton::Left, false, WM_LBUTTONUP, MK_RBUTTON},
        {InjectedButton::Right, false, WM_RBUTTONUP, 0},
        {InjectedButton::Middle, true, WM_MBUTTONDOWN, MK_MBUTTON},
        {InjectedButton::Middle, false, WM_MBUTTONUP, 0},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        ASSERT_TRUE(InjectMouseButton(steps[i].button, steps[i].down, 10, 20));
        msgs = DrainMessages();
        // The cursor is already at (10, 20), so no WM_MOUSEMOVE comes ahead of the button message.
        ASSERT_EQ(msgs.size(), 1u) << "step " << i;
        EXPECT_EQ(msgs[0].message, steps[i].message) << "step " << i;
        EXPECT_EQ(msgs[0].wParam, steps[i].flags) << "step " << i;
        EXPECT_EQ(msgs[0].lParam, MakeLParam(10, 20)) << "step " << i;
    }

    // A press elsewhere moves the cursor first; the second of two quick presses is a double click.
    window->SetDoubleClicks(true);
    ASSERT_TRUE(InjectMouseButton(InjectedButton::Left, true, 30, 40));
    ASSERT_TRUE(InjectMouseButton(InjectedButton::Left, false, 30, 40));
    // The last argument is the click count; with 2 this press is the second of a pair.
    ASSERT_TRUE(InjectMouseButton(InjectedButton::Left, true, 30, 40, 2));
    ASSERT_TRUE(InjectMouseButton(InjectedButton::Left, false, 30, 40, 2));
    msgs = DrainMessages();
    // Four events make five messages: one move to the new place, then down, up, double click and
    // up. The later events are at the same point and add no move.
    ASSERT_EQ(msgs.size(), 5u);
    EXPECT_EQ(msgs[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(msgs[0].lParam, MakeLParam(30, 40));
    EXPECT_EQ(msgs[1].message, WM_LBUTTONDOWN);
    EXPECT_EQ(msgs[3].message, WM_LBUTTONDBLCLK);

    // Wheel messages carry the cursor in screen coordinates, while moves and buttons carry client
    // ones. The cursor is still at (30, 40) from the last press.
    const Point screen = window->ClientToScreen({30, 40});
    const struct {
        int notches;
        bool flipped;
        int delta;
    } turns[] = {{1, false, 120}, {-2, false, -240}, {1, true, -120}};
    // One notch is 120, so -2 notches give -240, and flipping reverses the sign, so 1 gives -120.
    for (const auto& t : turns) {
        ASSERT_TRUE(InjectWheel(t.notches, t.flipped));
        msgs = DrainMessages();
        ASSERT_EQ(msgs.size(), 1u) << t.notches;
        EXPECT_EQ(msgs[0].message, WM_MOUSEWHEEL);
        EXPECT_EQ(GetWheelDelta(msgs[0].wParam), t.delta);
        EXPECT_EQ(msgs[0].lParam, MakeLParam(screen.x, screen.y));
    }
    // A turn of no notches is accepted but makes no message.
    ASSERT_TRUE(InjectWheel(0));
    EXPECT_TRUE(DrainMessages().empty());
}

TEST_F(MainWindowTest, InjectedWindowEvents) {
    ASSERT_TRUE(InjectWindowEvent(InjectedWindowEvent::FocusGained));
    auto msgs = DrainMessages();
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[0].message, WM_ACTIVATEAPP);
    EXPECT_TRUE(window->IsForeground());

    ASSERT_TRUE(InjectWindowEvent(InjectedWindowEvent::Minimized));
    msgs = DrainMessages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].message, WM_SIZE);
    EXPECT_EQ(msgs[0].wParam, SIZE_MINIMIZED);
    EXPECT_TRUE(window->IsIconic());

    ASSERT_TRUE(InjectWindowEvent(InjectedWindowEvent::Restored));
    // Restoring may bring other messages along, so WM_SIZE alone is counted.
    msgs = Only(DrainMessages(), {WM_SIZE});
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].wParam, SIZE_RESTORED);
    EXPECT_FALSE(window->IsIconic());

    ASSERT_TRUE(InjectWindowEvent(InjectedWindowEvent::FocusLost));
    msgs = DrainMessages();
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[2].message, WM_KILLFOCUS);
    EXPECT_FALSE(window->IsForeground());

    ASSERT_TRUE(InjectWindowEvent(InjectedWindowEvent::Exposed));
    msgs = DrainMessages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].message, WM_PAINT);

    ASSERT_TRUE(InjectWindowEvent(InjectedWindowEvent::Close));
    msgs = DrainMessages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].message, WM_CLOSE);
}

TEST_F(MainWindowTest, NothingForADestroyedMainWindow) {
    // The window object outlives its native window here, a different case from having no main
    // window at all.
    ASSERT_TRUE(window->Destroy());
    EXPECT_FALSE(InjectMouseMotion(1, 1));
    EXPECT_FALSE(InjectKey('A', true));
    // Takes out what the destruction may have queued, so that it isn't left behind for another
    // test.
    DrainMessages();
}

TEST_F(MainWindowTest, PresentedPixelsReadBack) {
    uint32_t rgb = 0;
    EXPECT_FALSE(ReadPresentedPixel(0, 0, &rgb)); // nothing presented yet
    // Gives the window the size of the picture, so (3, 3) is the last pixel and (4, 0) lies just
    // outside.
    ASSERT_TRUE(window->PlaceWindowed({4, 4}));
    // RGB565 holds red in the top five bits and blue in the lowest five, so these are both at full
    // strength.
    const uint16_t red = 0xF800, blue = 0x001F;
    std::vector<uint16_t> pixels(4 * 4, blue);
    pixels[0] = red;
    ASSERT_TRUE(window->PresentRgb565(pixels.data(), 4, 4, 8));
    ASSERT_TRUE(ReadPresentedPixel(0, 0, &rgb));
    // The mask keeps the top bit of each channel. Full red leaves 0x800000 whether it is widened
    // to 0xF8 or to 0xFF.
    EXPECT_EQ(rgb & 0x808080, 0x800000u); // channels to within the widening of 5 and 6 bits
    ASSERT_TRUE(ReadPresentedPixel(3, 3, &rgb));
    EXPECT_EQ(rgb & 0x808080, 0x000080u);
    EXPECT_FALSE(ReadPresentedPixel(4, 0, &rgb));
    EXPECT_FALSE(ReadPresentedPixel(0, -1, &rgb));
    EXPECT_FALSE(ReadPresentedPixel(0, 0, nullptr));
}
