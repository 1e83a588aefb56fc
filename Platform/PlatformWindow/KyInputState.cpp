/*
 * Keeps two views of the keys and buttons side by side in arrays of atomics indexed by virtual-key
 * code. SetPhysical writes the one that follows raw input; ApplyRetrieved derives the other purely
 * from the contents of a message, and GetKeyState and KeyCharacter answer from that one. Codes
 * outside 1 to 255 are ignored on writing and read as up, untoggled or 0. The cursor and the clip
 * rectangle have several fields, so a mutex guards them where single atomics would not do.
 */
#include "PlatformWindow/KyInputState.h"

#include "PlatformWindow/KyKeyCharacter.h"
#include "PlatformWindow/KyVirtualKeys.h"

namespace ky {

InputState& InputState::Global() {
    static InputState state;
    return state;
}

// The clip rectangle, the swap setting and the cursor count survive; MainWindow::Create reads the
// count right after this call.
void InputState::Reset() {
    for (auto& k : m_physical)
        k.store(0);
    for (auto& k : m_retrieved)
        k.store(0);
    for (auto& k : m_character)
        k.store(0);
    std::lock_guard lock(m_mutex);
    m_cursor = {};
}

void InputState::SetPhysical(int vk, bool down) {
    if (vk <= 0 || vk > 255) return;
    // Stored before the generic codes are worked out below, because those read both sides back.
    // Releasing left Shift while right Shift is held clears VK_LSHIFT but leaves VK_SHIFT down.
    m_physical[vk].store(down ? kDown : 0);
    // The generic modifier codes are down while either side is.
    auto both = [&](int generic, int left, int right) {
        if (vk == left || vk == right)
            m_physical[generic].store((IsPhysicalDown(left) || IsPhysicalDown(right)) ? kDown : 0);
    };
    both(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
    both(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
    both(VK_MENU, VK_LMENU, VK_RMENU);
}

bool InputState::IsPhysicalDown(int vk) const {
    return vk > 0 && vk <= 255 && (m_physical[vk].load() & kDown) != 0;
}

// Keeps the toggle bit across releases and flips it only on a real press: from 0x00, a press gives
// 0x81, the release 0x01, the next press 0x80 and its release 0x00.
void InputState::SetRetrieved(int vk, bool down, bool toggleOnPress) {
    if (vk <= 0 || vk > 255) return;
    uint8_t old = m_retrieved[vk].load();
    uint8_t toggled = old & kToggled;
    if (down && toggleOnPress) toggled ^= kToggled;
    m_retrieved[vk].store(static_cast<uint8_t>((down ? kDown : 0) | toggled));
}

void InputState::ApplyRetrieved(const Msg& msg, int sidedVk) {
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
        // Auto-repeats carry KF_REPEAT, so holding a key flips its toggle once.
        const bool press = down && (msg.lParam & KF_REPEAT) == 0;
        const int vk = static_cast<int>(msg.wParam & 0xFF);
        SetRetrieved(vk, down, press);
        // Key-ups leave the character alone, so it can still be asked for after the release.
        if (down && vk > 0) m_character[vk].store(KeyCharFromLParam(msg.lParam));
        if (sidedVk != 0) {
            SetRetrieved(sidedVk, down, press);
            // The generic code stays down while the other side is still held.
            auto other = [](int s) {
                switch (s) {
                case VK_LSHIFT:
                    return VK_RSHIFT;
                case VK_RSHIFT:
                    return VK_LSHIFT;
                case VK_LCONTROL:
                    return VK_RCONTROL;
                case VK_RCONTROL:
                    return VK_LCONTROL;
                case VK_LMENU:
                    return VK_RMENU;
                default:
                    return VK_LMENU;
                }
            };
            // Works only after the released side was cleared above. The toggle stays as it is,
            // since this is no new press.
            if (!down && IsRetrievedDown(other(sidedVk))) SetRetrieved(vk, true, false);
        }
        break;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
    case WM_XBUTTONDBLCLK:
    case WM_MOUSEWHEEL: {
        // The flags carry the state of every logical button after the event.
        const WParam flags = msg.wParam & 0xFFFF;
        // Moves and wheel turns correct the down bits from their flags but never flip a toggle.
        const bool press = msg.message != WM_MOUSEMOVE && msg.message != WM_MOUSEWHEEL;
        static constexpr struct {
            WParam flag;
            int vk;
        } buttons[] = {{MK_LBUTTON, VK_LBUTTON},
                       {MK_RBUTTON, VK_RBUTTON},
                       {MK_MBUTTON, VK_MBUTTON},
                       {MK_XBUTTON1, VK_XBUTTON1},
                       {MK_XBUTTON2, VK_XBUTTON2}};
        for (const auto& b : buttons) {
            const bool down = (flags & b.flag) != 0;
            // Pressing the right button while the left is held brings both flags; the left one is
            // already down, so only the right one toggles.
            SetRetrieved(b.vk, down, press && down && !IsRetrievedDown(b.vk));
        }
        break;
    }
    default:
        break;
    }
}

bool InputState::IsRetrievedDown(int vk) const {
    return vk > 0 && vk <= 255 && (m_retrieved[vk].load() & kDown) != 0;
}

bool InputState::IsToggled(int vk) const {
    return vk > 0 && vk <= 255 && (m_retrieved[vk].load() & kToggled) != 0;
}

uint8_t InputState::RetrievedCharacter(int vk) const {
    return vk > 0 && vk <= 255 ? m_character[vk].load() : 0;
}

Point InputState::CursorClient() const {
    std::lock_guard lock(m_mutex);
    return m_cursor;
}

void InputState::SetCursorClient(Point p) {
    std::lock_guard lock(m_mutex);
    m_cursor = p;
}

std::optional<Rect> InputState::Clip() const {
    std::lock_guard lock(m_mutex);
    return m_clip;
}

void InputState::SetClip(std::optional<Rect> screenRect) {
    std::lock_guard lock(m_mutex);
    m_clip = screenRect;
}

int InputState::AddCursorCount(int delta) {
    // fetch_add returns the count before the change, so the delta is added again to give each
    // caller its own result.
    return m_cursorCount.fetch_add(delta) + delta;
}

int16_t GetKeyState(int vk) {
    const InputState& s = InputState::Global();
    // Held and toggled gives 0x8001, held alone 0x8000, and toggled but released 1.
    int16_t r = s.IsRetrievedDown(vk) ? static_cast<int16_t>(0x8000) : 0;
    if (s.IsToggled(vk)) r = static_cast<int16_t>(r | 1);
    return r;
}

uint8_t KeyCharacter(int vk) {
    return InputState::Global().RetrievedCharacter(vk);
}

bool GetSwapMouseButtons() {
    return InputState::Global().SwapButtons();
}
void SetSwapMouseButtons(bool swap) {
    InputState::Global().SetSwapButtons(swap);
}

} // namespace ky
