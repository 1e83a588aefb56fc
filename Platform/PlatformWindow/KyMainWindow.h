#pragma once
// The program's one main window, a display-system (SDL2) window. It is made hidden and placed
// later, windowed or full screen. The thread that makes it is its UI thread: while that thread
// retrieves messages, the display system's events become the window's messages (activation, size,
// paint, close requests, keys with virtual-key codes and repeat counts, mouse moves, buttons and
// wheel), and its timers tick from the display system's timer thread, which only posts. With
// KY_HEADLESS=1 it runs on the display system's dummy driver, and input pushed as display-system
// events takes the same road as real input.
#include "PlatformWindow/KyMessageQueue.h"
#include "PlatformWindow/KyWindow.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ky {

class MainWindow : public Window, private MessageQueue::Pump {
public:
    // Makes the hidden main window (at (0, 0), client 128 x 128) on the calling thread. Null when
    // the display system or the window cannot be made, or while another main window exists.
    static std::unique_ptr<MainWindow> Create(std::string_view title);
    // The main window while one exists (destroyed or not), else null.
    static MainWindow* Current();
    // Takes in the waiting display events when called on the main window's thread.
    static void PumpIfOwner();

    ~MainWindow() override;

    // Everything below: the main window's thread only.
    const std::string& Title() const { return m_title; }
    void SetTitle(std::string_view title);

    // The size of the screen (the desktop of the window's display).
    Point ScreenSize() const;
    // The outer rectangle (frame included) in screen coordinates.
    Rect GetWindowRect() const;
    // The client area: (0, 0) to its width and height.
    Rect GetClientRect() const;
    Point ClientToScreen(Point p) const;
    Point ScreenToClient(Point p) const;
    // The cursor in client coordinates, as of the latest input (waiting input taken in first).
    Point CursorClientPos();

    // Windowed: sizes the client area to `clientSize`, centres the outer window on the screen,
    // shows and paints it. False when the size is empty or larger than the screen, or when the
    // client area does not come out at exactly that size.
    bool PlaceWindowed(Point clientSize);
    // Full screen: no caption or frame, covering the screen; shows and paints it.
    bool PlaceFullScreen();
    bool IsFullScreen() const { return m_fullScreen; }
    void Show();
    // Minimises the window (a full-screen one gives the desktop back).
    void Minimize();
    bool IsVisible() const { return m_visible; }
    // The window has the input focus (is the foreground window).
    bool IsForeground() const;
    bool IsIconic() const { return m_sizeState == SIZE_MINIMIZED; }
    // Flashes the caption (on) or stops it; returns the previous state.
    bool Flash(bool on);
    // Whether a second click in quick succession gives the double-click messages (off: a second
    // press is an ordinary press).
    void SetDoubleClicks(bool on) { m_doubleClicks = on; }

    // Presents a block of 16-bit RGB565 pixels (rows `pitchBytes` apart) scaled to the client area;
    // mouse positions are then reported in the block's pixels. False on bad arguments or failure.
    bool PresentRgb565(const uint16_t* pixels, int width, int height, int pitchBytes);
    // The same for RGB555 pixels (bit 15 unused).
    bool PresentRgb555(const uint16_t* pixels, int width, int height, int pitchBytes);
    // Fills the client area with black.
    bool FillBlack();

    // Turns every waiting display event into messages (the message retrieval does this itself).
    void PumpEvents() override;

    // The display system's side of the window (its window, renderer and events). Complete only in
    // impl/KyMainWindowNative.h, which this service and its tests see and nothing above them.
    struct Native;
    Native& GetNative() const { return *m_native; }

private:
    explicit MainWindow(std::string_view title);

    bool ExternalTimers() const override { return true; }
    bool StartExternalTimer(uint32_t id, uint32_t periodMs, uint64_t serial) override;
    void StopExternalTimer(uint64_t serial) override;
    void OnDestroyed() override;

    void WaitEvents(uint32_t timeoutMs) override;
    void Wake() override;

    Point ClampToClip(Point client) const;
    WParam MouseFlags() const;
    Point ClientOrigin() const;
    bool EnsureRenderer();
    bool Present16(const uint16_t* pixels, int width, int height, int pitchBytes, uint32_t format);
    void ReleaseDisplay();

    std::string m_title;
    std::unique_ptr<Native> m_native;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    uint32_t m_textureFormat = 0;
    bool m_videoInit = false;
    bool m_pumping = false;
    bool m_visible = false;
    bool m_fullScreen = false;
    bool m_focused = false;
    bool m_flashing = false;
    bool m_doubleClicks = false;
    WParam m_sizeState = SIZE_RESTORED;
    std::atomic<bool> m_wakePending{false};

    friend Point GetCursorPos();
    friend bool ClipCursor(const Rect* screenRect);
};

// The cursor position in screen coordinates, as of the latest input.
Point GetCursorPos();
// The Windows query of a key's physical state, as of the latest input: bit 15 (the result is
// negative) is set while the key is down. Mouse buttons are keys VK_LBUTTON ... VK_XBUTTON2, the
// physical buttons. Like GetCursorPos it first takes in the input that is waiting when called on
// the thread that owns the main window.
int16_t GetAsyncKeyState(int vk);
// Confines the cursor to a rectangle in screen coordinates (right and bottom exclusive); null frees
// it. False for a rectangle whose right is left of its left or whose bottom is above its top.
bool ClipCursor(const Rect* screenRect);
// Adds one to (show) or takes one from the cursor's display counter; the system cursor shows
// while the counter is 0 or more. Returns the new counter.
int ShowCursor(bool show);

} // namespace ky
