#pragma once
// Texture surfaces of a display filled the way the renderer fills them: made by the display, written
// through its staging surface (a decompressor) and loaded from there.
#include "Display2/IKyRasterizer.h"

#include <cstdint>
#include <vector>

namespace kytest {

// 16-bit pixels in the display's texture format, `width` columns, `key` the transparent colour
// (CLockedSurface::kNoColor for none). Empty when the display refuses; a refused load fails the test.
refcount_ptr<CDisplaySurface> UploadTexture16(IKyRasterizer& display, const std::vector<uint16_t>& pixels,
                                              int32_t width, uint16_t blend, uint32_t key);
// 8-bit indices into `palette` (256 entries of red, green, blue and a spare byte), index `key`
// transparent.
refcount_ptr<CDisplaySurface> UploadTexture8(IKyRasterizer& display, const std::vector<uint8_t>& indices,
                                             int32_t width, const uint8_t* palette, uint16_t blend,
                                             uint32_t key);

} // namespace kytest
