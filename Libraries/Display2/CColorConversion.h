#pragma once
// The converter of the 16-bit pixel format in use: packing and unpacking colours, converting
// palette, 24-bit and 16-bit pictures, and the software blends. Five formats exist, each an instance
// of CColorConversionImpl; SelectFormat makes the one whose masks match the display's current.
// The static forwarders below are what the rest of the engine calls: without a current converter
// they do nothing (and PackRGB answers 0), so a display of an unknown format cannot reach a null
// converter.
#include "KyBase/KyGeometry.h"

#include <cstdint>

class CLogFile;

class CColorConversion {
public:
    // One run of pixels for BlendSpansAlpha. The pointers advance and the count drops to zero while
    // the run is blended: the record is consumed.
    struct CSpan {
        const uint16_t* src = nullptr;
        uint16_t* dst = nullptr;
        int32_t count = 0;
        const uint8_t* alpha = nullptr;
    };

    // The operations of one format. Pixel pointers are byte addresses: a row may start at any even
    // address, so pixel pairs are loaded and stored whole through memcpy.
    class IImpl {
    public:
        virtual ~IImpl() = default;
        virtual void Palette8ToPixels(const void* src, int32_t srcPitch, const uint8_t* palette, void* dst,
                                      int32_t dstPitch, const CKyRect& rect) const = 0;
        virtual uint16_t PackRGB(uint8_t red, uint8_t green, uint8_t blue) const = 0;
        virtual void PixelsToBGR24(const void* src, int32_t srcPitch, uint32_t redMask, uint32_t greenMask,
                                   uint32_t blueMask, uint32_t alphaMask, void* dst, int32_t dstPitch,
                                   const CKyRect& rect) const = 0;
        virtual void UnpackRGB(uint16_t pixel, uint8_t& red, uint8_t& green, uint8_t& blue) const = 0;
        virtual void BGR24ToPixels(const void* src, int32_t srcPitch, void* dst, int32_t dstPitch,
                                   const CKyRect& rect) const = 0;
        virtual void SwapRedBlue24(void* data, int32_t pitch, const CKyPoint& size) const = 0;
        virtual uint16_t BlendColor(uint16_t pixel, uint8_t red, uint8_t green, uint8_t blue,
                                    uint32_t alpha) const = 0;
        virtual uint16_t LerpPixel(uint16_t a, uint16_t b, uint32_t t) const = 0;
        virtual void BlendRowAlpha(const uint16_t* src, uint16_t* dst, int32_t count,
                                   const uint8_t* alpha) const = 0;
        virtual void BlendSpansAlpha(CSpan* spans, int32_t count, uint32_t key) const = 0;
        virtual void BlendHalfKeyed(const void* src, int32_t srcPitch, const CKyPoint& srcPos, void* dst,
                                    int32_t dstPitch, const CKyPoint& dstPos, const CKyPoint& size,
                                    uint32_t alpha, uint32_t key) const = 0;
        virtual void BlendAdd(const void* src, int32_t srcPitch, const CKyPoint& srcPos, void* dst,
                              int32_t dstPitch, const CKyPoint& dstPos, const CKyPoint& size) const = 0;
        virtual void BlendSubtract(const void* src, int32_t srcPitch, const CKyPoint& srcPos, void* dst,
                                   int32_t dstPitch, const CKyPoint& dstPos, const CKyPoint& size) const = 0;
        virtual void StippleKeyed(const void* src, int32_t srcPitch, const CKyPoint& srcPos, void* dst,
                                  int32_t dstPitch, const CKyPoint& dstPos, const CKyPoint& size,
                                  uint32_t alpha, uint32_t key) const = 0;
        virtual void StippleNonZero(const void* src, int32_t srcPitch, const CKyPoint& srcPos, void* dst,
                                    int32_t dstPitch, const CKyPoint& dstPos, const CKyPoint& size) const = 0;
        virtual void PrepareAddSubTexture(void* pixels, int32_t pitch, const CKyPoint& size, uint32_t key,
                                          bool doubled) const = 0;
    };

