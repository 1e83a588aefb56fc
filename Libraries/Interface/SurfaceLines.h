#pragma once
// One-pixel lines in a 16-bit pixel value on a locked surface, clipped to the surface's area; the
// drawn control images and the text image outline with them.
#include "KyBase/KyGeometry.h"

#include <cstdint>

class CLockedSurface;

// A horizontal line from (x, y) of `length` pixels.
void SurfaceHLine(CLockedSurface& surface, int32_t x, int32_t y, int32_t length, uint16_t pixel);
// A vertical line from (x, y) of `length` pixels.
void SurfaceVLine(CLockedSurface& surface, int32_t x, int32_t y, int32_t length, uint16_t pixel);
// The frame of the rectangle from (x1, y1) to (x2, y2), both corners included: top row, left
// column, right column, bottom row.
void SurfaceFrame(CLockedSurface& surface, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t pixel);
// One pixel, when it lies in the area.
void SurfacePixel(CLockedSurface& surface, int32_t x, int32_t y, uint16_t pixel);
// The area's size (x2 - x1, y2 - y1).
CKyPoint SurfaceSize(const CLockedSurface& surface);
