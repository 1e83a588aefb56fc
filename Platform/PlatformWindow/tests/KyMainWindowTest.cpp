/*
 * Feeds synthetic SDL events to a main window and checks the Win32-style messages, key states,
 * cursor positions and pixels that come out. A typical test pushes events under the window's id,
 * drains the queue into a vector and compares message number, wParam and lParam. Draining hands
 * messages back without dispatching them, so tests that need the window procedure to run call
 * DispatchMessage themselves. Held keys and buttons carry over from one push to the next within a
 * test, so the order of the pushes matters. The message box test at the end uses no window and
 * reads its result from stderr.
 */
#include "PlatformWindowFixture.h"

#include "PlatformWindow/KyInputState.h"
#include "PlatformWindow/KyMainWindow.h"
#include "PlatformWindow/KyMessageBox.h"
#include "PlatformWindow/KyVirtualKeys.h"
#include "PlatformWindow/KyWindow.h"

#include <gmock/gmock.h>

#include <cstring>
#include <string>
#include <tuple>

using namespace ky;
using kytest::DrainMessages;
using kytest::MainWindowTest;
using kytest::Only;
using kytest::PushButton;
using kytest::PushKey;
using kytest::PushMotion;
using kytest::PushWheel;
using kytest::PushWindowEvent;

