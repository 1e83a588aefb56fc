#include "PlatformWindowFixture.h"

#include "PlatformWindow/KyInputState.h"
#include "PlatformWindow/KyWindow.h"

#include <algorithm>

namespace kytest {

std::vector<ky::Msg> DrainMessages() {
    std::vector<ky::Msg> out;
    ky::Msg m;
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

void PushKey(uint32_t id, SDL_Scancode sc, SDL_Keycode sym, bool down, bool repeat, Uint16 mod) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = id;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void PushMotion(uint32_t id, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    e.motion.x = x;
    e.motion.y = y;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void PushButton(uint32_t id, Uint8 button, bool down, int x, int y, Uint8 clicks) {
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
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = id;
    e.wheel.y = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void PushWindowEvent(uint32_t id, SDL_WindowEventID event, int data1, int data2) {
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
    window.reset();
    DrainMessages(); // a quit request left by a test must not reach the next one
}

} // namespace kytest
