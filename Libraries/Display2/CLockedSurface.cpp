/*
 * Writes pixels into memory that someone else has locked, in one of two layouts chosen by the
 * constructor: one byte or two bytes a pixel. Fills and blits first clip to the area, then address
 * rows from the memory's start by the pitch. The transparent colour is only stored here for the
 * caller to read back; BlitKeyed takes its own key instead.
 */
#include "Display2/CLockedSurface.h"

#include "Display2/CColorConversion.h"
#include "Display2/KyPixelAccess.h"

#include <cstring>

CLockedSurface::CLockedSurface(void* pixels, const CKyRect& area, int32_t, int32_t, int32_t pitch,
                               const uint8_t* palette)
    : m_kind(Kind8), m_pixels(pixels), m_area(area), m_pitch(pitch) {
    if (palette) std::memcpy(m_palette, palette, sizeof m_palette);
}

CLockedSurface::CLockedSurface(void* pixels, const CKyRect& area, int32_t, int32_t, int32_t pitch,
                               uint32_t redMask, uint32_t greenMask, uint32_t blueMask, uint32_t alphaMask)
    : m_kind(Kind16), m_pixels(pixels), m_area(area), m_pitch(pitch), m_redMask(redMask),
      m_greenMask(greenMask), m_blueMask(blueMask), m_alphaMask(alphaMask) {}

bool CLockedSurface::FitsKind(uint32_t color) const {
    // kNoColor fits neither kind, so both callers test for it before they come here.
    return color <= (m_kind == Kind8 ? 0xFFu : 0xFFFFu);
}

void CLockedSurface::SetTransparentColor(uint32_t color) {
    if (color == kNoColor || FitsKind(color)) m_transparent = color;
}

void CLockedSurface::FillRect(uint32_t color, const CKyRect& rect) {
    const CKyRect r = rect.Intersect(m_area);
    if (!m_pixels || r.IsEmpty()) return;
    uint8_t* base = static_cast<uint8_t*>(m_pixels);
    const int32_t width = r.Width();
    if (m_kind == Kind8) {
        // Coordinates count from the start of the memory, not from the corner of the area: with a
        // pitch of 640, pixel (3, 2) is byte 1283 even when the area begins at (2, 2).
        for (int32_t y = r.y1; y < r.y2; ++y)
            std::memset(base + static_cast<int64_t>(m_pitch) * y + r.x1, static_cast<uint8_t>(color), width);
        return;
    }
    // 16-bit rows advance by the pitch rounded down to even.
    const int64_t pitch = m_pitch & ~1;
    const uint16_t pixel = static_cast<uint16_t>(color);
    uint8_t* first = base + pitch * r.y1 + int64_t{2} * r.x1;
    // A pixel with two equal bytes, such as 0x7B7B, can be set bytewise. For 0x1234 memset would
    // write the wrong value, so the first row is stored pixel by pixel and then copied to the
    // others.
    if ((pixel & 0xFF) == (pixel >> 8)) {
        for (int32_t y = r.y1; y < r.y2; ++y)
            std::memset(first + pitch * (y - r.y1), pixel & 0xFF, int64_t{2} * width);
        return;
    }
    for (int32_t x = 0; x < width; ++x)
        kypix::Store16(first + 2 * x, pixel);
    for (int32_t y = r.y1 + 1; y < r.y2; ++y)
        std::memcpy(first + pitch * (y - r.y1), first, int64_t{2} * width);
}

void CLockedSurface::BlitKeyed(const void* src, const CKyRect& srcRect, int32_t srcPitch, uint32_t key,
                               const CKyPoint& dstPos) {
    if (!src || !m_pixels || srcRect.x2 < srcRect.x1 || srcRect.y2 < srcRect.y1) return;
    // A key too wide for the kind could match no pixel; the blit is dropped as a whole, not done
    // without a key.
    if (key != kNoColor && !FitsKind(key)) return;
    int32_t sx = srcRect.x1, sy = srcRect.y1, dx = dstPos.x, dy = dstPos.y;
    int32_t w = srcRect.Width(), h = srcRect.Height();
    if (!ClipBlitRect(sx, sy, dx, dy, w, h, m_area)) return;
    const int bytes = m_kind == Kind8 ? 1 : 2;
    for (int32_t row = 0; row < h; ++row) {
        const uint8_t* s = static_cast<const uint8_t*>(src) + static_cast<int64_t>(srcPitch) * (sy + row) +
                           static_cast<int64_t>(bytes) * sx;
        uint8_t* d = static_cast<uint8_t*>(m_pixels) + static_cast<int64_t>(m_pitch) * (dy + row) +
                     static_cast<int64_t>(bytes) * dx;
        if (key == kNoColor) {
            std::memcpy(d, s, static_cast<size_t>(w) * bytes);
        } else if (bytes == 1) {
            for (int32_t x = 0; x < w; ++x)
                if (s[x] != key) d[x] = s[x];
        } else {
            for (int32_t x = 0; x < w; ++x) {
                const uint16_t p = kypix::Load16(s + 2 * x);
                if (p != key) kypix::Store16(d + 2 * x, p);
            }
        }
    }
}

uint16_t CLockedSurface::ConvertColor(uint32_t color) const {
    if (m_kind != Kind16) return 0;
    // Red is the lowest byte: 0x00FF8040 passes red 0x40, green 0x80 and blue 0xFF.
    return CColorConversion::PackRGB(static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8),
                                     static_cast<uint8_t>(color >> 16));
}

void CLockedSurface::GetMasks(uint32_t* red, uint32_t* green, uint32_t* blue, uint32_t* alpha) const {
    if (red) *red = m_redMask;
    if (green) *green = m_greenMask;
    if (blue) *blue = m_blueMask;
    if (alpha) *alpha = m_alphaMask;
}
