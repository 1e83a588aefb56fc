/*
 * Takes texture pictures through the 8-bit and 16-bit staging surfaces and adjusts or copies out
 * 16-bit pixels. A decompressor holds the lock on one staging surface for its whole life, and its
 * destructor moves the colour key over, unlocks, and converts an 8-bit picture with
 * CopyStaging8To16. That function and CaptureSurface24 take their own locks, so their surfaces
 * must be unlocked when they are called. The alpha helpers work on a surface that is already
 * locked.
 */
#include "Display2/CDXSurfaceDecompress.h"

#include "Display2/CColorConversion.h"
#include "Display2/KyPixelAccess.h"

#include <cstring>
#include <vector>

namespace {

// The converter of a 16-bit surface's own format; null for a format that is none of the five.
const CColorConversion::IImpl* StagingConverter(const CDisplaySurface& s) {
    CColorConversion::LFormat format;
    const CDisplaySurface::CMasks& m = s.GetMasks();
    // `format` has no value until FindFormat succeeds, and the early return keeps it from being
    // read before that.
    if (s.GetBits() != 16 || !CColorConversion::FindFormat(m.red, m.green, m.blue, m.alpha, &format))
        return nullptr;
    // Uses the surface's own format rather than the current converter, so the conversion does not
    // depend on what SelectFormat chose.
    return &CColorConversion::Get(format);
}

bool StagingFits(const CDisplaySurface& s, const CKyPoint& size) {
    return size.x >= 1 && size.y >= 1 && size.x <= s.GetWidth() && size.y <= s.GetHeight();
}

} // namespace

// Any failure leaves m_locked null, which GetSurface hands out and the destructor takes as nothing
// to undo.
CDXSurfaceDecompress::CDXSurfaceDecompress(const refcount_ptr<CDisplaySurface>& staging8,
                                           const refcount_ptr<CDisplaySurface>& staging16,
                                           CDisplayPalette* palette, const CKyPoint& size, int32_t bits)
    : m_bits(bits), m_width(size.x), m_height(size.y), m_staging8(staging8), m_staging16(staging16) {
    const CKyRect area(0, 0, size.x, size.y);
    if (bits == 8 && m_staging8) {
        CDisplaySurface& s = *m_staging8;
        // Without a palette the surface gets 256 zeroed entries. The palette is set before the
        // size and lock checks, so it is replaced even when no surface can be given out.
        uint8_t entries[1024] = {};
        if (palette) std::memcpy(entries, palette->GetEntries(), sizeof entries);
        s.SetPalette(refcount_ptr<CDisplayPalette>(new CDisplayPalette(entries)));
        // The size is tested first, so a return here never leaves the surface locked.
        if (!StagingFits(s, size) || !s.Lock()) return;
        m_locked =
            std::make_unique<CLockedSurface>(s.GetPixels(), area, size.x, size.y, s.GetPitch(), entries);
    } else if (bits == 16 && m_staging16) {
        CDisplaySurface& s = *m_staging16;
        if (!StagingFits(s, size) || !s.Lock()) return;
        const CDisplaySurface::CMasks& m = s.GetMasks();
        m_locked = std::make_unique<CLockedSurface>(s.GetPixels(), area, size.x, size.y, s.GetPitch(), m.red,
                                                    m.green, m.blue, m.alpha);
    }
}

CDXSurfaceDecompress::~CDXSurfaceDecompress() {
    if (!m_locked) return;
    // The key has to be read before the reset destroys the object holding it, and the reset comes
    // before Unlock so that no pixel access outlives the lock.
    const uint32_t key = m_locked->GetTransparentColor();
    m_locked.reset();
    CDisplaySurface& s = m_bits == 8 ? *m_staging8 : *m_staging16;
    // The locked surface only takes keys its kind can hold, so a key here always fits.
    if (key == CLockedSurface::kNoColor)
        s.RemoveColorKey();
    else
        s.SetColorKey(key, key);
    // The conversion below locks this surface again, so it must be released first, with its key
    // already in place.
    s.Unlock();
    if (m_bits == 8) CopyStaging8To16(m_staging8.get(), m_staging16.get(), CKyRect(0, 0, m_width, m_height));
}

