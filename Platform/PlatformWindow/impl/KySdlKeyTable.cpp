/*
 * Turns an SDL key into a virtual-key code and its extended bit by trying the number-pad table,
 * then the key's sym, then its scancode. A sym that wraps a scancode goes through the position
 * table and one that is a character through the character table; if that gives no code, the
 * position table is asked again with the physical scancode. The left- or right-hand code of a
 * modifier comes from a separate switch, because the tables give both sides of Shift, Ctrl and Alt
 * the same plain code. No state is kept between calls.
 */
#include "PlatformWindow/impl/KySdlKeyTable.h"

#include "PlatformWindow/KyVirtualKeys.h"

namespace ky {
namespace {

// Keys identified by their position.
VirtualKey FromScancode(int sc) {
    // The range tests rest on SDL numbering these scancodes in the same unbroken order as the
    // codes: SDL_SCANCODE_C is 2 past A and gives VK_A + 2, which is 'C'.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return {VK_A + (sc - SDL_SCANCODE_A)};
    // SDL numbers 0 after 9, as on the keyboard row, so 0 has its own case below. Taken into this
    // range it would give '1' + 9, which is ':'.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return {'1' + (sc - SDL_SCANCODE_1)};
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return {VK_F1 + (sc - SDL_SCANCODE_F1)};
    // F13 doesn't follow F12 in SDL's numbering, hence a second range. The codes do run on, so F13
    // is VK_F1 + 12 and F24 is VK_F1 + 23.
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) return {VK_F1 + 12 + (sc - SDL_SCANCODE_F13)};
    switch (sc) {
    case SDL_SCANCODE_0:
        return {'0'};
    case SDL_SCANCODE_RETURN:
        return {VK_RETURN};
    case SDL_SCANCODE_RETURN2:
        return {VK_RETURN};
    case SDL_SCANCODE_ESCAPE:
        return {VK_ESCAPE};
    case SDL_SCANCODE_BACKSPACE:
        return {VK_BACK};
    case SDL_SCANCODE_TAB:
        return {VK_TAB};
    case SDL_SCANCODE_SPACE:
        return {VK_SPACE};
    case SDL_SCANCODE_MINUS:
        return {VK_OEM_MINUS};
    case SDL_SCANCODE_EQUALS:
        return {VK_OEM_PLUS};
    case SDL_SCANCODE_LEFTBRACKET:
        return {VK_OEM_4};
    case SDL_SCANCODE_RIGHTBRACKET:
        return {VK_OEM_6};
    case SDL_SCANCODE_BACKSLASH:
        return {VK_OEM_5};
    case SDL_SCANCODE_NONUSHASH:
        return {VK_OEM_5};
    case SDL_SCANCODE_SEMICOLON:
        return {VK_OEM_1};
    case SDL_SCANCODE_APOSTROPHE:
        return {VK_OEM_7};
    case SDL_SCANCODE_GRAVE:
        return {VK_OEM_3};
    case SDL_SCANCODE_COMMA:
        return {VK_OEM_COMMA};
    case SDL_SCANCODE_PERIOD:
        return {VK_OEM_PERIOD};
    case SDL_SCANCODE_SLASH:
        return {VK_OEM_2};
    case SDL_SCANCODE_NONUSBACKSLASH:
        return {VK_OEM_102};
    case SDL_SCANCODE_CAPSLOCK:
        return {VK_CAPITAL};
    case SDL_SCANCODE_PRINTSCREEN:
        return {VK_SNAPSHOT, true};
    case SDL_SCANCODE_SCROLLLOCK:
        return {VK_SCROLL};
    case SDL_SCANCODE_PAUSE:
        return {VK_PAUSE};
    // The extended bit sets the navigation block apart from the number pad, whose keys give the
    // same codes without it while Num Lock is off.
    case SDL_SCANCODE_INSERT:
        return {VK_INSERT, true};
    case SDL_SCANCODE_HOME:
        return {VK_HOME, true};
    case SDL_SCANCODE_PAGEUP:
        return {VK_PRIOR, true};
    case SDL_SCANCODE_DELETE:
        return {VK_DELETE, true};
    case SDL_SCANCODE_END:
        return {VK_END, true};
    case SDL_SCANCODE_PAGEDOWN:
        return {VK_NEXT, true};
    case SDL_SCANCODE_RIGHT:
        return {VK_RIGHT, true};
    case SDL_SCANCODE_LEFT:
        return {VK_LEFT, true};
    case SDL_SCANCODE_DOWN:
        return {VK_DOWN, true};
    case SDL_SCANCODE_UP:
        return {VK_UP, true};
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return {VK_NUMLOCK, true};
    case SDL_SCANCODE_KP_DIVIDE:
        return {VK_DIVIDE, true};
    case SDL_SCANCODE_KP_MULTIPLY:
        return {VK_MULTIPLY};
    case SDL_SCANCODE_KP_MINUS:
        return {VK_SUBTRACT};
    case SDL_SCANCODE_KP_PLUS:
        return {VK_ADD};
    // Same code as the main Enter key; the extended bit alone tells the two apart.
    case SDL_SCANCODE_KP_ENTER:
        return {VK_RETURN, true};
    case SDL_SCANCODE_KP_COMMA:
        return {VK_SEPARATOR};
    case SDL_SCANCODE_KP_CLEAR:
        return {VK_CLEAR};
    case SDL_SCANCODE_CLEAR:
        return {VK_CLEAR};
    case SDL_SCANCODE_APPLICATION:
        return {VK_APPS, true};
    case SDL_SCANCODE_HELP:
        return {VK_HELP};
    case SDL_SCANCODE_SELECT:
        return {VK_SELECT};
    case SDL_SCANCODE_EXECUTE:
        return {VK_EXECUTE};
    case SDL_SCANCODE_CANCEL:
        return {VK_CANCEL};
    case SDL_SCANCODE_SLEEP:
        return {VK_SLEEP};
    case SDL_SCANCODE_LCTRL:
        return {VK_CONTROL};
    case SDL_SCANCODE_RCTRL:
        return {VK_CONTROL, true};
    case SDL_SCANCODE_LSHIFT:
        return {VK_SHIFT};
    // Unlike right Ctrl and right Alt, right Shift has no extended bit, so this result equals that
    // of left Shift. SidedVirtualKey tells them apart.
    case SDL_SCANCODE_RSHIFT:
        return {VK_SHIFT};
    case SDL_SCANCODE_LALT:
        return {VK_MENU};
    case SDL_SCANCODE_RALT:
        return {VK_MENU, true};
    case SDL_SCANCODE_LGUI:
        return {VK_LWIN, true};
    case SDL_SCANCODE_RGUI:
        return {VK_RWIN, true};
    case SDL_SCANCODE_MUTE:
        return {VK_VOLUME_MUTE, true};
    case SDL_SCANCODE_VOLUMEDOWN:
        return {VK_VOLUME_DOWN, true};
    case SDL_SCANCODE_VOLUMEUP:
        return {VK_VOLUME_UP, true};
    case SDL_SCANCODE_AUDIONEXT:
        return {VK_MEDIA_NEXT_TRACK, true};
    case SDL_SCANCODE_AUDIOPREV:
        return {VK_MEDIA_PREV_TRACK, true};
    case SDL_SCANCODE_AUDIOSTOP:
        return {VK_MEDIA_STOP, true};
    case SDL_SCANCODE_AUDIOPLAY:
        return {VK_MEDIA_PLAY_PAUSE, true};
    default:
        return {};
    }
}

// Keys identified by the character the layout gives them.
VirtualKey FromCharacter(SDL_Keycode sym) {
    // SDL names a letter key by its lower-case character even while Shift is down, so capitals
    // need no range. 'q' is 16 past 'a' and gives VK_A + 16, which is 'Q'.
    if (sym >= 'a' && sym <= 'z') return {VK_A + (sym - 'a')};
    if (sym >= '0' && sym <= '9') return {VK_0 + (sym - '0')};
    switch (sym) {
    case SDLK_RETURN:
        return {VK_RETURN};
    case SDLK_ESCAPE:
        return {VK_ESCAPE};
    case SDLK_BACKSPACE:
        return {VK_BACK};
    case SDLK_TAB:
        return {VK_TAB};
    case SDLK_SPACE:
        return {VK_SPACE};
    // SDLK_DELETE is the character 127, not a wrapped scancode, so the Delete key is met here and
    // needs the same extended bit as in the position table.
    case SDLK_DELETE:
        return {VK_DELETE, true};
    case ';':
        return {VK_OEM_1};
    case '=':
        return {VK_OEM_PLUS};
    case ',':
        return {VK_OEM_COMMA};
    case '-':
        return {VK_OEM_MINUS};
    case '.':
        return {VK_OEM_PERIOD};
    case '/':
        return {VK_OEM_2};
    case '`':
        return {VK_OEM_3};
    case '[':
        return {VK_OEM_4};
    case '\\':
        return {VK_OEM_5};
    case ']':
        return {VK_OEM_6};
    case '\'':
        return {VK_OEM_7};
    // A character without a case gives code 0, which sends the caller on to the key's position.
    default:
        return {};
    }
}

// The number-pad keys that change meaning with Num Lock: digit and decimal point while it is on,
// the navigation keys (not extended, as they are not the separate navigation block) while it is off.
bool NumberPad(const SDL_Keysym& key, VirtualKey& out) {
    static constexpr struct {
        SDL_Scancode sc;
        int on, off;
    } pad[] = {
        {SDL_SCANCODE_KP_0, VK_NUMPAD0 + 0, VK_INSERT},  {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, VK_END},
        {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, VK_DOWN},    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, VK_NEXT},
        {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, VK_LEFT},    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, VK_CLEAR},
        {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, VK_RIGHT},   {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, VK_HOME},
        {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, VK_UP},      {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, VK_PRIOR},
        {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, VK_DELETE},
    };
    // Num Lock is read from the modifiers stored with the key itself. Scancode KP_7 gives
    // VK_NUMPAD0 + 7 with it on and VK_HOME with it off, the extended bit staying false both
    // times.
    for (const auto& p : pad) {
        if (p.sc == key.scancode) {
            out = {(key.mod & KMOD_NUM) ? p.on : p.off, false};
            return true;
        }
    }
    return false;
}

} // namespace