namespace {

// One key pressed and then released: vk is expected in the wParam of both messages, while extended
// is compared with KF_EXTENDED on the press only.
struct KeyCase {
    const char* name;
    SDL_Scancode sc;
    SDL_Keycode sym;
    Uint16 mod;
    int vk;
    bool extended;
};

// Letters follow the sym, so scancode Q with SDLK_a gives 'A'; a sym without a code, such as 0xF6,
// falls back to the scancode, here VK_OEM_1. Num lock is spelled out in each row because it
// decides the number pad: KP_7 gives VK_NUMPAD0 + 7 with it and VK_HOME without. The extended flag
// tells apart keys that share a code: both enter keys give VK_RETURN, but only the number-pad one
// is extended, and right control is extended where right shift is not.
const KeyCase kKeys[] = {
    {"letter", SDL_SCANCODE_A, SDLK_a, KMOD_NUM, 'A', false},
    {"letter follows the layout", SDL_SCANCODE_Q, SDLK_a, KMOD_NUM, 'A', false},
    {"shifted letter", SDL_SCANCODE_L, SDLK_l, KMOD_NUM | KMOD_LSHIFT, 'L', false},
    {"digit", SDL_SCANCODE_7, SDLK_7, KMOD_NUM, '7', false},
    {"digit zero", SDL_SCANCODE_0, SDLK_0, KMOD_NUM, '0', false},
    {"layout character without a code uses the position", SDL_SCANCODE_SEMICOLON, 0xF6, KMOD_NUM, VK_OEM_1,
     false},
    {"unknown sym uses the position", SDL_SCANCODE_M, SDLK_UNKNOWN, KMOD_NUM, 'M', false},
    {"punctuation", SDL_SCANCODE_COMMA, SDLK_COMMA, KMOD_NUM, VK_OEM_COMMA, false},
    {"slash", SDL_SCANCODE_SLASH, SDLK_SLASH, KMOD_NUM, VK_OEM_2, false},
    {"enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NUM, VK_RETURN, false},
    {"number-pad enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM, VK_RETURN, true},
    {"escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NUM, VK_ESCAPE, false},
    {"tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NUM, VK_TAB, false},
    {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NUM, VK_SPACE, false},
    {"backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NUM, VK_BACK, false},
    {"delete", SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NUM, VK_DELETE, true},
    {"F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_NUM, VK_F1, false},
    {"F12", SDL_SCANCODE_F12, SDLK_F12, KMOD_NUM, VK_F12, false},
    {"F13", SDL_SCANCODE_F13, SDLK_F13, KMOD_NUM, VK_F1 + 12, false},
    {"left arrow", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NUM, VK_LEFT, true},
    {"up arrow", SDL_SCANCODE_UP, SDLK_UP, KMOD_NUM, VK_UP, true},
    {"page down", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NUM, VK_NEXT, true},
    {"home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_NUM, VK_HOME, true},
    {"left shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_NUM, VK_SHIFT, false},
    {"right shift", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_NUM, VK_SHIFT, false},
    {"left control", SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_NUM, VK_CONTROL, false},
    {"right control", SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_NUM, VK_CONTROL, true},
    {"caps lock", SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, KMOD_NUM, VK_CAPITAL, false},
    {"number pad 7 with num lock", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, VK_NUMPAD0 + 7, false},
    {"number pad 7 without num lock", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NONE, VK_HOME, false},
    {"number pad point without num lock", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NONE, VK_DELETE,
     false},
    {"number pad plus", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, KMOD_NUM, VK_ADD, false},
    {"number pad divide", SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, KMOD_NUM, VK_DIVIDE, true},
    {"print screen", SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, KMOD_NUM, VK_SNAPSHOT, true},
    {"pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_NUM, VK_PAUSE, false},
};

} // namespace

// Press and release are both pushed before the drain, which shows that they stay two messages in
// order, and each row ends with its key up so that the next one starts clean.
TEST_F(MainWindowTest, KeysBecomeVirtualKeyMessages) {
    for (const auto& k : kKeys) {
        PushKey(Id(), k.sc, k.sym, true, false, k.mod);
        PushKey(Id(), k.sc, k.sym, false, false, k.mod);
        const auto msgs = DrainMessages();
        // Fatal, because the lines below index both entries; a third message of whatever kind
        // would fail the row too.
        ASSERT_EQ(msgs.size(), 2u) << k.name;
        EXPECT_EQ(msgs[0].message, WM_KEYDOWN) << k.name;
        EXPECT_EQ(msgs[0].window, window.get()) << k.name;
        EXPECT_EQ(msgs[0].wParam, static_cast<WParam>(k.vk)) << k.name;
        EXPECT_EQ(GetRepeatCount(msgs[0].lParam), 1u) << k.name;
        EXPECT_EQ((msgs[0].lParam & KF_EXTENDED) != 0, k.extended) << k.name;
        // The KF_ masks are applied to the whole lParam here. On a first press both bits are
        // clear: the key was not down before, and it is not being released.
        EXPECT_EQ(msgs[0].lParam & (KF_REPEAT | KF_UP), 0) << k.name;
        EXPECT_EQ(msgs[1].message, WM_KEYUP) << k.name;
        EXPECT_EQ(msgs[1].wParam, static_cast<WParam>(k.vk)) << k.name;
        // A release carries both bits, since the key was down until now and is going up.
        EXPECT_EQ(msgs[1].lParam & (KF_REPEAT | KF_UP), KF_REPEAT | KF_UP) << k.name;
    }
}

// When neither the sym nor the position maps to a virtual key, no message is queued at all, rather
// than one with a zero code.
TEST_F(MainWindowTest, KeysWithoutCodeAreDropped) {
    PushKey(Id(), SDL_SCANCODE_KP_EQUALSAS400, SDLK_KP_EQUALSAS400, true);
    EXPECT_TRUE(DrainMessages().empty());
}

TEST_F(MainWindowTest, AutoRepeatsAddUpWhileWaiting) {
    PushKey(Id(), SDL_SCANCODE_RIGHT, SDLK_RIGHT, true);
    // The fifth argument marks the press as an auto-repeat. Five events go in and two messages
    // come out, whose counts 1 + 4 still account for every press.
    for (int i = 0; i < 4; ++i)
        PushKey(Id(), SDL_SCANCODE_RIGHT, SDLK_RIGHT, true, true);
    auto msgs = DrainMessages();
    ASSERT_EQ(msgs.size(), 2u);
    // The first press stands alone; the four repeats waiting behind it become one message.
    EXPECT_EQ(GetRepeatCount(msgs[0].lParam), 1u);
    // KF_REPEAT is what keeps the first press out of the merge: it is clear here because the key
    // was up before, and set on the message that stands for the repeats.
    EXPECT_EQ(msgs[0].lParam & KF_REPEAT, 0);
    EXPECT_EQ(GetRepeatCount(msgs[1].lParam), 4u);
    EXPECT_NE(msgs[1].lParam & KF_REPEAT, 0);
    EXPECT_EQ(msgs[1].wParam, static_cast<WParam>(VK_RIGHT));

    // A repeat taken at once counts 1; another key in between keeps the repeats apart.
    PushKey(Id(), SDL_SCANCODE_RIGHT, SDLK_RIGHT, true, true);
    msgs = DrainMessages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(GetRepeatCount(msgs[0].lParam), 1u);
    // Right, A, right must stay three messages: merging the last repeat into the first would
    // report it ahead of the A and change the order of typing.
    PushKey(Id(), SDL_SCANCODE_RIGHT, SDLK_RIGHT, true, true);
    PushKey(Id(), SDL_SCANCODE_A, SDLK_a, true);
    PushKey(Id(), SDL_SCANCODE_RIGHT, SDLK_RIGHT, true, true);
    msgs = DrainMessages();
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(GetRepeatCount(msgs[2].lParam), 1u);
}

// Each step pushes one event and drains it at once. The rows depend on each other, because a held
// Alt or Ctrl stays held until the row that releases it.
TEST_F(MainWindowTest, AltAndF10MakeSystemKeys) {
    // altBit is the expected KF_ALTDOWN bit, checked apart from the message number because F10 is
    // a system key without it.
    struct Step {
        SDL_Scancode sc;
        SDL_Keycode sym;
        bool down;
        uint32_t message;
        int vk;
        bool altBit;
    };
    // F10 alone gives system messages with the Alt bit clear. While Ctrl is held together with
    // Alt, X falls back to the plain messages, and so does the release of Ctrl itself. The release
    // of Alt still counts as a system key with its bit set, and the X after it is plain again, so
    // no Alt state lingers.
    const Step steps[] = {
        {SDL_SCANCODE_F10, SDLK_F10, true, WM_SYSKEYDOWN, VK_F10, false},
        {SDL_SCANCODE_F10, SDLK_F10, false, WM_SYSKEYUP, VK_F10, false},
        {SDL_SCANCODE_LALT, SDLK_LALT, true, WM_SYSKEYDOWN, VK_MENU, true},
        {SDL_SCANCODE_X, SDLK_x, true, WM_SYSKEYDOWN, 'X', true},
        {SDL_SCANCODE_X, SDLK_x, false, WM_SYSKEYUP, 'X', true},
        {SDL_SCANCODE_LCTRL, SDLK_LCTRL, true, WM_KEYDOWN, VK_CONTROL, false},
        // Ctrl+Alt is not a system combination.
        {SDL_SCANCODE_X, SDLK_x, true, WM_KEYDOWN, 'X', false},
        {SDL_SCANCODE_X, SDLK_x, false, WM_KEYUP, 'X', false},
        {SDL_SCANCODE_LCTRL, SDLK_LCTRL, false, WM_KEYUP, VK_CONTROL, false},
        {SDL_SCANCODE_LALT, SDLK_LALT, false, WM_SYSKEYUP, VK_MENU, true},
        {SDL_SCANCODE_X, SDLK_x, true, WM_KEYDOWN, 'X', false},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        PushKey(Id(), s.sc, s.sym, s.down);
        const auto msgs = DrainMessages();
        ASSERT_EQ(msgs.size(), 1u) << "step " << i;
        EXPECT_EQ(msgs[0].message, s.message) << "step " << i;
        EXPECT_EQ(msgs[0].wParam, static_cast<WParam>(s.vk)) << "step " << i;
        EXPECT_EQ((msgs[0].lParam & KF_ALTDOWN) != 0, s.altBit) << "step " << i;
    }
}

TEST_F(MainWindowTest, AltF4ClosesThroughTheDefaultProcedure) {
    std::vector<uint32_t> seen;
    // The message is logged before it is passed on, so whatever the default procedure sends in
    // turn appears after its cause.
    window->SetProcedure([&](Window* w, uint32_t m, WParam wp, LParam lp) {
        seen.push_back(m);
        return w->DefaultProcedure(m, wp, lp);
    });
    PushKey(Id(), SDL_SCANCODE_LALT, SDLK_LALT, true);
    PushKey(Id(), SDL_SCANCODE_F4, SDLK_F4, true);
    for (const auto& m : DrainMessages())
        DispatchMessage(m);
    // Only the two key presses were drained from the queue. The last three entries therefore reach
    // the procedure from inside the second DispatchMessage: the default procedure turns Alt+F4
    // into WM_SYSCOMMAND, that into WM_CLOSE, and that into the destruction.
    EXPECT_THAT(seen,
                ::testing::ElementsAre(WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY));
    // The fixture still owns the object, but as a handle it is no longer valid.
    EXPECT_FALSE(IsWindow(window.get()));
}

TEST_F(MainWindowTest, MouseMovesAndButtonsCarryFlagsAndClientPositions) {
    PushMotion(Id(), 10, 20);
    PushMotion(Id(), 11, 21);
    PushMotion(Id(), 12, 22);
    auto msgs = DrainMessages();
    // Moves not yet taken merge into the newest position.
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(GetXLParam(msgs[0].lParam), 12);
    EXPECT_EQ(GetYLParam(msgs[0].lParam), 22);
    // With no button or modifier held, the flags are empty.
    EXPECT_EQ(msgs[0].wParam, 0u);

    // flags is the whole expected wParam: the buttons held after the event, and for the X buttons
    // also the number of the button in the high word.
    struct Step {
        Uint8 button;
        bool down;
        uint32_t message;
        WParam flags;
    };
    // A press already includes its own bit and a release no longer does: letting go of left while
    // right is held leaves MK_RBUTTON alone. Both X buttons share one message, so the high word
    // says which one changed: releasing X1 while X2 is held gives MK_XBUTTON2 below and XBUTTON1
    // above.
    const Step steps[] = {
        {SDL_BUTTON_LEFT, true, WM_LBUTTONDOWN, MK_LBUTTON},
        {SDL_BUTTON_RIGHT, true, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON},
        {SDL_BUTTON_LEFT, false, WM_LBUTTONUP, MK_RBUTTON},
        {SDL_BUTTON_RIGHT, false, WM_RBUTTONUP, 0},
        {SDL_BUTTON_MIDDLE, true, WM_MBUTTONDOWN, MK_MBUTTON},
        {SDL_BUTTON_MIDDLE, false, WM_MBUTTONUP, 0},
        {SDL_BUTTON_X1, true, WM_XBUTTONDOWN, MK_XBUTTON1 | MakeWParam(0, XBUTTON1)},
        {SDL_BUTTON_X2, true, WM_XBUTTONDOWN, MK_XBUTTON1 | MK_XBUTTON2 | MakeWParam(0, XBUTTON2)},
        {SDL_BUTTON_X1, false, WM_XBUTTONUP, MK_XBUTTON2 | MakeWParam(0, XBUTTON1)},
        {SDL_BUTTON_X2, false, WM_XBUTTONUP, MakeWParam(0, XBUTTON2)},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        // The clicks stay at 12, 22, where the last motion left the cursor. At another position a
        // WM_MOUSEMOVE would come first and break the count of one.
        PushButton(Id(), steps[i].button, steps[i].down, 12, 22);
        msgs = DrainMessages();
        ASSERT_EQ(msgs.size(), 1u) << "step " << i;
        EXPECT_EQ(msgs[0].message, steps[i].message) << "step " << i;
        EXPECT_EQ(msgs[0].wParam, steps[i].flags) << "step " << i;
        EXPECT_EQ(msgs[0].lParam, MakeLParam(12, 22)) << "step " << i;
    }

    // Modifier keys show in the flags; a click elsewhere first moves the cursor there.
    PushKey(Id(), SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true);
    // The right control key must show as plain MK_CONTROL, since the flags do not tell the sides
    // apart.
    PushKey(Id(), SDL_SCANCODE_RCTRL, SDLK_RCTRL, true);
    PushButton(Id(), SDL_BUTTON_LEFT, true, 300, 5);
    // The filter takes out the key messages of the two modifiers, which were drained along with
    // the mouse messages.
    msgs = Only(DrainMessages(), {WM_MOUSEMOVE, WM_LBUTTONDOWN});
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].message, WM_MOUSEMOVE);
    // The move is reported before the press takes effect, so MK_LBUTTON is missing here and
    // appears only in the message after it.
    EXPECT_EQ(msgs[0].wParam, MK_SHIFT | MK_CONTROL);
    EXPECT_EQ(msgs[0].lParam, MakeLParam(300, 5));
    EXPECT_EQ(msgs[1].message, WM_LBUTTONDOWN);
    EXPECT_EQ(msgs[1].wParam, MK_LBUTTON | MK_SHIFT | MK_CONTROL);
}

// Positions left of or above the client area are negative. In a 16-bit half of lParam, -5 is
// 0xFFFB, which would read back as 65531 if the getters did not keep the sign.
TEST_F(MainWindowTest, NegativeClientPositionsReadBackSigned) {
    PushMotion(Id(), -5, -7);
    const auto msgs = DrainMessages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(GetXLParam(msgs[0].lParam), -5);
    EXPECT_EQ(GetYLParam(msgs[0].lParam), -7);
}

TEST_F(MainWindowTest, DoubleClicksOnlyWhenAskedFor) {
    // The last argument is the click count, where 2 marks the second press of a double click.
    // Without SetDoubleClicks that press still arrives as an ordinary WM_LBUTTONDOWN.
    PushButton(Id(), SDL_BUTTON_LEFT, true, 1, 1, 1);
    PushButton(Id(), SDL_BUTTON_LEFT, false, 1, 1, 1);
    PushButton(Id(), SDL_BUTTON_LEFT, true, 1, 1, 2);
    PushButton(Id(), SDL_BUTTON_LEFT, false, 1, 1, 2);
    auto downs = Only(DrainMessages(), {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[1].message, WM_LBUTTONDOWN);

    window->SetDoubleClicks(true);
    PushButton(Id(), SDL_BUTTON_RIGHT, true, 1, 1, 1);
    PushButton(Id(), SDL_BUTTON_RIGHT, false, 1, 1, 1);
    PushButton(Id(), SDL_BUTTON_RIGHT, true, 1, 1, 2);
    downs = Only(DrainMessages(), {WM_RBUTTONDOWN, WM_RBUTTONDBLCLK});
    // The double-click message takes the place of the second down message and does not come on top
    // of it, so two entries remain.
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].message, WM_RBUTTONDOWN);
    EXPECT_EQ(downs[1].message, WM_RBUTTONDBLCLK);
    // Like a plain press, the double click counts its own button as held.
    EXPECT_EQ(downs[1].wParam, MK_RBUTTON);
}

// GetAsyncKeyState reports the physical button, while messages, their flags and GetKeyState report
// the logical one after the swap. The test holds the physical left button and checks that the two
// views disagree in exactly this way.
TEST_F(MainWindowTest, SwappedButtonsSwapMessagesButNotThePhysicalState) {
    SetSwapMouseButtons(true);
    PushButton(Id(), SDL_BUTTON_LEFT, true, 4, 4);
    // The physical left button is down at once; the messages speak of the logical right one.
    EXPECT_LT(GetAsyncKeyState(VK_LBUTTON), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), 0);
    EXPECT_EQ(GetKeyState(VK_RBUTTON) & 0x8000, 0); // not retrieved yet
    // Draining is also what moves GetKeyState on, so the checks on either side of this line give
    // different answers for the same held button.
    auto msgs = Only(DrainMessages(), {WM_LBUTTONDOWN, WM_RBUTTONDOWN});
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].message, WM_RBUTTONDOWN);
    EXPECT_EQ(msgs[0].wParam, MK_RBUTTON);
    // A state with its top bit set, meaning down, is negative as a signed 16-bit value, hence the
    // comparison with zero.
    EXPECT_LT(GetKeyState(VK_RBUTTON), 0);
    EXPECT_EQ(GetKeyState(VK_LBUTTON) & 0x8000, 0);

    PushButton(Id(), SDL_BUTTON_LEFT, false, 4, 4);
    // No filter is needed, because the release happens where the press left the cursor and so
    // brings no move.
    msgs = DrainMessages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].message, WM_RBUTTONUP);
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
    // Only the top bit is compared, since the low bit is the toggle and may be left set by an
    // earlier press.
    EXPECT_EQ(GetKeyState(VK_RBUTTON) & 0x8000, 0);
}

TEST_F(MainWindowTest, KeyStateFollowsInputAndRetrievedMessages) {
    PushKey(Id(), SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, true);
    // The physical state takes in the waiting input when asked.
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
    // The generic VK_SHIFT and the code of the side go down together, while the other side stays
    // up.
    EXPECT_LT(GetAsyncKeyState(VK_RSHIFT), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_LSHIFT), 0);
    // The retrieved state moves only when the message is taken.
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
    // The returned messages do not matter here; taking them off the queue is what updates
    // GetKeyState.
    DrainMessages();
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetKeyState(VK_RSHIFT), 0);

    // The generic code stays down while the other side is still held.
    PushKey(Id(), SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true);
    // Left goes down before right comes up, so at no moment are both sides released. VK_SHIFT has
    // to be the OR of both sides: clearing it on each release would report it up here.
    PushKey(Id(), SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, false);
    DrainMessages();
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_EQ(GetKeyState(VK_RSHIFT) & 0x8000, 0);
    PushKey(Id(), SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false);
    DrainMessages();
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);

    // Every press flips the toggle bit; repeats do not.
    const int before = GetKeyState(VK_CAPITAL) & 1;
    // The starting bit is read beforehand and not assumed, as caps lock may be on already. Press,
    // repeat and release must flip it once; if the repeat counted too, two flips would bring it
    // back to its old value.
    PushKey(Id(), SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, true);
    PushKey(Id(), SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, true, true);
    PushKey(Id(), SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, false);
    DrainMessages();
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, before ^ 1);
    PushKey(Id(), SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, true);
    PushKey(Id(), SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, false);
    DrainMessages();
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, before);
}

