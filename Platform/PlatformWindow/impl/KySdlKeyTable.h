#pragma once
// The key table between SDL's keys and the engine's virtual-key codes.
#include <SDL2/SDL_keyboard.h>

namespace ky {

struct VirtualKey {
    int vk = 0;            // 0 when the key has no virtual-key code
    bool extended = false; // the extended-key bit of the key messages
};

// The virtual key of an SDL key. Character keys follow the keyboard layout (the key that types 'q'
// is 'Q' whatever its position); keys whose character has no code of its own fall back to their
// US position. The number-pad digits give the navigation keys while Num Lock is off.
VirtualKey VirtualKeyFromSdl(const SDL_Keysym& key);

// For the modifier keys, the left- or right-hand code (VK_LSHIFT ... VK_RMENU); 0 for other keys.
int SidedVirtualKey(SDL_Scancode scancode);

} // namespace ky
