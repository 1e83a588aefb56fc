#pragma once
// The displays of the window system and their modes, for the display devices' lists. With
// KY_HEADLESS=1 they are those of the display system's dummy driver.
#include <string>
#include <vector>

namespace ky {

struct DisplayModeInfo {
    int width = 0;
    int height = 0;
    int refreshRate = 0; // hertz, 0 when unknown
    int bitsPerPixel = 0;
};

// Whether the display system starts (it is started and stopped again).
bool DisplaySystemStarts();
// The names of the displays, the primary one first; empty when the display system does not start.
std::vector<std::string> DisplayNames();
// The modes of a display; empty for a display that does not exist.
std::vector<DisplayModeInfo> DisplayModes(int display);

} // namespace ky