TEST_F(MainWindowTest, WheelTurnsCarryTheirDistanceAndStandForArrowKeys) {
    // Wheel messages report the cursor position, so it is set to a known place first and the move
    // is drained to keep it out of the counts below.
    PushMotion(Id(), 40, 50);
    DrainMessages();
    const Point screen = window->ClientToScreen({40, 50});
    // One notch is 120, and two notches arrive as one message of -240, not as two. A flipped event
    // reverses the sign, so y = 1 becomes -120. Positive distances stand for the up arrow and
    // negative ones for the down arrow.
    struct Case {
        int y;
        bool flipped;
        int delta;
        int key;
    } cases[] = {
        {1, false, 120, VK_UP}, {-2, false, -240, VK_DOWN}, {1, true, -120, VK_DOWN}, {-1, true, 120, VK_UP}};
    for (const auto& c : cases) {
        PushWheel(Id(), c.y, c.flipped);
        const auto msgs = DrainMessages();
        ASSERT_EQ(msgs.size(), 1u) << c.y;
        EXPECT_EQ(msgs[0].message, WM_MOUSEWHEEL);
        EXPECT_EQ(GetWheelDelta(msgs[0].wParam), c.delta);
        EXPECT_EQ(WheelKey(GetWheelDelta(msgs[0].wParam)), c.key);
        EXPECT_EQ(GetXLParam(msgs[0].lParam), screen.x); // screen coordinates, as on Windows
        EXPECT_EQ(GetYLParam(msgs[0].lParam), screen.y);
    }
    // A turn of zero notches queues nothing, so no receiver sees a delta of 0.
    PushWheel(Id(), 0);
    EXPECT_TRUE(DrainMessages().empty());
}