VirtualKey VirtualKeyFromSdl(const SDL_Keysym& key) {
    VirtualKey vk;
    // Has to come first: the position table has no entries for the pad's digits and point, so
    // without this step they would end up with code 0.
    if (NumberPad(key, vk)) return vk;
    // SDL forms the sym of a key that has no character by setting this bit on a scancode. Clearing
    // the bit gives back the scancode the layout assigns, which can differ from the physical one.
    if (key.sym & SDLK_SCANCODE_MASK) {
        vk = FromScancode(key.sym & ~SDLK_SCANCODE_MASK);
    } else if (key.sym != SDLK_UNKNOWN) {
        vk = FromCharacter(key.sym);
    }
    // Catches an unknown sym as well as a character without a case. On a French layout the second
    // key of the digit row types an accented e, which has none, so its position makes it '2'.
    if (vk.vk == 0) vk = FromScancode(key.scancode);
    return vk;
}

// Goes by the physical key, not the layout: a Caps Lock key remapped to left Ctrl gives VK_CONTROL
// above but 0 here.
int SidedVirtualKey(SDL_Scancode scancode) {
    switch (scancode) {
    case SDL_SCANCODE_LSHIFT:
        return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT:
        return VK_RSHIFT;
    case SDL_SCANCODE_LCTRL:
        return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL:
        return VK_RCONTROL;
    case SDL_SCANCODE_LALT:
        return VK_LMENU;
    case SDL_SCANCODE_RALT:
        return VK_RMENU;
    default:
        return 0;
    }
}

} // namespace ky
