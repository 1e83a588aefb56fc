/*
 * Draws lines, frames and single pixels on a locked surface, each as a filled rectangle one pixel
 * thick whose right and bottom edges are exclusive.
 */
#include "Interface/SurfaceLines.h"

#include "Display2/CLockedSurface.h"

void SurfaceHLine(CLockedSurface& surface, int32_t x, int32_t y, int32_t length, uint16_t pixel) {
    // A zero or negative length draws nothing.
    if (length > 0) surface.FillRect(pixel, CKyRect(x, y, x + length, y + 1));
}

void SurfaceVLine(CLockedSurface& surface, int32_t x, int32_t y, int32_t length, uint16_t pixel) {
    if (length > 0) surface.FillRect(pixel, CKyRect(x, y, x + 1, y + length));
}

void SurfaceFrame(CLockedSurface& surface, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t pixel) {
    // Both corners belong to the frame, hence the + 1: from (0, 0) to (9, 4) the lines are 10 and
    // 5 pixels long.
    SurfaceHLine(surface, x1, y1, x2 - x1 + 1, pixel);
    SurfaceVLine(surface, x1, y1, y2 - y1 + 1, pixel);
    SurfaceVLine(surface, x2, y1, y2 - y1 + 1, pixel);
    SurfaceHLine(surface, x1, y2, x2 - x1 + 1, pixel);
}

void SurfacePixel(CLockedSurface& surface, int32_t x, int32_t y, uint16_t pixel) {
    surface.FillRect(pixel, CKyRect(x, y, x + 1, y + 1));
}

CKyPoint SurfaceSize(const CLockedSurface& surface) {
    const CKyRect& a = surface.GetArea();
    return CKyPoint(a.x2 - a.x1, a.y2 - a.y1);
}
