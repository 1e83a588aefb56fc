#pragma once
// The process-wide state of keys, mouse buttons and cursor, kept the way the engine asks for it:
// the physical ("asynchronous") state, which follows the input as it arrives, and the state as of
// the last input message the program retrieved, which moves in step with the message queue.
#include "PlatformWindow/KyMsg.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

namespace ky {

class InputState {
public:
    static InputState& Global();

    // All keys and buttons up, nothing toggled, the cursor at the client origin.
    void Reset();

    // Physical state: keys by their code (the modifiers also by side), mouse buttons by the
    // physical button (VK_LBUTTON is the left button even when the buttons are swapped).
    void SetPhysical(int vk, bool down);
    bool IsPhysicalDown(int vk) const;

    // Brings the retrieved-message state up to a key or mouse message as it leaves the queue.
    // `sidedVk` names the left- or right-hand modifier of a modifier key message.
    void ApplyRetrieved(const Msg& msg, int sidedVk);
    bool IsRetrievedDown(int vk) const;
    bool IsToggled(int vk) const;
    // The character (Windows-1252) the key's last retrieved key-down typed; 0 for none.
    uint8_t RetrievedCharacter(int vk) const;

    // Whether the mouse's left and right buttons swap their meaning (a user setting). Mouse
    // messages and the button flags speak of the logical buttons; the physical state does not swap.
    bool SwapButtons() const { return m_swap.load(); }
    void SetSwapButtons(bool swap) { m_swap.store(swap); }

    // The cursor in client coordinates of the main window, as last seen in the input.
    Point CursorClient() const;
    void SetCursorClient(Point p);

    // The confinement of the cursor in screen coordinates, none when free.
    std::optional<Rect> Clip() const;
    void SetClip(std::optional<Rect> screenRect);

    // The cursor's display counter: shown while it is 0 or more. Returns the new count.
    int AddCursorCount(int delta);
    int CursorCount() const { return m_cursorCount.load(); }

private:
    static constexpr uint8_t kDown = 0x80;
    static constexpr uint8_t kToggled = 0x01;
    void SetRetrieved(int vk, bool down, bool toggleOnPress);

    std::array<std::atomic<uint8_t>, 256> m_physical{};
    std::array<std::atomic<uint8_t>, 256> m_retrieved{};
    std::array<std::atomic<uint8_t>, 256> m_character{};
    std::atomic<bool> m_swap{false};
    std::atomic<int> m_cursorCount{0};
    mutable std::mutex m_mutex;
    Point m_cursor;
    std::optional<Rect> m_clip;
};

// The Windows key-state query of the retrieved messages. Bit 15 (the result is negative) is set
// while the key is down, bit 0 while the key is toggled (every press flips it). Mouse buttons are
// keys VK_LBUTTON ... VK_XBUTTON2, the logical ones of the retrieved messages. The physical state's
// query, GetAsyncKeyState, is the main window's, since it takes in the window's waiting input.
int16_t GetKeyState(int vk);
// The character (Windows-1252) of the last key-down message of `vk` the program retrieved, as
// ToAscii answers from the key state: 0 when that key typed none.
uint8_t KeyCharacter(int vk);
bool GetSwapMouseButtons();
void SetSwapMouseButtons(bool swap);

} // namespace ky
