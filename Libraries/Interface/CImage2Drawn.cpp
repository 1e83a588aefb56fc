/*
 * Provides the 30 per cent shading helpers and three simple images: a filled rectangle, an outline
 * and a framed text background. Their surfaces are at least 8 pixels each way, so a smaller fill
 * or outline sits in the top left corner and the rest takes the transparent key colour.
 */
#include "Interface/CImage2Drawn.h"

#include "Display2/CLockedSurface.h"
#include "Interface/SurfaceLines.h"

#include <algorithm>

namespace {

// Each of the three low bytes through `f`.
template <class F>
uint32_t DrawnEachChannel(uint32_t colour, F f) {
    // Starts from zero and handles 24 bits, so the top byte of the input is dropped.
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= static_cast<uint32_t>(f(static_cast<int32_t>((colour >> shift) & 0xFF))) << shift;
    return out;
}

// Makes the key transparent and fills the whole surface with it.
void DrawnKeyGround(CLockedSurface& surface) {
    const uint16_t key = surface.ConvertColor(kControlKeyColour);
    surface.SetTransparentColor(key);
    surface.FillRect(key, surface.GetArea());
}

bool DrawnSizeDiffers(const CLockedSurface& surface, int32_t width, int32_t height) {
    return SurfaceSize(surface) != CKyPoint(width, height);
}

} // namespace

uint32_t Lighten30(uint32_t colour) {
    // The share is rounded down: 176 gains 52 and gives 228. The cap turns 260, from 200, into 255
    // and keeps a channel from spilling into the next.
    return DrawnEachChannel(colour, [](int32_t b) { return std::min(255, b + b * 30 / 100); });
}

uint32_t Darken30(uint32_t colour) {
    // This does not undo Lighten30: 228 loses 68 and gives 160, not 176.
    return DrawnEachChannel(colour, [](int32_t b) { return std::max(0, b - b * 30 / 100); });
}

CImage2Fill::CImage2Fill(int32_t width, int32_t height)
    : CKyImage2Surface16(std::max(width, 8), std::max(height, 8), 1, 255), m_width(width), m_height(height) {}

void CImage2Fill::SetColor(const uint32_t& colour) {
    m_colour = colour;
    SetDirty(true);
}

void CImage2Fill::WritePixels(CLockedSurface& surface) {
    // The surface differs when a side was raised to 8: a 3 by 20 fill gets an 8 by 20 surface, and
    // the 5 spare columns must be keyed out.
    if (DrawnSizeDiffers(surface, m_width, m_height)) DrawnKeyGround(surface);
    surface.FillRect(surface.ConvertColor(m_colour), CKyRect(0, 0, m_width, m_height));
    SetDirty(false);
}

CImage2Outline::CImage2Outline(const CKyPoint& size, const uint32_t& colour, int32_t alpha)
    : CKyImage2Surface16(std::max(size.x, 8), std::max(size.y, 8), 0, static_cast<uint16_t>(alpha)),
      m_colour(colour), m_size(size) {}

void CImage2Outline::WritePixels(CLockedSurface& surface) {
    DrawnKeyGround(surface);
    // Cleared before the early return, so an empty outline also counts as painted.
    SetDirty(false);
    if (m_size.x == 0 || m_size.y == 0) return;
    const CKyRect& a = surface.GetArea();
    // The frame takes its last column and row, not a size, hence the - 1.
    SurfaceFrame(surface, a.x1, a.y1, a.x1 + m_size.x - 1, a.y1 + m_size.y - 1,
                 surface.ConvertColor(m_colour));
}

CImage2TextBackground::CImage2TextBackground(int32_t width, int32_t height, bool light)
    : CKyImage2Surface16(std::max(width + 4, 8), std::max(height + 4, 8), 1, 255),
      m_fill(light ? 0xC1DCEA : 0xC5DCE6), m_width(std::max(width + 4, 8)),
      m_height(std::max(height + 4, 8)) {}

void CImage2TextBackground::WritePixels(CLockedSurface& surface) {
    surface.SetTransparentColor(CLockedSurface::kNoColor);
    // Must follow the line above, since the key ground replaces the transparent colour set there.
    if (DrawnSizeDiffers(surface, m_width, m_height)) DrawnKeyGround(surface);
    if (m_width != 0 && m_height != 0) {
        surface.FillRect(surface.ConvertColor(m_fill), CKyRect(0, 0, m_width, m_height));
        const CKyRect& a = surface.GetArea();
        SurfaceFrame(surface, a.x1, a.y1, a.x1 + m_width - 1, a.y1 + m_height - 1,
                     surface.ConvertColor(0x485154));
    }
    SetDirty(false);
}
