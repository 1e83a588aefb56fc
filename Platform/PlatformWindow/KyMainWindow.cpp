/*
 * Runs the program's one main window on SDL2 and turns SDL events into Windows-style messages. On
 * the owner thread, PumpEvents and WaitEvents pass events to Native::Translate, whose input
 * handlers keep the physical state in InputState current and post messages to the window's queue.
 * Placement and presentation act directly on the SDL window, with the renderer and texture made on
 * first use. Timers go through a table keyed by serial, which the timer thread and the window
 * share under one mutex. Create sets all this up step by step, and the destructor undoes as much
 * of it as was reached.
 */
#include "PlatformWindow/KyMainWindow.h"

#include "PlatformWindow/KyCodePage.h"
#include "PlatformWindow/KyKeyCharacter.h"
#include "PlatformWindow/impl/KyMainWindowNative.h"

#include "PlatformBase/KyHeadless.h"
#include "PlatformWindow/KyDisplayText.h"
#include "PlatformWindow/KyInputState.h"
#include "PlatformWindow/KyTimerClock.h"
#include "PlatformWindow/impl/KySdlKeyTable.h"
#include "PlatformWindow/KyVirtualKeys.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <climits>
#include <map>
#include <mutex>
#include <string>

namespace ky {
namespace {

// The live window, claimed in Create and given up in the destructor. It does not own the window;
// the caller of Create does.
std::atomic<MainWindow*> g_current{nullptr};

// The event another thread pushes to wake the UI thread out of its wait for display events.
Uint32 WakeEventType() {
    // Registered once, on the first call. Later calls must give the same number, because Translate
    // recognises a wake-up by comparing with it.
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

bool InitVideo() {
    // The crash report owns the signal handlers; a close request comes as the window's own event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // With SDL's default, closing the last window would also bring SDL_QUIT, and Translate would
    // post a second WM_CLOSE for it.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The driver is chosen during initialisation, so the hint has to come first; the override
    // priority makes it win over an SDL_VIDEODRIVER environment variable.
    if (IsHeadless()) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    return SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER) == 0;
}

// The display system's timers run on its own thread; their callback only looks up the timer by its
// serial and posts the tick, so that a stopped timer, or one whose window has gone, posts nothing.
struct TimerLink {
    // Weak, so that a link left in the table does not keep the queue of a gone window alive.
    std::weak_ptr<MessageQueue> queue;
    Window* window = nullptr;
    uint32_t id = 0;
    // Stays 0 until SDL_AddTimer has returned, and for timers of the manual clock.
    SDL_TimerID sdlId = 0;
    uint64_t manualId = 0; // ticked by the manual timer clock in place of the timer thread
};

// Allocated and never deleted, like the table below, so the timer thread can still lock it while
// static objects are being destroyed at exit.
std::mutex& TimerMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

// Must be accessed with TimerMutex held, since the timer thread reads it too.
std::map<uint64_t, TimerLink>& TimerLinks() {
    static auto* links = new std::map<uint64_t, TimerLink>;
    return *links;
}

// `param` holds the serial number itself, not an address. Returning 0 ends the SDL timer, and
// returning the interval keeps it running at the same period.
Uint32 TimerCallback(Uint32 interval, void* param) {
    const auto serial = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(param));
    std::shared_ptr<MessageQueue> queue;
    Window* window;
    uint32_t id;
    {
        std::lock_guard lock(TimerMutex());
        auto it = TimerLinks().find(serial);
        if (it == TimerLinks().end()) return 0;
        // The shared pointer taken here keeps the queue alive through the tick after the lock is
        // gone.
        queue = it->second.queue.lock();
        window = it->second.window;
        id = it->second.id;
    }
    if (!queue) return 0;
    // Called with the mutex released, so the queue's code never runs under the timer lock.
    queue->TimerTick(window, id, serial);
    return interval;
}

// Events with window ID 0 belong to no particular window; key and mouse events accept them, window
// events do not. Once our own window is gone its ID is 0, and then nothing matches, not even
// another 0.
bool SameWindow(Uint32 eventWindow, Uint32 ours, bool acceptNone) {
    return ours != 0 && (eventWindow == ours || (acceptNone && eventWindow == 0));
}

} // namespace