void CopyStaging8To16(CDisplaySurface* staging8, CDisplaySurface* staging16, const CKyRect& rect) {
    if (!staging8 || !staging16 || staging8 == staging16 || rect.IsEmpty()) return;
    if (staging8->GetBits() != 8 || rect.x1 < 0 || rect.y1 < 0 || rect.x2 > staging8->GetWidth() ||
        rect.y2 > staging8->GetHeight() || rect.x2 > staging16->GetWidth() ||
        rect.y2 > staging16->GetHeight())
        return;
    const CColorConversion::IImpl* conv = StagingConverter(*staging16);
    if (!conv) return;
    uint8_t palette[1024];
    staging8->GetPaletteEntries(palette);
    uint32_t low, high;
    if (staging8->GetColorKey(&low, &high) && low < 256 && high < 256) {
        // One flag per possible 16-bit value marks those used by visible colours. Only the two end
        // indices of the key are left out; indices strictly between them count as visible.
        std::vector<uint8_t> taken(65536, 0);
        for (uint32_t i = 0; i < 256; ++i)
            if (i != low && i != high)
                taken[conv->PackRGB(palette[4 * i], palette[4 * i + 1], palette[4 * i + 2])] = 1;
        uint16_t key = conv->PackRGB(255, 0, 255);
        // At most 255 of the 65536 values are taken, so the search must end. In 565, if a visible
        // colour packs to 0xF81F, the next candidate is 0xF81E.
        while (taken[key])
            --key;
        uint8_t r, g, b;
        conv->UnpackRGB(key, r, g, b);
        // Only the local palette copy changes. Packing these unpacked channels again gives exactly
        // `key`, so the conversion writes the key value for both indices.
        for (uint32_t i : {low, high}) {
            palette[4 * i] = r;
            palette[4 * i + 1] = g;
            palette[4 * i + 2] = b;
        }
        staging16->SetColorKey(key, key);
    } else {
        // A key left from an earlier picture would otherwise make pixels of this one transparent.
        staging16->RemoveColorKey();
    }
    if (!staging8->Lock()) return;
    if (staging16->Lock()) {
        conv->Palette8ToPixels(staging8->GetPixels(), staging8->GetPitch(), palette, staging16->GetPixels(),
                               staging16->GetPitch(), rect);
        staging16->Unlock();
    }
    staging8->Unlock();
}

namespace {

template <class F>
void StagingForPixels(CLockedSurface& surface, const CKyRect& rect, F f) {
    // Surfaces of another kind or without pixels are ignored, and the rectangle is clipped to the
    // surface's area before any pixel is touched.
    if (surface.GetKind() != CLockedSurface::Kind16 || !surface.GetPixels()) return;
    const CKyRect r = rect.Intersect(surface.GetArea());
    if (r.IsEmpty()) return;
    for (int32_t y = r.y1; y < r.y2; ++y) {
        uint8_t* row = kypix::At16(surface.GetPixels(), surface.GetPitch(), r.x1, y);
        for (int32_t x = 0; x < r.Width(); ++x)
            kypix::Store16(row + 2 * x, f(kypix::Load16(row + 2 * x)));
    }
}

} // namespace

void SetAlphaBits(CLockedSurface& surface, const CKyRect& rect) {
    uint32_t alpha;
    surface.GetMasks(nullptr, nullptr, nullptr, &alpha);
    // A format without alpha has a zero mask, so its pixels are written back unchanged.
    StagingForPixels(surface, rect, [alpha](uint16_t p) { return static_cast<uint16_t>(p | alpha); });
}

void KeyToAlphaBits(CLockedSurface& surface, const CKyRect& rect, uint32_t key) {
    uint32_t red, green, blue, alpha;
    surface.GetMasks(&red, &green, &blue, &alpha);
    // Comparing colour bits only lets the key match whatever its alpha bit: with 1555 masks, key
    // 0xFC1F also matches pixel 0x7C1F.
    const uint32_t color = red | green | blue;
    StagingForPixels(surface, rect, [=](uint16_t p) {
        return static_cast<uint16_t>((p & color) == (key & color) ? p & ~alpha : p | alpha);
    });
}

bool CaptureSurface24(CDisplaySurface* surface, void* buffer, int32_t pitch, const CKyRect& rect) {
    if (!surface || !buffer || buffer == surface->GetPixels() || surface->GetBits() != 16) return false;
    const CDisplaySurface::CMasks& m = surface->GetMasks();
    if (!m.red || !m.green || !m.blue) return false;
    // An empty rectangle passes, and the pitch is divided by 3 so that a large x2 cannot overflow
    // the check. All tests come before Lock, so no early return has a lock to release.
    if (rect.x1 < 0 || rect.x2 < rect.x1 || rect.y1 < 0 || rect.y2 < rect.y1 || pitch / 3 < rect.x2 ||
        rect.x2 > surface->GetWidth() || rect.y2 > surface->GetHeight())
        return false;
    if (!surface->Lock()) return false;
    CColorConversion::PixelsToBGR24Any(surface->GetPixels(), surface->GetPitch(), m.red, m.green, m.blue,
                                       m.alpha, buffer, pitch, rect);
    surface->Unlock();
    return true;
}
