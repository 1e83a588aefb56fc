/*
 * Holds a flat map picture as tightly packed 16-bit pixels. The base constructor checks the source
 * and allocates zeroed pixels; a derived constructor then converts into them, taking a positive
 * width as the sign that the base accepted the source.
 */
#include "Display2/CFlatMapImageBitmap.h"

#include "Display2/CColorConversion.h"

#include <cstddef>

namespace {

// A source whose rows cannot hold the pixels is refused as a whole.
bool FlatMapSourceFits(const void* source, int32_t pitch, const CKyPoint& size, int32_t bytesPerPixel) {
    // The product is widened to 64 bits so that a huge width cannot overflow; a 24-bit picture 5
    // wide needs a pitch of at least 15.
    return source && size.x > 0 && size.y > 0 && int64_t{pitch} >= int64_t{size.x} * bytesPerPixel;
}

} // namespace

CFlatMapImageBitmap::CFlatMapImageBitmap(const void* source, int32_t sourcePitch, const CKyPoint& size,
                                         int32_t bytesPerPixel) {
    if (!FlatMapSourceFits(source, sourcePitch, size, bytesPerPixel)) return;
    m_size = size;
    m_pixels.assign(static_cast<size_t>(size.x) * static_cast<size_t>(size.y), 0);
}

CFlatMapImageBitmap24::CFlatMapImageBitmap24(const void* bgr, int32_t pitch, const CKyPoint& size)
    : CFlatMapImageBitmap(bgr, pitch, size, 3) {
    const CKyPoint s = GetSize();
    if (s.x > 0)
        CColorConversion::BGR24ToPixels(bgr, pitch, Pixels().data(), GetPitch(), CKyRect(0, 0, s.x, s.y));
}

// A missing palette is passed on as a null source, so the base refuses the picture before an index
// is looked up.
CFlatMapImageBitmap8::CFlatMapImageBitmap8(const void* indices, int32_t pitch, const CKyPoint& size,
                                           const uint8_t* palette)
    : CFlatMapImageBitmap(palette ? indices : nullptr, pitch, size, 1) {
    const CKyPoint s = GetSize();
    if (s.x > 0)
        CColorConversion::Palette8ToPixels(indices, pitch, palette, Pixels().data(), GetPitch(),
                                           CKyRect(0, 0, s.x, s.y));
}