// Returns null when a window already exists or a step fails. The early returns destroy `w`, and
// its destructor releases just what had been set up by then.
std::unique_ptr<MainWindow> MainWindow::Create(std::string_view title) {
    if (g_current.load()) return nullptr;
    std::unique_ptr<MainWindow> w(new MainWindow(title));
    if (!InitVideo()) return nullptr;
    w->m_videoInit = true;
    w->m_native->window =
        SDL_CreateWindow(DisplayText(w->m_title).c_str(), 0, 0, 128, 128, SDL_WINDOW_HIDDEN);
    if (!w->m_native->window) return nullptr;
    MainWindow* expected = nullptr;
    // The check at the top only saves work; this exchange decides when two threads get here
    // together. The loser's destructor leaves the winner's pointer in place, because it clears
    // g_current only if it finds itself there.
    if (!g_current.compare_exchange_strong(expected, w.get())) return nullptr;
    // Typed characters come as text events, which the window pairs with their key-downs.
    SDL_StartTextInput();
    InputState::Global().Reset();
    // ShowCursor calls made before the video system was up changed only the count, so it is
    // applied here.
    SDL_ShowCursor(InputState::Global().CursorCount() >= 0 ? SDL_ENABLE : SDL_DISABLE);
    w->Queue()->SetPump(w.get());
    // Tells the destructor that there is a pump to take out of the queue again.
    w->m_pumping = true;
    return w;
}

MainWindow* MainWindow::Current() {
    return g_current.load();
}

// SDL events may be pumped only on the thread that set up the video system. Calls from other
// threads do nothing, and their callers then read the state as last recorded.
void MainWindow::PumpIfOwner() {
    MainWindow* w = g_current.load();
    if (w && std::this_thread::get_id() == w->OwnerThread()) w->PumpEvents();
}

MainWindow::MainWindow(std::string_view title) : m_title(title), m_native(std::make_unique<Native>(*this)) {}

// The order matters: the timers stop first, then the queue loses its pump, then the display
// objects go, and SDL's subsystems shut down last because the steps before still call into SDL.
MainWindow::~MainWindow() {
    Detach(); // stops the timers while the timer system still runs
    if (m_pumping) Queue()->SetPump(nullptr);
    ReleaseDisplay();
    MainWindow* self = this;
    g_current.compare_exchange_strong(self, nullptr);
    if (m_videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER);
}

// Goes from the inside out: destroying a renderer also frees its textures, so the texture must go
// before it. The pointers are cleared because this can run twice, from OnDestroyed and again from
// the destructor, and because the other methods take a null window as "no display".
void MainWindow::ReleaseDisplay() {
    ReleaseRenderShared(*m_native);
    if (m_native->texture) SDL_DestroyTexture(m_native->texture);
    if (m_native->renderer) SDL_DestroyRenderer(m_native->renderer);
    if (m_native->window) SDL_DestroyWindow(m_native->window);
    m_native->texture = nullptr;
    m_native->renderer = nullptr;
    m_native->window = nullptr;
    m_visible = false;
    m_focused = false;
}

void MainWindow::OnDestroyed() {
    ReleaseDisplay();
}

bool MainWindow::IsForeground() const {
    return m_focused && m_native->window;
}

void MainWindow::SetTitle(std::string_view title) {
    m_title = title;
    if (m_native->window) SDL_SetWindowTitle(m_native->window, DisplayText(m_title).c_str());
}

// ---- placement ----

Point MainWindow::ScreenSize() const {
    // Without a window, or when SDL cannot tell its display, the first display is used.
    int display = m_native->window ? SDL_GetWindowDisplayIndex(m_native->window) : 0;
    if (display < 0) display = 0;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(display, &mode) != 0) return {};
    return {mode.w, mode.h};
}

Point MainWindow::ClientOrigin() const {
    Point p;
    if (m_native->window) SDL_GetWindowPosition(m_native->window, &p.x, &p.y);
    return p;
}

