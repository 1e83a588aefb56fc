#include "DemoPages/CDemoPages.h"

#include "DemoPages/CDemoPageDisplay.h"
#include "Display2/CDib.h"

std::vector<std::string> CDemoPages::Names() {
    return {"display"};
}

bool CDemoPages::Draw(const std::string& page, IKyRasterizer& display) {
    if (page == "display") return CDemoPageDisplay::Draw(display);
    return false;
}

bool CDemoPages::SaveScreenshot(IKyRasterizer& display, const std::string& path) {
    CDib24 dib;
    if (!dib.Create24(800, 600, true)) return false;
    const CKyRect screen(0, 0, 800, 600);
    if (!display.CaptureScreen24(dib.GetPixels(), dib.GetStride(), &screen)) return false;
    // The capture's first row is the screen's top; a bottom-up bitmap stores it last.
    dib.FlipVertical();
    return dib.WriteBmp(path);
}
