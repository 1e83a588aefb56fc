/*
 * Converts and blends pixels, in most cases by handing the call unchanged to the implementation
 * that Current points to. While Current is null, those calls leave the target memory alone or
 * return a neutral value, so they can be made at any time. Two routines do without it and work
 * from their arguments alone: one expands 16-bit pixels of a layout given by masks to 24 bits, the
 * other swaps red and blue in place.
 */
#include "Display2/CColorConversion.h"

#include "Display2/KyPixelAccess.h"

#include <bit>
#include <utility>

namespace {

// An 8-bit value of a field given by its mask: the field's bits moved to the top of the byte.
uint8_t ConvMaskedTo8(uint32_t pixel, uint32_t mask) {
    // The mask must not be 0: low would be 32, and a shift by that much is undefined. The caller
    // refuses such masks for the three colours. Example: mask 0x7E0 has low = 5 and bits = 6, so a
    // full field of 63 becomes 63 << 2 = 252.
    const int low = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const uint32_t v = (pixel & mask) >> low;
    // Narrow fields get zeros in the low bits, so full intensity stays below 255; fields wider
    // than 8 bits lose their low bits.
    return static_cast<uint8_t>(bits <= 8 ? v << (8 - bits) : v >> (bits - 8));
}

} // namespace

const CColorConversion::IImpl* CColorConversion::Current = nullptr;

void CColorConversion::PixelsToBGR24Any(const void* src, int32_t srcPitch, uint32_t redMask,
                                        uint32_t greenMask, uint32_t blueMask, uint32_t alphaMask, void* dst,
                                        int32_t dstPitch, const CKyRect& rect) {
    // A colour without bits is refused, but alphaMask may be 0 for layouts without alpha.
    if (!kypix::RectArgsOk(src, dst, rect) || !redMask || !greenMask || !blueMask) return;
    const uint32_t masks[4] = {redMask, greenMask, blueMask, alphaMask};
    // Any two masks that share a bit, alpha included, make the call do nothing.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (masks[i] & masks[j]) return;
    // A row must hold rect.x2 whole pixels, at 2 bytes in the source and 3 in the target: for x2 =
    // 100 the pitches must be at least 200 and 300.
    if (srcPitch / 2 < rect.x2 || dstPitch / 3 < rect.x2) return;
    for (int32_t y = rect.y1; y < rect.y2; ++y) {
        const uint8_t* s = kypix::At16(src, srcPitch, rect.x1, y);
        // The offset is computed in 64 bits, so pitch times y cannot overflow 32 bits on a large
        // image.
        uint8_t* d = static_cast<uint8_t*>(dst) + static_cast<int64_t>(dstPitch) * y + int64_t{3} * rect.x1;
        for (int32_t x = rect.x1; x < rect.x2; ++x, s += 2, d += 3) {
            const uint32_t p = kypix::Load16(s);
            // Blue comes first in memory, then green, then red.
            d[0] = ConvMaskedTo8(p, blueMask);
            d[1] = ConvMaskedTo8(p, greenMask);
            d[2] = ConvMaskedTo8(p, redMask);
        }
    }
}

// Works on the buffer itself, so a second call restores it. Bytes of a row beyond size.x pixels
// are not touched.
void CColorConversion::SwapRedBlue24Any(void* data, int32_t pitch, const CKyPoint& size) {
    if (!data || size.x <= 0 || size.y <= 0) return;
    for (int32_t y = 0; y < size.y; ++y) {
        uint8_t* p = static_cast<uint8_t*>(data) + static_cast<int64_t>(pitch) * y;
        for (int32_t x = 0; x < size.x; ++x, p += 3)
            std::swap(p[0], p[2]);
    }
}

// Without an implementation dst keeps its old contents.
void CColorConversion::Palette8ToPixels(const void* src, int32_t srcPitch, const uint8_t* palette, void* dst,
                                        int32_t dstPitch, const CKyRect& rect) {
    if (Current) Current->Palette8ToPixels(src, srcPitch, palette, dst, dstPitch, rect);
}