Rect MainWindow::GetWindowRect() const {
    if (!m_native->window) return {};
    int top = 0, left = 0, bottom = 0, right = 0;
    // Some video drivers cannot report a frame; the outer rectangle then equals the client area.
    if (SDL_GetWindowBordersSize(m_native->window, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    const Point o = ClientOrigin();
    const Rect c = GetClientRect();
    // SDL's position is that of the client area, so the frame is added outwards. A client area at
    // (100, 100) of 640 by 480 with borders of 8 and a top of 31 gives (92, 69, 748, 588).
    return {o.x - left, o.y - top, o.x + c.right + right, o.y + c.bottom + bottom};
}

Rect MainWindow::GetClientRect() const {
    if (!m_native->window) return {};
    int w = 0, h = 0;
    SDL_GetWindowSize(m_native->window, &w, &h);
    return {0, 0, w, h};
}

Point MainWindow::ClientToScreen(Point p) const {
    const Point o = ClientOrigin();
    return {p.x + o.x, p.y + o.y};
}

Point MainWindow::ScreenToClient(Point p) const {
    const Point o = ClientOrigin();
    return {p.x - o.x, p.y - o.y};
}

Point MainWindow::CursorClientPos() {
    // Takes in waiting events first, so the owner thread gets the newest position.
    PumpEvents();
    return InputState::Global().CursorClient();
}

// Centres a window with the given client size on the screen and shows it. False means that there
// is no window, that the client size does not fit the screen, or that SDL did not apply the
// change.
bool MainWindow::PlaceWindowed(Point size) {
    if (!m_native->window) return false;
    const Point screen = ScreenSize();
    if (size.x <= 0 || size.y <= 0 || size.x > screen.x || size.y > screen.y) return false;
    // Full screen must be left before measuring, because the frame sizes below are read from the
    // window as it stands.
    if (m_fullScreen) {
        if (SDL_SetWindowFullscreen(m_native->window, 0) != 0) return false;
        SDL_SetWindowBordered(m_native->window, SDL_TRUE);
        m_fullScreen = false;
    }
    // The outer size is the client size plus the frame the window has now.
    const Rect outer = GetWindowRect();
    const Rect client = GetClientRect();
    const Point origin = ClientOrigin();
    const int frameW = (outer.right - outer.left) - client.right;
    const int frameH = (outer.bottom - outer.top) - client.bottom;
    // Centres the outer rectangle. On 1920 by 1080, a client size of 640 by 480 with a frame 16
    // wide and 39 high gives x = (1920 - 656) / 2 = 632 and y = (1080 - 519) / 2 = 280.
    const int x = (screen.x - (size.x + frameW)) / 2;
    const int y = (screen.y - (size.y + frameH)) / 2;
    SDL_SetWindowSize(m_native->window, size.x, size.y);
    // SDL positions the client area, so the left and top frame parts are added back: with 8 and
    // 31, the 632 and 280 above become 640 and 311.
    SDL_SetWindowPosition(m_native->window, x + (origin.x - outer.left), y + (origin.y - outer.top));
    // The window system may not grant the size; the caller learns of it here, before the window is
    // shown.
    if (GetClientRect() != Rect{0, 0, size.x, size.y}) return false;
    Show();
    Update();
    return true;
}

bool MainWindow::PlaceFullScreen() {
    if (!m_native->window) return false;
    SDL_SetWindowBordered(m_native->window, SDL_FALSE);
    // The desktop variant keeps the display mode and stretches the window over the screen, so the
    // client size becomes the desktop's.
    if (SDL_SetWindowFullscreen(m_native->window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
    // Set only after SDL agreed, since PlaceWindowed relies on it to know whether there is a
    // full-screen state to leave.
    m_fullScreen = true;
    Show();
    Update();
    return true;
}

void MainWindow::Show() {
    if (!m_native->window) return;
    SDL_ShowWindow(m_native->window);
    m_visible = true;
    Invalidate();
    // m_focused changes only when the event is translated, so two calls in a row may queue two
    // events; OnWindowEvent ignores the second.
    if (IsHeadless() && !m_focused) {
        // Without a display nothing gives the window the focus; a shown window takes it, through the
        // same event a window system would send.
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        e.window.windowID = SDL_GetWindowID(m_native->window);
        SDL_PushEvent(&e);
    }
}

void MainWindow::Minimize() {
    if (m_native->window) SDL_MinimizeWindow(m_native->window);
}

// Returns the flashing state from before the call.
bool MainWindow::Flash(bool on) {
    const bool was = m_flashing;
    m_flashing = on;
    if (m_native->window) SDL_FlashWindow(m_native->window, on ? SDL_FLASH_BRIEFLY : SDL_FLASH_CANCEL);
    return was;
}

// ---- presentation ----

bool MainWindow::EnsureRenderer() {
    if (!m_native->window) return false;
    // Made on first need and kept until ReleaseDisplay. The index -1 lets SDL take the first
    // driver that fits.
    if (!m_native->renderer) m_native->renderer = SDL_CreateRenderer(m_native->window, -1, 0);
    return m_native->renderer != nullptr;
}

bool MainWindow::PresentRgb565(const uint16_t* pixels, int width, int height, int pitchBytes) {
    return Present16(pixels, width, height, pitchBytes, SDL_PIXELFORMAT_RGB565);
}

bool MainWindow::PresentRgb555(const uint16_t* pixels, int width, int height, int pitchBytes) {
    return Present16(pixels, width, height, pitchBytes, SDL_PIXELFORMAT_RGB555);
}

bool MainWindow::Present16(const uint16_t* pixels, int width, int height, int pitchBytes, uint32_t format) {
    // A row needs two bytes for each pixel, so 640 pixels need a pitch of at least 1280. The
    // 64-bit product cannot overflow for large widths, and a negative pitch is refused as well.
    if (!pixels || width <= 0 || height <= 0 || static_cast<int64_t>(pitchBytes) < int64_t{width} * 2)
        return false;
    if (!EnsureRenderer()) return false;
    // Frames of the same size and format reuse the texture; a change in either builds a new one.
    if (!m_native->texture || m_textureWidth != width || m_textureHeight != height ||
        m_textureFormat != format) {
        if (m_native->texture) SDL_DestroyTexture(m_native->texture);
        m_native->texture =
            SDL_CreateTexture(m_native->renderer, format, SDL_TEXTUREACCESS_STREAMING, width, height);
        // The texture pointer is null now and the remembered size is untouched, so the next call
        // tries again.
        if (!m_native->texture) return false;
        m_textureWidth = width;
        m_textureHeight = height;
        m_textureFormat = format;
        // SDL scales this logical size to the window and keeps its proportions. A 640 by 480
        // picture on 1920 by 1080 is drawn 1440 by 1080, with a bar of 240 on either side.
        SDL_RenderSetLogicalSize(m_native->renderer, width, height);
    }
    if (SDL_UpdateTexture(m_native->texture, nullptr, pixels, pitchBytes) != 0) return false;
    SDL_SetRenderDrawColor(m_native->renderer, 0, 0, 0, 255);
    // Paints the bars beside the picture black; the copy covers only the picture's own area.
    SDL_RenderClear(m_native->renderer);
    if (SDL_RenderCopy(m_native->renderer, m_native->texture, nullptr, nullptr) != 0) return false;
    SDL_RenderPresent(m_native->renderer);
    return true;
}

// Leaves the texture alone, so the next frame of the same size can reuse it.
bool MainWindow::FillBlack() {
    if (!EnsureRenderer()) return false;
    SDL_SetRenderDrawColor(m_native->renderer, 0, 0, 0, 255);
    if (SDL_RenderClear(m_native->renderer) != 0) return false;
    SDL_RenderPresent(m_native->renderer);
    return true;
}

// ---- timers ----

bool MainWindow::StartExternalTimer(uint32_t id, uint32_t periodMs, uint64_t serial) {
    {
        // The link goes in before the timer starts, because the first tick may arrive before
        // SDL_AddTimer returns. Finding no link, that tick would return 0 and end the timer.
        std::lock_guard lock(TimerMutex());
        TimerLinks()[serial] = {Queue(), this, id, 0, 0};
    }
    if (TimerClockIsManual()) {
        // The manual clock runs the same callback, so both kinds of timer share the lookup by
        // serial. The callback's result, which would set SDL's next interval, is dropped here.
        const uint64_t manualId = AddManualTimer(periodMs, [serial] {
            TimerCallback(0, reinterpret_cast<void*>(static_cast<uintptr_t>(serial)));
        });
        std::lock_guard lock(TimerMutex());
        TimerLinks()[serial].manualId = manualId;
        return true;
    }
    // Called without the mutex, since the callback takes it on the timer thread.
    const SDL_TimerID sdlId =
        SDL_AddTimer(periodMs, TimerCallback, reinterpret_cast<void*>(static_cast<uintptr_t>(serial)));
    std::lock_guard lock(TimerMutex());
    if (sdlId == 0) {
        // Takes back the link made in advance, so that a failed start leaves nothing behind.
        TimerLinks().erase(serial);
        return false;
    }
    TimerLinks()[serial].sdlId = sdlId;
    return true;
}

// Copies the IDs out and erases the link under the lock, then removes the timers with the lock
// released. A serial that is unknown or already stopped does nothing.
void MainWindow::StopExternalTimer(uint64_t serial) {
    SDL_TimerID sdlId = 0;
    uint64_t manualId = 0;
    {
        std::lock_guard lock(TimerMutex());
        auto it = TimerLinks().find(serial);
        if (it == TimerLinks().end()) return;
        sdlId = it->second.sdlId;
        manualId = it->second.manualId;
        TimerLinks().erase(it);
    }
    // A callback already running finds no link and posts nothing.
    if (sdlId) SDL_RemoveTimer(sdlId);
    if (manualId) RemoveManualTimer(manualId);
}

// ---- events ----

void MainWindow::PumpEvents() {
    // Other threads return at once; SDL wants its events pumped on the video thread.
    if (std::this_thread::get_id() != OwnerThread()) return;
    SDL_Event e;
    while (SDL_PollEvent(&e))
        m_native->Translate(e);
}

// Sleeps until one event comes or the time is up, and translates only that event. Others that came
// with it stay queued for PumpEvents.
void MainWindow::WaitEvents(uint32_t timeoutMs) {
    SDL_Event e;
    // SDL takes a signed timeout in which -1 means no limit. Without the cap, a wait of 3000000000
    // ms would turn negative.
    const int timeout = timeoutMs == kForever ? -1 : static_cast<int>(std::min<uint32_t>(timeoutMs, INT_MAX));
    if (SDL_WaitEventTimeout(&e, timeout)) m_native->Translate(e);
}

// Can be called from any thread. The flag lets one wake event stand for many calls until Translate
// has taken it.
void MainWindow::Wake() {
    if (m_wakePending.exchange(true)) return;
    SDL_Event e{};
    e.type = WakeEventType();
    // If the event did not get into the queue, the flag is taken back; otherwise later calls would
    // wait for an event that never comes.
    if (SDL_PushEvent(&e) != 1) m_wakePending.store(false);
}

void MainWindow::Native::Translate(const SDL_Event& e) {
    // Tested ahead of the switch because the number is only known at run time. Clearing the flag
    // lets the next Wake push again.
    if (e.type == WakeEventType()) {
        w.m_wakePending.store(false);
        return;
    }
    const Uint32 ours = WindowId();
    switch (e.type) {
    case SDL_QUIT:
        // A quit request names no window, so it goes to ours as long as that still exists.
        if (ours) w.Queue()->Post(&w, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT:
        if (SameWindow(e.window.windowID, ours, false)) OnWindowEvent(e);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (SameWindow(e.key.windowID, ours, true)) OnKey(e);
        break;
    case SDL_MOUSEMOTION:
        if (SameWindow(e.motion.windowID, ours, true)) OnMouseMotion(e);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (SameWindow(e.button.windowID, ours, true)) OnMouseButton(e);
        break;
    case SDL_MOUSEWHEEL:
        if (SameWindow(e.wheel.windowID, ours, true)) OnMouseWheel(e);
        break;
    default:
        break;
    }
}

void MainWindow::Native::OnWindowEvent(const SDL_Event& e) {
    const auto& win = e.window;
    const Rect client = w.GetClientRect();
    switch (win.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
        w.Invalidate();
        break;
    case SDL_WINDOWEVENT_MOVED:
        w.Queue()->Post(&w, WM_MOVE, 0, MakeLParam(win.data1, win.data2));
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // Carries the last known size state, so a size change while maximised is still reported as
        // maximised.
        w.Queue()->Post(&w, WM_SIZE, w.m_sizeState, MakeLParam(win.data1, win.data2));
        w.Invalidate();
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        // The state is remembered so that a repeated event posts no second message.
        if (w.m_sizeState == SIZE_MINIMIZED) break;
        w.m_sizeState = SIZE_MINIMIZED;
        w.Queue()->Post(&w, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: {
        const WParam state = win.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED;
        if (w.m_sizeState == state) break;
        w.m_sizeState = state;
        w.Queue()->Post(&w, WM_SIZE, state, MakeLParam(client.right, client.bottom));
        w.Invalidate();
        break;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // m_focused filters repeated events, so activation and deactivation messages alternate. It
        // also answers IsForeground at once, before the program has retrieved the messages.
        if (w.m_focused) break;
        w.m_focused = true;
        w.Queue()->Post(&w, WM_ACTIVATEAPP, 1, 0);
        w.Queue()->Post(&w, WM_ACTIVATE, MakeWParam(WA_ACTIVE, w.IsIconic()), 0);
        w.Queue()->Post(&w, WM_SETFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (!w.m_focused) break;
        w.m_focused = false;
        w.Queue()->Post(&w, WM_ACTIVATE, MakeWParam(WA_INACTIVE, w.IsIconic()), 0);
        w.Queue()->Post(&w, WM_ACTIVATEAPP, 0, 0);
        w.Queue()->Post(&w, WM_KILLFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        w.Queue()->Post(&w, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

// Looks ahead for the text belonging to the key-down being handled and takes it out of the queue.
// With a key-up, the text "a" and another key-down waiting, it skips the key-up and returns 97. If
// the next key-down comes first, the key typed no text and only its control character, if any,
// remains.
uint8_t MainWindow::Native::TypedCharacter(int vk) {
    // The display system queues a key's text behind its key-down, right behind it or, from an input
    // method, later in the same batch; the text of the next key-down is not this key's.
    SDL_Event ahead[8];
    // Peeking leaves the events in place, so the ones skipped here are still translated in their
    // turn.
    const int count = SDL_PeepEvents(ahead, 8, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (int i = 0; i < count && ahead[i].type != SDL_KEYDOWN; ++i) {
        if (ahead[i].type != SDL_TEXTINPUT) continue;
        if (!SameWindow(ahead[i].text.windowID, WindowId(), true)) break;
        SDL_Event text;
        // The first text event of the queue is this one.
        if (SDL_PeepEvents(&text, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) != 1) break;
        const std::string typed = Cp1252FromUtf8(text.text.text);
        // Only the first character fits into the message. Text that converts to nothing gives 0
        // and does not fall back to the control character.
        return typed.empty() ? 0 : static_cast<uint8_t>(typed[0]);
    }
    return ControlCharacterOfKey(vk);
}

void MainWindow::Native::OnKey(const SDL_Event& e) {
    const VirtualKey key = VirtualKeyFromSdl(e.key.keysym);
    if (key.vk == 0) return;
    InputState& in = InputState::Global();
    const int sided = SidedVirtualKey(e.key.keysym.scancode);
    // Modifiers are tracked by side, so pressing right Shift while left Shift is held counts as a
    // new press and not as a repeat. SetPhysical derives the generic code.
    const int stateVk = sided ? sided : key.vk;
    const bool down = e.type == SDL_KEYDOWN;
    // Has to be read before SetPhysical below overwrites the old state.
    const bool wasDown = in.IsPhysicalDown(stateVk) || (down && e.key.repeat);
    // The key itself counts too, so pressing Alt alone already makes a system key message.
    const bool altHeld = in.IsPhysicalDown(VK_MENU) || key.vk == VK_MENU;
    const bool ctrlHeld = in.IsPhysicalDown(VK_CONTROL) || key.vk == VK_CONTROL;
    in.SetPhysical(stateVk, down);

    // F10, and any key while Alt (without Ctrl) is held, are system keys.
    const bool sys = key.vk == VK_F10 || (altHeld && !ctrlHeld);
    // The low word is the repeat count, 1 for a single event.
    LParam l = 1;
    if (key.extended) l |= KF_EXTENDED;
    if (sys && altHeld) l |= KF_ALTDOWN;
    if (wasDown) l |= KF_REPEAT;
    uint32_t message;
    if (down) {
        message = sys ? WM_SYSKEYDOWN : WM_KEYDOWN;
    } else {
        message = sys ? WM_SYSKEYUP : WM_KEYUP;
        // On a release, the previous state is always reported as down.
        l |= KF_REPEAT | KF_UP;
    }
    // Auto-repeats that the program has not taken yet add up in one message, as on Windows.
    if (down) l = WithKeyChar(l, TypedCharacter(key.vk));
    // Only repeats may merge. A first press stays a message of its own, which ApplyRetrieved needs
    // to flip the toggle.
    const auto merge = (down && wasDown) ? MessageQueue::Merge::KeyRepeat : MessageQueue::Merge::None;
    // The message carries the generic code, as on Windows; the side travels beside it for the
    // retrieved state.
    w.Queue()->PostInput(&w, message, static_cast<WParam>(key.vk), l, merge, sided);
}

// Moves the clip from screen to client coordinates and holds the point inside it. The right and
// bottom edges are exclusive: a clip from 100 to 200 with the client origin at 40 allows 60 to
// 159. An empty clip pins the point to its left or top edge, since std::clamp must not get an
// upper bound below the lower one.
Point MainWindow::ClampToClip(Point p) const {
    const auto clip = InputState::Global().Clip();
    if (!clip) return p;
    const Point o = ClientOrigin();
    const Rect r{clip->left - o.x, clip->top - o.y, clip->right - o.x, clip->bottom - o.y};
    p.x = std::clamp(p.x, r.left, std::max(r.left, r.right - 1));
    p.y = std::clamp(p.y, r.top, std::max(r.top, r.bottom - 1));
    return p;
}

// Builds the flags from the physical state and swaps left and right here, so with swapped buttons
// a held right button reports MK_LBUTTON. Callers must update the physical state first if the
// flags are to include their own event.
WParam MainWindow::MouseFlags() const {
    const InputState& in = InputState::Global();
    const bool swap = in.SwapButtons();
    WParam f = 0;
    if (in.IsPhysicalDown(swap ? VK_RBUTTON : VK_LBUTTON)) f |= MK_LBUTTON;
    if (in.IsPhysicalDown(swap ? VK_LBUTTON : VK_RBUTTON)) f |= MK_RBUTTON;
    if (in.IsPhysicalDown(VK_MBUTTON)) f |= MK_MBUTTON;
    if (in.IsPhysicalDown(VK_XBUTTON1)) f |= MK_XBUTTON1;
    if (in.IsPhysicalDown(VK_XBUTTON2)) f |= MK_XBUTTON2;
    if (in.IsPhysicalDown(VK_SHIFT)) f |= MK_SHIFT;
    if (in.IsPhysicalDown(VK_CONTROL)) f |= MK_CONTROL;
    return f;
}

void MainWindow::Native::OnMouseMotion(const SDL_Event& e) {
    const Point p = w.ClampToClip({e.motion.x, e.motion.y});
    // The clamped point goes into both the state and the message, so the two agree.
    InputState::Global().SetCursorClient(p);
    w.Queue()->PostInput(&w, WM_MOUSEMOVE, w.MouseFlags(), MakeLParam(p.x, p.y),
                         MessageQueue::Merge::MouseMove);
}

void MainWindow::Native::OnMouseButton(const SDL_Event& e) {
    InputState& in = InputState::Global();
    int physical;
    switch (e.button.button) {
    case SDL_BUTTON_LEFT:
        physical = VK_LBUTTON;
        break;
    case SDL_BUTTON_RIGHT:
        physical = VK_RBUTTON;
        break;
    case SDL_BUTTON_MIDDLE:
        physical = VK_MBUTTON;
        break;
    case SDL_BUTTON_X1:
        physical = VK_XBUTTON1;
        break;
    case SDL_BUTTON_X2:
        physical = VK_XBUTTON2;
        break;
    default:
        return;
    }
    // A click somewhere else first moves the cursor there.
    const Point p = w.ClampToClip({e.button.x, e.button.y});
    // Posted before the button state changes, so the move still carries the flags from before the
    // click.
    if (p != in.CursorClient()) {
        in.SetCursorClient(p);
        w.Queue()->PostInput(&w, WM_MOUSEMOVE, w.MouseFlags(), MakeLParam(p.x, p.y),
                             MessageQueue::Merge::MouseMove);
    }
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    // Must come before MouseFlags below: a down message includes its own button and an up message
    // does not, and ApplyRetrieved reads the button's state from that.
    in.SetPhysical(physical, down);

    int logical = physical;
    if (in.SwapButtons() && physical == VK_LBUTTON)
        logical = VK_RBUTTON;
    else if (in.SwapButtons() && physical == VK_RBUTTON)
        logical = VK_LBUTTON;
    // Every second click of a series is a double click: four quick clicks give down, double, down,
    // double.
    const bool dbl = down && w.m_doubleClicks && e.button.clicks >= 2 && e.button.clicks % 2 == 0;
    uint32_t base; // the button's DOWN message; UP and DBLCLK follow it
    WParam extra = 0;
    switch (logical) {
    case VK_LBUTTON:
        base = WM_LBUTTONDOWN;
        break;
    case VK_RBUTTON:
        base = WM_RBUTTONDOWN;
        break;
    case VK_MBUTTON:
        base = WM_MBUTTONDOWN;
        break;
    default:
        base = WM_XBUTTONDOWN;
        // Both extra buttons share one message, and the high word tells which one it is.
        extra = MakeWParam(0, logical == VK_XBUTTON1 ? XBUTTON1 : XBUTTON2);
        break;
    }
    // Relies on the message numbers being consecutive: for the left button, 0x201 is down, 0x202
    // up and 0x203 a double click.
    const uint32_t message = down ? (dbl ? base + 2 : base) : base + 1;
    w.Queue()->PostInput(&w, message, w.MouseFlags() | extra, MakeLParam(p.x, p.y));
}

void MainWindow::Native::OnMouseWheel(const SDL_Event& e) {
    int notches = e.wheel.y;
    // Systems with reversed scrolling report the opposite sign, which is undone here.
    if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    if (notches == 0) return;
    // The delta travels in a signed 16-bit high word. One notch towards the user gives -120, and
    // 300 notches forward, 36000, are cut to 32767 so that the sign does not flip.
    const int delta = std::clamp(notches * WHEEL_DELTA, -32768, 32767);
    // The wheel message carries the cursor in screen coordinates.
    const Point screen = w.ClientToScreen(InputState::Global().CursorClient());
    w.Queue()->PostInput(&w, WM_MOUSEWHEEL, MakeWParam(static_cast<int>(w.MouseFlags()), delta),
                         MakeLParam(screen.x, screen.y));
}

// ---- key state and cursor ----

int16_t GetAsyncKeyState(int vk) {
    // Pumping first lets a loop that only polls keys see new input without retrieving messages.
    // The events also post their messages, which stay queued.
    MainWindow::PumpIfOwner();
    return InputState::Global().IsPhysicalDown(vk) ? static_cast<int16_t>(0x8000) : 0;
}

Point GetCursorPos() {
    MainWindow::PumpIfOwner();
    const Point client = InputState::Global().CursorClient();
    MainWindow* w = MainWindow::Current();
    // Without a window there is no origin to add, so the stored point is returned unchanged.
    return w ? w->ClientToScreen(client) : client;
}

// Null frees the cursor. A rectangle with its edges reversed is refused and the old clip stays,
// while an empty one is accepted.
bool ClipCursor(const Rect* screenRect) {
    InputState& in = InputState::Global();
    MainWindow* w = MainWindow::Current();
    SDL_Window* native = w ? w->GetNative().window : nullptr;
    if (!screenRect) {
        in.SetClip(std::nullopt);
        if (native) SDL_SetWindowMouseRect(native, nullptr);
        return true;
    }
    const Rect r = *screenRect;
    if (r.right < r.left || r.bottom < r.top) return false;
    in.SetClip(r);
    // With no window the clip is only remembered; ClampToClip applies it to later mouse events.
    if (!native) return true;
    // Brings the recorded position inside at once, without posting a mouse move.
    in.SetCursorClient(w->ClampToClip(in.CursorClient()));
    const Point o = w->ClientOrigin();
    // SDL expects the area relative to the window and as a width and height, not as screen edges.
    const SDL_Rect area{r.left - o.x, r.top - o.y, r.right - r.left, r.bottom - r.top};
    return SDL_SetWindowMouseRect(native, &area) == 0;
}

// Calls add up: after two hides the count is -2, and it takes two shows to bring the cursor back.
int ShowCursor(bool show) {
    const int count = InputState::Global().AddCursorCount(show ? 1 : -1);
    // Before the video system is up only the count changes, and Create applies it later.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(count >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return count;
}

} // namespace ky
