#pragma once
// Whether the program runs without a display and sound card (tests and CI set KY_HEADLESS=1); every
// platform service asks here, so that the window and the sound layers agree.

namespace ky {

// True when the environment variable KY_HEADLESS is set to anything but "" or "0".
bool IsHeadless();

} // namespace ky