TEST_F(MainWindowTest, ActivationAndMinimisedState) {
    EXPECT_FALSE(window->IsForeground());
    PushWindowEvent(Id(), SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindowEvent(Id(), SDL_WINDOWEVENT_FOCUS_GAINED); // no change, no messages
    auto msgs = DrainMessages();
    ASSERT_EQ(msgs.size(), 3u);
    // Gaining focus reports the application first, then the window, then the keyboard focus.
    // Losing it below puts the window ahead of the application.
    EXPECT_EQ(msgs[0].message, WM_ACTIVATEAPP);
    EXPECT_EQ(msgs[0].wParam, 1u);
    EXPECT_EQ(msgs[1].message, WM_ACTIVATE);
    // The whole wParam is compared, so the high word, the minimised flag, must be zero as well.
    EXPECT_EQ(msgs[1].wParam, WA_ACTIVE);
    EXPECT_EQ(msgs[2].message, WM_SETFOCUS);
    EXPECT_TRUE(window->IsForeground());

    // The order matters: the window is already minimised when it loses the focus, and that is what
    // WM_ACTIVATE reports in its high word below.
    PushWindowEvent(Id(), SDL_WINDOWEVENT_MINIMIZED);
    PushWindowEvent(Id(), SDL_WINDOWEVENT_FOCUS_LOST);
    msgs = DrainMessages();
    ASSERT_EQ(msgs.size(), 4u);
    EXPECT_EQ(msgs[0].message, WM_SIZE);
    EXPECT_EQ(msgs[0].wParam, SIZE_MINIMIZED);
    EXPECT_EQ(msgs[1].message, WM_ACTIVATE);
    // Only the low word holds the activation state. Comparing all of wParam would fail because of
    // the minimised flag above it.
    EXPECT_EQ(LoWord(msgs[1].wParam), WA_INACTIVE);
    EXPECT_NE(HiWord(msgs[1].wParam), 0); // minimised
    EXPECT_EQ(msgs[2].message, WM_ACTIVATEAPP);
    EXPECT_EQ(msgs[2].wParam, 0u);
    EXPECT_EQ(msgs[3].message, WM_KILLFOCUS);
    EXPECT_TRUE(window->IsIconic());
    EXPECT_FALSE(window->IsForeground());

    PushWindowEvent(Id(), SDL_WINDOWEVENT_RESTORED);
    msgs = Only(DrainMessages(), {WM_SIZE});
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].wParam, SIZE_RESTORED);
    // The size travels with the message: width in the low half, height in the high half.
    EXPECT_EQ(msgs[0].lParam, MakeLParam(128, 128));
    EXPECT_FALSE(window->IsIconic());

    PushWindowEvent(Id(), SDL_WINDOWEVENT_MOVED, 30, 40);
    msgs = DrainMessages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].message, WM_MOVE);
    EXPECT_EQ(msgs[0].lParam, MakeLParam(30, 40));
}