// The 0 given without an implementation is also a valid pixel, so the result alone does not show
// that nothing was packed.
uint16_t CColorConversion::PackRGB(uint8_t red, uint8_t green, uint8_t blue) {
    return Current ? Current->PackRGB(red, green, blue) : 0;
}

void CColorConversion::UnpackRGB(uint16_t pixel, uint8_t& red, uint8_t& green, uint8_t& blue) {
    if (Current) {
        Current->UnpackRGB(pixel, red, green, blue);
    } else {
        // The outputs are set here too, so a caller never reads uninitialised colours.
        red = green = blue = 0;
    }
}

void CColorConversion::BGR24ToPixels(const void* src, int32_t srcPitch, void* dst, int32_t dstPitch,
                                     const CKyRect& rect) {
    if (Current) Current->BGR24ToPixels(src, srcPitch, dst, dstPitch, rect);
}

// Falls back to the pixel unblended, as if the colour had no weight.
uint16_t CColorConversion::BlendColor(uint16_t pixel, uint8_t red, uint8_t green, uint8_t blue,
                                      uint32_t alpha) {
    return Current ? Current->BlendColor(pixel, red, green, blue, alpha) : pixel;
}

// Falls back to the first pixel, whatever t is.
uint16_t CColorConversion::LerpPixel(uint16_t a, uint16_t b, uint32_t t) {
    return Current ? Current->LerpPixel(a, b, t) : a;
}

void CColorConversion::BlendRowAlpha(const uint16_t* src, uint16_t* dst, int32_t count,
                                     const uint8_t* alpha) {
    if (Current) Current->BlendRowAlpha(src, dst, count, alpha);
}

void CColorConversion::BlendSpansAlpha(CSpan* spans, int32_t count, uint32_t key) {
    if (Current) Current->BlendSpansAlpha(spans, count, key);
}

// Positions and size go on as given; no clipping is done at this level, nor in the other block
// operations below.
void CColorConversion::BlendHalfKeyed(const void* src, int32_t srcPitch, const CKyPoint& srcPos, void* dst,
                                      int32_t dstPitch, const CKyPoint& dstPos, const CKyPoint& size,
                                      uint32_t alpha, uint32_t key) {
    if (Current) Current->BlendHalfKeyed(src, srcPitch, srcPos, dst, dstPitch, dstPos, size, alpha, key);
}

void CColorConversion::BlendAdd(const void* src, int32_t srcPitch, const CKyPoint& srcPos, void* dst,
                                int32_t dstPitch, const CKyPoint& dstPos, const CKyPoint& size) {
    if (Current) Current->BlendAdd(src, srcPitch, srcPos, dst, dstPitch, dstPos, size);
}

void CColorConversion::BlendSubtract(const void* src, int32_t srcPitch, const CKyPoint& srcPos, void* dst,
                                     int32_t dstPitch, const CKyPoint& dstPos, const CKyPoint& size) {
    if (Current) Current->BlendSubtract(src, srcPitch, srcPos, dst, dstPitch, dstPos, size);
}

void CColorConversion::StippleKeyed(const void* src, int32_t srcPitch, const CKyPoint& srcPos, void* dst,
                                    int32_t dstPitch, const CKyPoint& dstPos, const CKyPoint& size,
                                    uint32_t alpha, uint32_t key) {
    if (Current) Current->StippleKeyed(src, srcPitch, srcPos, dst, dstPitch, dstPos, size, alpha, key);
}

void CColorConversion::StippleNonZero(const void* src, int32_t srcPitch, const CKyPoint& srcPos, void* dst,
                                      int32_t dstPitch, const CKyPoint& dstPos, const CKyPoint& size) {
    if (Current) Current->StippleNonZero(src, srcPitch, srcPos, dst, dstPitch, dstPos, size);
}

// Changes the texture's own pixels; without an implementation they stay as they were.
void CColorConversion::PrepareAddSubTexture(void* pixels, int32_t pitch, const CKyPoint& size, uint32_t key,
                                            bool doubled) {
    if (Current) Current->PrepareAddSubTexture(pixels, pitch, size, key, doubled);
}
