#pragma once
// The staging of one texture upload and the staging helpers of the displays. A decompressor locks
// one of the display's two staging surfaces for the writer of a texture: the 8-bit one (with the
// texture's palette) or the 16-bit one. When it goes, the writer's transparent colour becomes the
// staging surface's colour key, and an 8-bit picture is converted into the 16-bit staging surface.
#include "Display2/CDisplaySurface.h"
#include "Display2/IKyRasterizer.h"

#include <memory>

class CDXSurfaceDecompress : public IKyRasterizer::SurfaceDecomp {
public:
    // Made by the displays' CreateDecompressor. No surface to write into for bits other than 8 and
    // 16, for a size beyond the staging surface, or when the staging surface is locked already.
    CDXSurfaceDecompress(const refcount_ptr<CDisplaySurface>& staging8,
                         const refcount_ptr<CDisplaySurface>& staging16, CDisplayPalette* palette,
                         const CKyPoint& size, int32_t bits);
    ~CDXSurfaceDecompress() override;
    CLockedSurface* GetSurface() override { return m_locked.get(); }

private:
    int32_t m_bits;
    int32_t m_width;
    int32_t m_height;
    refcount_ptr<CDisplaySurface> m_staging8;
    refcount_ptr<CDisplaySurface> m_staging16;
    std::unique_ptr<CLockedSurface> m_locked;
};

// Converts a rectangle of the 8-bit surface into the 16-bit one through its palette. With a colour
// key on the 8-bit surface, its indices become the 16-bit key: packed magenta, or, when another
// palette colour packs to that value, the first value below it that no other colour packs to, so
// that no visible colour turns transparent. Without one the 16-bit key is removed.
void CopyStaging8To16(CDisplaySurface* staging8, CDisplaySurface* staging16, const CKyRect& rect);

// On a locked 16-bit surface: every pixel of the rectangle gets its alpha bits set.
void SetAlphaBits(CLockedSurface& surface, const CKyRect& rect);
// Pixels whose colour bits equal the key's lose their alpha bits; all others get them set.
void KeyToAlphaBits(CLockedSurface& surface, const CKyRect& rect, uint32_t key);

// Converts a rectangle of a 16-bit RGB surface into 24-bit blue-green-red pixels at the same rows and
// columns of the caller's buffer, top row first.
// False, with nothing written, for a missing or unsuitable surface or buffer, a rectangle outside the
// surface, a pitch shorter than 3 x x2, or a surface locked elsewhere.
bool CaptureSurface24(CDisplaySurface* surface, void* buffer, int32_t pitch, const CKyRect& rect);