// The id is off by 1000, so it does not belong to the window under test; neither the close nor the
// key may be credited to it.
TEST_F(MainWindowTest, EventsOfOtherWindowsAreIgnored) {
    PushWindowEvent(Id() + 1000, SDL_WINDOWEVENT_CLOSE);
    PushKey(Id() + 1000, SDL_SCANCODE_A, SDLK_a, true);
    EXPECT_TRUE(DrainMessages().empty());
}

TEST_F(MainWindowTest, CloseRequestIsAMessageTheProcedureMayRefuse) {
    int refusals = 0;
    bool destroyed = false;
    window->SetProcedure([&](Window* w, uint32_t m, WParam wp, LParam lp) -> LResult {
        // The counter is touched only for WM_CLOSE, thanks to the short circuit. The first close
        // finds 0 and is swallowed; the second finds 1 and falls through to the default procedure,
        // which destroys the window.
        if (m == WM_CLOSE && refusals++ == 0) return 0; // the first close is vetoed
        if (m == WM_DESTROY) {
            destroyed = true;
            PostQuitMessage(3);
        }
        return w->DefaultProcedure(m, wp, lp);
    });
    PushWindowEvent(Id(), SDL_WINDOWEVENT_CLOSE);
    auto msgs = DrainMessages();
    // The request only queues a message. Nothing is destroyed until the procedure has seen it and
    // passed it on.
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].message, WM_CLOSE);
    DispatchMessage(msgs[0]);
    EXPECT_TRUE(IsWindow(window.get()));
    EXPECT_NE(window->GetNative().window, nullptr);

    PushWindowEvent(Id(), SDL_WINDOWEVENT_CLOSE);
    Msg m;
    ASSERT_TRUE(GetMessage(&m));
    EXPECT_EQ(m.message, WM_CLOSE);
    DispatchMessage(m);
    // WM_DESTROY was handled within the DispatchMessage call above, so both the handle and the
    // native window are gone by now.
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(IsWindow(window.get()));
    EXPECT_EQ(window->GetNative().window, nullptr);
    EXPECT_FALSE(PostMessage(window.get(), WM_USER, 0, 0));
    // GetMessage returns false for the quit request but still fills in the message, whose wParam
    // is the code given to PostQuitMessage.
    EXPECT_FALSE(GetMessage(&m));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(MainWindowTest, CursorClipConfinesReportedPositions) {
    const Point o = window->ClientToScreen({0, 0});
    // The clip is in screen coordinates, hence the client origin added to each edge. Right and
    // bottom are exclusive, so the client positions left are x 10 to 49 and y 10 to 59: a move to
    // 100, 5 is reported as 49, 10, and one to -3, 80 as 10, 59.
    const Rect clip{o.x + 10, o.y + 10, o.x + 50, o.y + 60};
    ASSERT_TRUE(ClipCursor(&clip));
    struct Case {
        int x, y, cx, cy;
    } cases[] = {{100, 5, 49, 10}, {20, 30, 20, 30}, {-3, 80, 10, 59}, {49, 59, 49, 59}};
    for (const auto& c : cases) {
        PushMotion(Id(), c.x, c.y);
        const auto msgs = DrainMessages();
        ASSERT_EQ(msgs.size(), 1u);
        EXPECT_EQ(GetXLParam(msgs[0].lParam), c.cx) << c.x << "," << c.y;
        EXPECT_EQ(GetYLParam(msgs[0].lParam), c.cy) << c.x << "," << c.y;
        // The message and both cursor queries must agree on the clipped position.
        EXPECT_EQ(GetCursorPos(), window->ClientToScreen({c.cx, c.cy}));
        EXPECT_EQ(window->CursorClientPos(), (Point{c.cx, c.cy}));
    }
    // Its left edge lies right of its right edge, so the rectangle is refused.
    const Rect inverted{o.x + 50, o.y, o.x + 10, o.y + 10};
    EXPECT_FALSE(ClipCursor(&inverted));
    ASSERT_TRUE(ClipCursor(nullptr));
    PushMotion(Id(), 100, 5);
    EXPECT_EQ(window->CursorClientPos(), (Point{100, 5})); // takes in the waiting move
    // Asking for the position took in the move without using up its message, which is still there
    // to be retrieved.
    const auto msgs = DrainMessages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].lParam, MakeLParam(100, 5));
}

