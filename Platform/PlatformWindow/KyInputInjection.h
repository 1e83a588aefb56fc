#pragma once
// Input for the main window made by the program itself: each call pushes one display-system event
// into the queue where real input arrives, so that it becomes the window's messages on the same road
// (key table, key state, repeat merging, cursor clip, button swap). Tests and tools drive the
// program with it without a display system header; the presented picture can be read back for them.
#include <cstdint>

namespace ky {

enum class InjectedButton { Left, Right, Middle };
enum class InjectedWindowEvent { FocusGained, FocusLost, Minimized, Restored, Exposed, Close };

// Every function below targets the main window and returns false, pushing nothing, while the display
// system is not initialised or there is no live main window. They may be called from any thread while
// the main window lives; the events turn into messages when its thread next takes in display events.

// A key press or release by virtual-key code, from the key that gives that code under the current
// keyboard layout (Num Lock on). The left- and right-hand codes (VK_LSHIFT ... VK_RMENU) pick that
// side's key; VK_SHIFT, VK_CONTROL and VK_MENU the left one. `repeat` marks an auto-repeat press.
// False for a code that no key gives.
bool InjectKey(int vk, bool down, bool repeat = false);
// Types one character (Windows-1252) as a keyboard does: the key that types it goes down with the
// character's text event and up again, Shift held around it for a capital letter. Enter, Backspace,
// Tab and Escape ('\r', '\b', '\t', 27) are their keys without text; a character no key of the
// layout types comes from the spare key of 102-key keyboards. False for 0 and other control bytes.
bool InjectCharacter(uint8_t ch);
// The cursor moved to a point in client coordinates.
bool InjectMouseMotion(int x, int y);
// A button pressed or released at a point in client coordinates; `clicks` counts quick successive
// presses (2 for the second of a double click).
bool InjectMouseButton(InjectedButton button, bool down, int x, int y, int clicks = 1);
// Wheel notches, positive away from the user. `flipped`: the system reports the turn with its
// direction reversed (natural scrolling), as some touch pads do.
bool InjectWheel(int notches, bool flipped = false);
bool InjectWindowEvent(InjectedWindowEvent event);

// The colour (0xRRGGBB) of a pixel of the main window's client area as last presented. False outside
// the client area, before the first picture, or when the display system keeps the picture where it
// cannot be read (only its software renderer, the headless one, can). The main window's thread only.
bool ReadPresentedPixel(int x, int y, uint32_t* rgb);

} // namespace ky
