#pragma once
// The pages of the graphics demonstration. A page draws one frame of 800 x 600 pixels straight
// through a display device, from textures it makes and releases itself; the frame can then be
// captured into a 24-bit bitmap file.
#include "Display2/IKyRasterizer.h"

#include <string>
#include <vector>

class CLogFile;

class CDemoPages {
public:
    // The page names, in the order the program shows them by default.
    static std::vector<std::string> Names();
    // Draws one frame of the page; false for an unknown page, a screen smaller than 800 x 600, a
    // display whose format has no converter, or a texture the display would not make.
    static bool Draw(const std::string& page, IKyRasterizer& display);
    // Captures the screen's 800 x 600 pixels into a bottom-up 24-bit bitmap file.
    static bool SaveScreenshot(IKyRasterizer& display, const std::string& path);
};
