/*
 * Maps the four keys that type control characters to their codes, and other virtual keys to 0.
 */
#include "PlatformWindow/KyKeyCharacter.h"

#include "PlatformWindow/KyVirtualKeys.h"

namespace ky {

uint8_t ControlCharacterOfKey(int vk) {
    switch (vk) {
    case VK_RETURN:
        return '\r';
    case VK_BACK:
        return '\b';
    case VK_TAB:
        return '\t';
    case VK_ESCAPE:
        return 27;
    default:
        return 0;
    }
}

} // namespace ky
