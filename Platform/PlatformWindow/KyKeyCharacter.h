#pragma once
// The character a key press types. The display system reports a typed character as a text event
// right after its key-down; the window pairs the two and carries the character (Windows-1252) in
// the key-down message, where Windows keeps the scan code (bits 16 to 23 of the second parameter).
// Enter, Backspace, Tab and Escape type their control characters; a key that types nothing, or a
// character the code page lacks, gives 0. KeyCharacter (KyInputState.h) answers it for a key.
#include "PlatformWindow/KyMsg.h"

#include <cstdint>

namespace ky {

inline constexpr int kKeyCharShift = 16;

inline constexpr uint8_t KeyCharFromLParam(LParam l) {
    return static_cast<uint8_t>((static_cast<uintptr_t>(l) >> kKeyCharShift) & 0xFF);
}
inline constexpr LParam WithKeyChar(LParam l, uint8_t ch) {
    return (l & ~(LParam{0xFF} << kKeyCharShift)) | (LParam{ch} << kKeyCharShift);
}

// The control character Enter, Backspace, Tab and Escape type; 0 for other keys.
uint8_t ControlCharacterOfKey(int vk);

} // namespace ky