TEST_F(MainWindowTest, CursorDisplayCounter) {
    // ShowCursor returns the count after the change, so one less than the first result is the
    // count the test started with. From 0 the calls give 1, 0, -1 and 0, which leaves the counter
    // as it was found.
    const int start = ShowCursor(true) - 1;
    EXPECT_EQ(ShowCursor(false), start);
    EXPECT_EQ(ShowCursor(false), start - 1);
    // The cursor is shown as long as the count is not negative.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), start - 1 >= 0 ? SDL_ENABLE : SDL_DISABLE);
    EXPECT_EQ(ShowCursor(true), start);
}

TEST_F(MainWindowTest, PlacedWindowedCentredOrFullScreen) {
    int paints = 0;
    window->SetProcedure([&](Window* w, uint32_t m, WParam wp, LParam lp) {
        if (m == WM_PAINT) ++paints;
        return w->DefaultProcedure(m, wp, lp);
    });
    EXPECT_FALSE(window->IsVisible());
    const Point screen = window->ScreenSize();
    // The checks below place an 800 by 600 window, which has to fit on the screen with room to
    // spare.
    ASSERT_GT(screen.x, 800);
    ASSERT_GT(screen.y, 600);

    // One pixel wider than the screen is already too wide, and a zero width is refused as well.
    EXPECT_FALSE(window->PlaceWindowed({screen.x + 1, 600}));
    EXPECT_FALSE(window->PlaceWindowed({0, 600}));
    ASSERT_TRUE(window->PlaceWindowed({800, 600}));
    // No message has been retrieved yet, so the paint was sent to the procedure directly and not
    // left in the queue.
    EXPECT_EQ(paints, 1); // painted at once
    EXPECT_TRUE(window->IsVisible());
    EXPECT_FALSE(window->IsFullScreen());
    EXPECT_EQ(window->GetClientRect(), (Rect{0, 0, 800, 600}));
    const Rect outer = window->GetWindowRect();
    // The frame counts too: the outer rectangle is centred, while the size asked for is that of
    // the client area. The division repeats the rounding for odd remainders.
    EXPECT_EQ(outer.left, (screen.x - (outer.right - outer.left)) / 2);
    EXPECT_EQ(outer.top, (screen.y - (outer.bottom - outer.top)) / 2);

    // Headless, the shown window takes the focus through the usual activation messages.
    const auto msgs = DrainMessages();
    EXPECT_EQ(Only(msgs, {WM_ACTIVATEAPP}).size(), 1u);
    EXPECT_TRUE(window->IsForeground());

    ASSERT_TRUE(window->PlaceFullScreen());
    EXPECT_TRUE(window->IsFullScreen());
    EXPECT_EQ(window->GetClientRect(), (Rect{0, 0, screen.x, screen.y}));
    ASSERT_TRUE(window->PlaceWindowed({640, 480}));
    EXPECT_FALSE(window->IsFullScreen());
    EXPECT_EQ(window->GetClientRect(), (Rect{0, 0, 640, 480}));
}

