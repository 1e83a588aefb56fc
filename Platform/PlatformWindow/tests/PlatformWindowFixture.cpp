/*
 * Feeds made-up mouse, wheel, key and window events to a window and collects the messages that
 * result. Each mouse, wheel or window pusher chooses between two routes: the ky injection
 * functions when the id is the current main window's and they can express the event, otherwise an
 * SDL_Event filled in by hand and queued with SDL_PushEvent. Keys take the SDL route for any
 * window. MainWindowTest surrounds each test with the same reset of swap setting, cursor clip and
 * message queue, so a test can push events, drain the queue and compare.
 */
#include "PlatformWindowFixture.h"

#include "PlatformWindow/KyInputInjection.h"
#include "PlatformWindow/KyInputState.h"
#include "PlatformWindow/KyWindow.h"

#include <algorithm>
#include <optional>

namespace kytest {

std::vector<ky::Msg> DrainMessages() {
    std::vector<ky::Msg> out;
    ky::Msg m;
    // The true removes each message as it is read; if messages stayed queued, the same one would
    // come back and the loop would not end.
    while (ky::PeekMessage(&m, true))
        out.push_back(m);
    return out;
}

std::vector<ky::Msg> Only(const std::vector<ky::Msg>& msgs, std::initializer_list<uint32_t> numbers) {
    std::vector<ky::Msg> out;
    for (const auto& m : msgs)
        if (std::find(numbers.begin(), numbers.end(), m.message) != numbers.end()) out.push_back(m);
    return out;
}

namespace {

// Events for the test's own window go through the public injection where it can say them; the
// rest (other windows, exact key codes, odd buttons, window events with data) are made here.
bool ForMainWindow(uint32_t id) {
    const ky::MainWindow* w = ky::MainWindow::Current();
    // SDL uses window id 0 for no window, so 0 is refused before the comparison and such an event
    // takes the SDL route.
    return w && id != 0 && id == w->GetNative().WindowId();
}

} // namespace

void PushKey(uint32_t id, SDL_Scancode sc, SDL_Keycode sym, bool down, bool repeat, Uint16 mod) {
    // Key tests name the exact display-system key, which a virtual-key code cannot always say.
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = id;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    // SDL_PushEvent returns 1 when queued, 0 when an event filter drops the event and a negative
    // value on error, so a filtered event fails the test as well.
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void PushMotion(uint32_t id, int x, int y) {
    if (ForMainWindow(id)) {
        ASSERT_TRUE(ky::InjectMouseMotion(x, y));
        return;
    }
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    e.motion.x = x;
    e.motion.y = y;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void PushButton(uint32_t id, Uint8 button, bool down, int x, int y, Uint8 clicks) {
    if (ForMainWindow(id) &&
        (button == SDL_BUTTON_LEFT || button == SDL_BUTTON_RIGHT || button == SDL_BUTTON_MIDDLE)) {
        // The condition above lets three buttons in, so the last arm can only be the middle one;
        // side buttons go through SDL even for the main window.
        const ky::InjectedButton b = button == SDL_BUTTON_LEFT    ? ky::InjectedButton::Left
                                     : button == SDL_BUTTON_RIGHT ? ky::InjectedButton::Right
                                                                  : ky::InjectedButton::Middle;
        ASSERT_TRUE(ky::InjectMouseButton(b, down, x, y, clicks));
        return;
    }
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = id;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void PushWheel(uint32_t id, int y, bool flipped) {
    if (ForMainWindow(id)) {
        ASSERT_TRUE(ky::InjectWheel(y, flipped));
        return;
    }
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = id;
    e.wheel.y = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void PushWindowEvent(uint32_t id, SDL_WindowEventID event, int data1, int data2) {
    // InjectWindowEvent takes just the kind of event, so data such as a new size of 800 by 600
    // would be lost there; any nonzero data sends the event through SDL.
    if (ForMainWindow(id) && data1 == 0 && data2 == 0) {
        std::optional<ky::InjectedWindowEvent> injected;
        switch (event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            injected = ky::InjectedWindowEvent::FocusGained;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            injected = ky::InjectedWindowEvent::FocusLost;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            injected = ky::InjectedWindowEvent::Minimized;
            break;
        case SDL_WINDOWEVENT_RESTORED:
            injected = ky::InjectedWindowEvent::Restored;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            injected = ky::InjectedWindowEvent::Exposed;
            break;
        case SDL_WINDOWEVENT_CLOSE:
            injected = ky::InjectedWindowEvent::Close;
            break;
        default:
            break;
        }
        if (injected) {
            ASSERT_TRUE(ky::InjectWindowEvent(*injected));
            return;
        }
    }
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void MainWindowTest::SetUp() {
    ky::SetSwapMouseButtons(false);
    ky::ClipCursor(nullptr);
    window = ky::MainWindow::Create("Test window");
    ASSERT_TRUE(window);
    DrainMessages();
}

void MainWindowTest::TearDown() {
    ky::SetSwapMouseButtons(false);
    ky::ClipCursor(nullptr);
    // Goes before the drain so that messages posted while the window is destroyed are dropped too.
    window.reset();
    DrainMessages(); // a quit request left by a test must not reach the next one
}

} // namespace kytest