    // The five formats, in the order SelectFormat tries them.
    enum LFormat : int32_t { RGB555 = 0, ARGB1555 = 1, RGB565 = 2, RGB664 = 3, RGB655 = 4, FormatCount = 5 };

    // The current converter; null until a selection matched.
    static const IImpl* Current;

    // Makes the format with exactly these four masks current and answers true. With no match there
    // is no current converter, one line naming the masks goes to `log` (when given) and the answer
    // is false. A null alpha pointer matches nothing.
    static bool SelectFormat(uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                             const uint32_t* alphaMask, CLogFile* log = nullptr);
    // The converter of one format, current or not.
    static const IImpl& Get(LFormat format);
    // The format of exactly these masks; false when none.
    static bool FindFormat(uint32_t redMask, uint32_t greenMask, uint32_t blueMask, uint32_t alphaMask,
                           LFormat* format);
    // The masks of a format (red, green, blue, alpha).
    static void GetMasks(LFormat format, uint32_t* red, uint32_t* green, uint32_t* blue, uint32_t* alpha);

    // Format-independent helpers, also behind every converter.
    static void PixelsToBGR24Any(const void* src, int32_t srcPitch, uint32_t redMask, uint32_t greenMask,
                                 uint32_t blueMask, uint32_t alphaMask, void* dst, int32_t dstPitch,
                                 const CKyRect& rect);
    static void SwapRedBlue24Any(void* data, int32_t pitch, const CKyPoint& size);

    // The operations of the current converter; nothing (or 0) without one.
    static void Palette8ToPixels(const void* src, int32_t srcPitch, const uint8_t* palette, void* dst,
                                 int32_t dstPitch, const CKyRect& rect);
    static uint16_t PackRGB(uint8_t red, uint8_t green, uint8_t blue);
    static void UnpackRGB(uint16_t pixel, uint8_t& red, uint8_t& green, uint8_t& blue);
    static void BGR24ToPixels(const void* src, int32_t srcPitch, void* dst, int32_t dstPitch,
                              const CKyRect& rect);
    static uint16_t BlendColor(uint16_t pixel, uint8_t red, uint8_t green, uint8_t blue, uint32_t alpha);
    static uint16_t LerpPixel(uint16_t a, uint16_t b, uint32_t t);
    static void BlendRowAlpha(const uint16_t* src, uint16_t* dst, int32_t count, const uint8_t* alpha);
    static void BlendSpansAlpha(CSpan* spans, int32_t count, uint32_t key);
    static void BlendHalfKeyed(const void* src, int32_t srcPitch, const CKyPoint& srcPos, void* dst,
                               int32_t dstPitch, const CKyPoint& dstPos, const CKyPoint& size, uint32_t alpha,
                               uint32_t key);
    static void BlendAdd(const void* src, int32_t srcPitch, const CKyPoint& srcPos, void* dst,
                         int32_t dstPitch, const CKyPoint& dstPos, const CKyPoint& size);
    static void BlendSubtract(const void* src, int32_t srcPitch, const CKyPoint& srcPos, void* dst,
                              int32_t dstPitch, const CKyPoint& dstPos, const CKyPoint& size);
    static void StippleKeyed(const void* src, int32_t srcPitch, const CKyPoint& srcPos, void* dst,
                             int32_t dstPitch, const CKyPoint& dstPos, const CKyPoint& size, uint32_t alpha,
                             uint32_t key);
    static void StippleNonZero(const void* src, int32_t srcPitch, const CKyPoint& srcPos, void* dst,
                               int32_t dstPitch, const CKyPoint& dstPos, const CKyPoint& size);
    static void PrepareAddSubTexture(void* pixels, int32_t pitch, const CKyPoint& size, uint32_t key,
                                     bool doubled);
};