// The first Invalidate comes before both posts, yet the paint arrives after them, and the second
// request joins the first.
TEST_F(MainWindowTest, PaintComesOnceWhenNothingElseWaits) {
    window->Invalidate();
    window->Post(WM_USER, 1, 0);
    window->Invalidate();
    window->Post(WM_USER, 2, 0);
    const auto msgs = DrainMessages();
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[0].message, WM_USER);
    EXPECT_EQ(msgs[1].message, WM_USER);
    EXPECT_EQ(msgs[2].message, WM_PAINT);
}

TEST_F(MainWindowTest, PresentsRgb565Pixels) {
    ASSERT_TRUE(window->PlaceWindowed({4, 4}));
    // In RGB565 the top five bits are red and the middle six green, so each constant is one
    // channel at full strength.
    const uint16_t red = 0xF800, green = 0x07E0;
    // Rows 6 pixels apart, of which 4 are shown.
    std::vector<uint16_t> pixels(6 * 4, green);
    // The two left columns turn red. The two beside them and the two padding columns stay green.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x)
            pixels[y * 6 + x] = red;
    // The pitch is in bytes: 6 pixels of 2 bytes make 12, although only 4 pixels of each row are
    // shown.
    ASSERT_TRUE(window->PresentRgb565(pixels.data(), 4, 4, 12));
    SDL_Surface* s = SDL_GetWindowSurface(window->GetNative().window);
    ASSERT_NE(s, nullptr);
    // Channels compared to within the rounding of widening 5 and 6 bits to 8.
    auto rgbAt = [&](int x, int y) {
        // Cleared first, because only as many bytes as the surface has per pixel are copied in.
        Uint32 px = 0;
        std::memcpy(&px, static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                    s->format->BytesPerPixel);
        Uint8 r, g, b;
        SDL_GetRGB(px, s->format, &r, &g, &b);
        // Full red may widen to 248 or 255 depending on the conversion; both divide to 1, and an
        // empty channel gives 0.
        return std::tuple<int, int, int>(r / 128, g / 128, b / 128);
    };
    EXPECT_EQ(rgbAt(0, 0), std::make_tuple(1, 0, 0));
    EXPECT_EQ(rgbAt(1, 3), std::make_tuple(1, 0, 0));
    EXPECT_EQ(rgbAt(2, 0), std::make_tuple(0, 1, 0));
    EXPECT_EQ(rgbAt(3, 3), std::make_tuple(0, 1, 0));

    EXPECT_FALSE(window->PresentRgb565(nullptr, 4, 4, 8));
    EXPECT_FALSE(window->PresentRgb565(pixels.data(), 0, 4, 8));
    // Four pixels need 8 bytes, so 7 is one too few.
    EXPECT_FALSE(window->PresentRgb565(pixels.data(), 4, 4, 7)); // pitch shorter than a row
    EXPECT_TRUE(window->FillBlack());
}

