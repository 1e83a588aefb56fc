/*
 * Paints simple ground pictures straight into a locked 16-bit surface, so that tests can predict
 * each pixel. Tiles, black fills and borders share one walk over the diamond's row spans, which
 * does the clipping and hands each remaining pixel to a small paint function. Colours must be
 * converted in the same format as the surface's for the key and marker comparisons to work.
 */
#include "GroundTestFixture.h"

#include "Display2/CColorConversion.h"
#include "IsoEngine/IsoGeometry.h"

namespace groundtest {

namespace {

// Calls `paint(destination pixel, box column, box row)` for every pixel of the diamond at `position`
// inside the clip and, for a tile, inside its 192 x 192 picture from `source`.
template <class Paint>
void FixtureDiamond(CLockedSurface& surface, const CKyPoint& source, const CKyPoint& position,
                    const CKyRect& clip, bool clipSource, Paint paint) {
    // Intersecting with the surface's own area keeps writes inside it even when the caller's clip
    // is larger.
    const CKyRect area = surface.GetArea().Intersect(clip);
    auto* pixels = static_cast<uint8_t*>(surface.GetPixels());
    for (int32_t r = 0; r < kIsoCellHeight; ++r) {
        const int32_t y = position.y + r;
        // With source.y = 176, rows 16 and up fall past the picture's 192 rows and are skipped;
        // columns are cut the same way below.
        if (clipSource && (source.y + r < 0 || source.y + r >= 192)) continue;
        if (y < area.y1 || y >= area.y2) continue;
        const IsoRowSpan& span = IsoDiamondRowSpans[r];
        for (int32_t c = span.start; c < span.start + span.length; ++c) {
            const int32_t x = position.x + c;
            if (clipSource && (source.x + c < 0 || source.x + c >= 192)) continue;
            if (x < area.x1 || x >= area.x2) continue;
            // The pitch counts bytes, so the row is found on the byte pointer before the cast to
            // 16-bit pixels.
            auto* row = reinterpret_cast<uint16_t*>(pixels + static_cast<size_t>(y) * surface.GetPitch());
            paint(row[x], c, r);
        }
    }
}

} // namespace

FixtureFormat::FixtureFormat() : m_previous(CColorConversion::Current) {
    const uint32_t alpha = 0;
    CColorConversion::SelectFormat(0xF800, 0x7E0, 0x1F, &alpha);
}

FixtureFormat::~FixtureFormat() {
    // Restores what the constructor found, so nested scopes must end in reverse order.
    CColorConversion::Current = static_cast<const CColorConversion::IImpl*>(m_previous);
}

uint16_t FixturePixel(uint32_t color) {
    const CLockedSurface converter(nullptr, {}, 0, 0, 0, 0xF800, 0x7E0, 0x1F, 0);
    return converter.ConvertColor(color);
}

void SolidTile::Draw(CLockedSurface& surface, const CKyPoint& source, const CKyPoint& position,
                     const CKyRect& clip, const uint8_t* mask8, const uint16_t* mask16) {
    // Noted before any clipping, so a call that paints no pixel is still recorded.
    if (m_calls) m_calls->push_back({m_id, source, position});
    const uint16_t color = surface.ConvertColor(m_color);
    const uint16_t key = surface.ConvertColor(kKey), marker = surface.ConvertColor(kMarker);
    FixtureDiamond(surface, source, position, clip, true, [&](uint16_t& pixel, int32_t c, int32_t r) {
        // Masks are 64 pixels wide and indexed from the box's corner, not the tile's source: row
        // 1, column 30 is entry 94. A 16-bit mask takes precedence over an 8-bit one. Its key
        // pixels leave the surface alone, its marker pixels take the tile's colour, and its other
        // pixels are copied as they are.
        const size_t i = static_cast<size_t>(r) * 64 + c;
        if (mask16) {
            if (mask16[i] == key) return;
            pixel = mask16[i] == marker ? color : mask16[i];
        } else if (mask8) {
            if (mask8[i] != 0) pixel = color;
        } else {
            pixel = color;
        }
    });
}

void SolidTile::FillBlack(CLockedSurface& surface, const CKyPoint& position, const CKyRect& clip) {
    FixtureDiamond(surface, {}, position, clip, false,
                   [&](uint16_t& pixel, int32_t, int32_t) { pixel = surface.ConvertColor(0); });
}

PixelBorder::PixelBorder(std::vector<uint32_t> colors, bool eightBit, int* deleted)
    : m_eightBit(eightBit), m_deleted(deleted) {
    // Only the vector for the chosen depth is filled. The 16-bit pixels are converted here, so the
    // wanted colour format must already be current at construction.
    for (uint32_t value : colors) {
        if (eightBit)
            m_pixels8.push_back(static_cast<uint8_t>(value));
        else
            m_pixels16.push_back(FixturePixel(value));
    }
}

void PixelBorder::Draw(CLockedSurface& surface, const CKyPoint& position, const CKyRect& clip) {
    const uint16_t key = surface.ConvertColor(kKey);
    FixtureDiamond(surface, {}, position, clip, false, [&](uint16_t& pixel, int32_t c, int32_t r) {
        const uint16_t value = m_pixels16[static_cast<size_t>(r) * 64 + c];
        if (value != key) pixel = value;
    });
}

void SolidBackground::Draw(CLockedSurface& surface) {
    surface.FillRect(surface.ConvertColor(m_color), surface.GetArea());
}

} // namespace groundtest
