#pragma once
// The window-message model the engine reasons with: one message record, the message numbers and
// the parameter layouts of Windows, kept as our own constants so that the engine's
// message handling can be written against them unchanged. Parameters are pointer-sized.
#include <cstdint>

namespace ky {

class Window;

using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Right and bottom are exclusive.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// One retrieved message. `window` is null for the quit message.
struct Msg {
    Window* window = nullptr;
    uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    uint32_t time = 0; // millisecond clock when the message was queued
};

// Message numbers.
inline constexpr uint32_t WM_NULL = 0x0000;
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_MOVE = 0x0003;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_ACTIVATE = 0x0006;
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr uint32_t WM_NCHITTEST = 0x0084;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr uint32_t WM_XBUTTONDOWN = 0x020B;
inline constexpr uint32_t WM_XBUTTONUP = 0x020C;
inline constexpr uint32_t WM_XBUTTONDBLCLK = 0x020D;
inline constexpr uint32_t WM_ENTERSIZEMOVE = 0x0231;
inline constexpr uint32_t WM_EXITSIZEMOVE = 0x0232;
inline constexpr uint32_t WM_USER = 0x0400;
// Registered message names get ids from here up to 0xFFFF.
inline constexpr uint32_t WM_REGISTERED_FIRST = 0xC000;
inline constexpr uint32_t WM_REGISTERED_LAST = 0xFFFF;

// WM_SYSCOMMAND first parameters.
inline constexpr WParam SC_CLOSE = 0xF060;
inline constexpr WParam SC_KEYMENU = 0xF100;
inline constexpr WParam SC_SCREENSAVE = 0xF140;
inline constexpr WParam SC_MONITORPOWER = 0xF170;

// WM_SIZE first parameters.
inline constexpr WParam SIZE_RESTORED = 0;
inline constexpr WParam SIZE_MINIMIZED = 1;
inline constexpr WParam SIZE_MAXIMIZED = 2;

// WM_ACTIVATE low word of the first parameter; the high word is non-zero when minimised.
inline constexpr WParam WA_INACTIVE = 0;
inline constexpr WParam WA_ACTIVE = 1;

// WM_NCHITTEST results.
inline constexpr LResult HTNOWHERE = 0;
inline constexpr LResult HTCLIENT = 1;
inline constexpr LResult HTCAPTION = 2;

// Button and modifier flags of the mouse messages' first parameter.
inline constexpr WParam MK_LBUTTON = 0x0001;
inline constexpr WParam MK_RBUTTON = 0x0002;
inline constexpr WParam MK_SHIFT = 0x0004;
inline constexpr WParam MK_CONTROL = 0x0008;
inline constexpr WParam MK_MBUTTON = 0x0010;
inline constexpr WParam MK_XBUTTON1 = 0x0020;
inline constexpr WParam MK_XBUTTON2 = 0x0040;

// High word of the X-button messages' first parameter.
inline constexpr uint16_t XBUTTON1 = 1;
inline constexpr uint16_t XBUTTON2 = 2;

// One wheel notch in the high word of WM_MOUSEWHEEL's first parameter.
inline constexpr int WHEEL_DELTA = 120;

// Bits of the key messages' second parameter above the 16-bit repeat count.
inline constexpr LParam KF_EXTENDED = 1 << 24;
inline constexpr LParam KF_ALTDOWN = 1 << 29;
inline constexpr LParam KF_REPEAT = 1 << 30; // the key was already down
inline constexpr LParam KF_UP = static_cast<LParam>(1u << 31);

inline constexpr uint16_t LoWord(uintptr_t v) {
    return static_cast<uint16_t>(v & 0xFFFF);
}
inline constexpr uint16_t HiWord(uintptr_t v) {
    return static_cast<uint16_t>((v >> 16) & 0xFFFF);
}
// Both halves of a 32-bit parameter; values are truncated to 16 bits as on Windows.
inline constexpr LParam MakeLParam(int lo, int hi) {
    return static_cast<LParam>(static_cast<uint32_t>(static_cast<uint16_t>(lo)) |
                               (static_cast<uint32_t>(static_cast<uint16_t>(hi)) << 16));
}
inline constexpr WParam MakeWParam(int lo, int hi) {
    return static_cast<WParam>(static_cast<uint32_t>(MakeLParam(lo, hi)));
}
// The signed 16-bit halves, as the position of a mouse message is read.
inline constexpr int GetXLParam(LParam l) {
    return static_cast<int16_t>(LoWord(static_cast<uintptr_t>(l)));
}
inline constexpr int GetYLParam(LParam l) {
    return static_cast<int16_t>(HiWord(static_cast<uintptr_t>(l)));
}
// The signed wheel distance of WM_MOUSEWHEEL (multiples of WHEEL_DELTA, positive away from the user).
inline constexpr int GetWheelDelta(WParam w) {
    return static_cast<int16_t>(HiWord(w));
}
// The repeat count of a key message.
inline constexpr unsigned GetRepeatCount(LParam l) {
    return LoWord(static_cast<uintptr_t>(l));
}

} // namespace ky