TEST_F(MainWindowTest, OnlyOneMainWindowAtATime) {
    EXPECT_EQ(MainWindow::Current(), window.get());
    EXPECT_EQ(MainWindow::Create("second"), nullptr);
    // The old window has to go before the next one is made. Assigning straight from Create would
    // run it while the first still exists, and it would return null.
    window.reset();
    EXPECT_EQ(MainWindow::Current(), nullptr);
    window = MainWindow::Create("again");
    EXPECT_NE(window, nullptr);
}

TEST(KyMessageBox, HeadlessWritesTheTextAndAnswersTheDefaultButton) {
    // The answer is the button that the default flag picks, counted from the left: MB_DEFBUTTON2
    // on yes/no gives IDNO, and MB_DEFBUTTON3 on abort/retry/ignore gives IDIGNORE.
    struct Case {
        uint32_t type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, IDTRYAGAIN},
        {MB_OK | MB_DEFBUTTON3, IDOK}, // no third button: the first
        {0x7, IDOK},                   // unknown set: a lone OK
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBox(nullptr, "Disk full", "Kelvorn", c.type), c.answer) << c.type;
        // Title, colon, text and line end are the same for each type; neither buttons nor icon
        // show in the output.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Kelvorn: Disk full\n");
    }
    ::testing::internal::CaptureStderr();
    // A null title is replaced by "Error".
    MessageBox(nullptr, "Text", nullptr, MB_OK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: Text\n");
    ::testing::internal::CaptureStderr();
    MessageBox(nullptr, "Text", "", MB_OK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), ": Text\n");
}
