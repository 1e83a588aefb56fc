#pragma once
// Pixel memory locked for writing: 8 bits a pixel with a palette, or 16 bits a pixel in a format
// given by its channel masks. Textures, video frames and widgets write through it; it does not own
// the memory. The transparent colour is also a result: whoever locked the memory reads it back and
// makes it the surface's colour key.
#include "KyBase/KyGeometry.h"

#include <cstdint>

class CLockedSurface {
public:
    enum LKind : int32_t { Kind8 = 0, Kind16 = 1 };
    // "No transparent colour", and "copy every pixel" for BlitKeyed.
    static constexpr uint32_t kNoColor = 0xFFFFFFFFu;

    // 8 bits: the 1024-byte palette is copied (zeros for null). Width and height are not used.
    CLockedSurface(void* pixels, const CKyRect& area, int32_t width, int32_t height, int32_t pitch,
                   const uint8_t* palette);
    // 16 bits in the format of the masks. Width and height are not used.
    CLockedSurface(void* pixels, const CKyRect& area, int32_t width, int32_t height, int32_t pitch,
                   uint32_t redMask, uint32_t greenMask, uint32_t blueMask, uint32_t alphaMask);

    // kNoColor is always taken; a value the kind cannot hold (256 or more for 8 bits, above 0xFFFF
    // for 16 bits) is ignored.
    void SetTransparentColor(uint32_t color);
    uint32_t GetTransparentColor() const { return m_transparent; }

    // Fills the part of the rectangle inside the area with one pixel value.
    void FillRect(uint32_t color, const CKyRect& rect);
    // Copies a rectangle of a buffer of the same pixel size to a position, clipped to the area,
    // skipping source pixels equal to `key` (kNoColor copies all).
    void BlitKeyed(const void* src, const CKyRect& srcRect, int32_t srcPitch, uint32_t key,
                   const CKyPoint& dstPos);
    // 16 bits: the pixel of a 0xBBGGRR colour through the current converter; 8 bits: 0.
    uint16_t ConvertColor(uint32_t color) const;

    LKind GetKind() const { return m_kind; }
    void* GetPixels() const { return m_pixels; }
    const CKyRect& GetArea() const { return m_area; }
    int32_t GetPitch() const { return m_pitch; }
    const uint8_t* GetPalette() const { return m_palette; }
    void GetMasks(uint32_t* red, uint32_t* green, uint32_t* blue, uint32_t* alpha) const;

private:
    bool FitsKind(uint32_t color) const;

    LKind m_kind;
    void* m_pixels;
    CKyRect m_area;
    int32_t m_pitch;
    uint32_t m_transparent = kNoColor;
    uint8_t m_palette[1024] = {};
    uint32_t m_redMask = 0;
    uint32_t m_greenMask = 0;
    uint32_t m_blueMask = 0;
    uint32_t m_alphaMask = 0;
};
