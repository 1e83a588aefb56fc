#include "PlatformWindow/KyInputInjection.h"

#include "PlatformWindow/KyCodePage.h"
#include "PlatformWindow/KyMainWindow.h"
#include "PlatformWindow/KyVirtualKeys.h"
#include "PlatformWindow/impl/KyMainWindowNative.h"
#include "PlatformWindow/impl/KySdlKeyTable.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <string>

namespace ky {
namespace {

// The main window's display-system id, or 0 when events cannot be pushed for it.
Uint32 TargetWindow() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return 0;
    const MainWindow* w = MainWindow::Current();
    return w ? w->GetNative().WindowId() : 0;
}

bool Push(SDL_Event& e) {
    return SDL_PushEvent(&e) == 1;
}

// The key table read backwards: the first key, in scancode order, that the table turns into `vk`.
// The character comes from the current layout, as on a real key event, so that a letter is found at
// whichever position types it. Scancode order puts the main block before the number pad and the
// left-hand modifiers before the right-hand ones.
bool KeyOfVirtualKey(int vk, SDL_Keysym& out) {
    if (vk <= 0) return false;
    for (int sc = SDL_SCANCODE_UNKNOWN + 1; sc < SDL_NUM_SCANCODES; ++sc) {
        SDL_Keysym key{};
        key.scancode = static_cast<SDL_Scancode>(sc);
        key.sym = SDL_GetKeyFromScancode(key.scancode);
        key.mod = KMOD_NUM;
        if (VirtualKeyFromSdl(key).vk == vk || SidedVirtualKey(key.scancode) == vk) {
            out = key;
            return true;
        }
    }
    return false;
}

SDL_Event InjectedKeyEvent(Uint32 id, const SDL_Keysym& key, bool down, bool repeat) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = id;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = down && repeat ? 1 : 0;
    e.key.keysym = key;
    return e;
}

// The key of the current layout that types `ch` without Shift; false when none does.
bool KeyOfCharacter(uint8_t ch, SDL_Keysym& out) {
    if (ch < 0x20 || ch >= 0x7F) return false;
    const SDL_Scancode sc = SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(ch));
    if (sc == SDL_SCANCODE_UNKNOWN || SDL_GetKeyFromScancode(sc) != static_cast<SDL_Keycode>(ch))
        return false;
    out = SDL_Keysym{};
    out.scancode = sc;
    out.sym = static_cast<SDL_Keycode>(ch);
    out.mod = KMOD_NUM;
    return true;
}

} // namespace

bool InjectKey(int vk, bool down, bool repeat) {
    const Uint32 id = TargetWindow();
    SDL_Keysym key;
    if (!id || !KeyOfVirtualKey(vk, key)) return false;
    SDL_Event e = InjectedKeyEvent(id, key, down, repeat);
    return Push(e);
}

bool InjectCharacter(uint8_t ch) {
    const Uint32 id = TargetWindow();
    if (!id) return false;
    switch (ch) {
    case '\r':
        return InjectKey(VK_RETURN, true) && InjectKey(VK_RETURN, false);
    case '\b':
        return InjectKey(VK_BACK, true) && InjectKey(VK_BACK, false);
    case '\t':
        return InjectKey(VK_TAB, true) && InjectKey(VK_TAB, false);
    case 27:
        return InjectKey(VK_ESCAPE, true) && InjectKey(VK_ESCAPE, false);
    default:
        break;
    }
    if (ch < 0x20 || ch == 0x7F) return false;
    SDL_Keysym key;
    bool shift = false;
    if (!KeyOfCharacter(ch, key)) {
        shift = ch >= 'A' && ch <= 'Z' && KeyOfCharacter(static_cast<uint8_t>(ch - 'A' + 'a'), key);
        if (!shift && !KeyOfVirtualKey(VK_OEM_102, key)) return false;
    }
    if (shift && !InjectKey(VK_SHIFT, true)) return false;
    // The key-down and its text go in together, so that no reader finds one without the other.
    SDL_Event pair[2] = {InjectedKeyEvent(id, key, true, false), SDL_Event{}};
    pair[1].text.type = SDL_TEXTINPUT;
    pair[1].text.windowID = id;
    const std::string utf8 = Utf8FromCp1252(std::string(1, static_cast<char>(ch)));
    std::memcpy(pair[1].text.text, utf8.c_str(), utf8.size() + 1);
    bool pushed = SDL_PeepEvents(pair, 2, SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 2;
    SDL_Event up = InjectedKeyEvent(id, key, false, false);
    pushed = pushed && Push(up);
    if (shift) pushed = InjectKey(VK_SHIFT, false) && pushed;
    return pushed;
}

bool InjectMouseMotion(int x, int y) {
    const Uint32 id = TargetWindow();
    if (!id) return false;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    e.motion.x = x;
    e.motion.y = y;
    return Push(e);
}

bool InjectMouseButton(InjectedButton button, bool down, int x, int y, int clicks) {
    const Uint32 id = TargetWindow();
    if (!id) return false;
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = id;
    switch (button) {
    case InjectedButton::Left:
        e.button.button = SDL_BUTTON_LEFT;
        break;
    case InjectedButton::Right:
        e.button.button = SDL_BUTTON_RIGHT;
        break;
    case InjectedButton::Middle:
        e.button.button = SDL_BUTTON_MIDDLE;
        break;
    }
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = static_cast<Uint8>(clicks < 1 ? 1 : clicks > 255 ? 255 : clicks);
    e.button.x = x;
    e.button.y = y;
    return Push(e);
}

bool InjectWheel(int notches, bool flipped) {
    const Uint32 id = TargetWindow();
    if (!id) return false;
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = id;
    e.wheel.y = notches;
    e.wheel.preciseY = static_cast<float>(notches);
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return Push(e);
}

bool InjectWindowEvent(InjectedWindowEvent event) {
    const Uint32 id = TargetWindow();
    if (!id) return false;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    switch (event) {
    case InjectedWindowEvent::FocusGained:
        e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        break;
    case InjectedWindowEvent::FocusLost:
        e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        break;
    case InjectedWindowEvent::Minimized:
        e.window.event = SDL_WINDOWEVENT_MINIMIZED;
        break;
    case InjectedWindowEvent::Restored:
        e.window.event = SDL_WINDOWEVENT_RESTORED;
        break;
    case InjectedWindowEvent::Exposed:
        e.window.event = SDL_WINDOWEVENT_EXPOSED;
        break;
    case InjectedWindowEvent::Close:
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        break;
    }
    return Push(e);
}

bool ReadPresentedPixel(int x, int y, uint32_t* rgb) {
    const MainWindow* w = MainWindow::Current();
    SDL_Window* native = w ? w->GetNative().window : nullptr;
    if (!rgb || !native) return false;
    // Only a software renderer (the one the dummy driver gives) keeps the presented picture in the
    // window's surface; a hardware one's front buffer cannot be read back.
    SDL_Renderer* renderer = SDL_GetRenderer(native);
    SDL_RendererInfo info;
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_SOFTWARE))
        return false;
    SDL_Surface* s = SDL_GetWindowSurface(native);
    if (!s || !s->pixels || x < 0 || y < 0 || x >= s->w || y >= s->h) return false;
    const int bytes = s->format->BytesPerPixel;
    Uint32 px = 0;
    std::memcpy(&px, static_cast<const Uint8*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch + x * bytes,
                bytes);
    Uint8 r, g, b;
    SDL_GetRGB(px, s->format, &r, &g, &b);
    *rgb = (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
    return true;
}

} // namespace ky
