/*
 * Carries out every converter operation for one field layout that is fixed at compile time, so
 * instances hold no data. The rectangle conversions check their arguments and then walk rows by
 * byte address, with the same rectangle applied to source and destination. The blends and stipples
 * that take positions go through ForRows, which turns away null pointers and empty sizes but does
 * not clip, so callers must pass areas inside both surfaces. Single pixels are handled by Pack,
 * Field and the per-field helpers, which keep each channel from spilling into its neighbour.
 */
#pragma once
// The one template behind the five pixel formats: masks, shifts and bit counts of the red, green,
// blue and alpha fields, and the masks of a 50 % blend (every colour field's lowest bit cleared) for
// one pixel and for a pair. Every operation works on the packed fields with shifts and masks.
#include "Display2/CColorConversion.h"
#include "Display2/KyPixelAccess.h"

// H16 is the three colour masks joined, less the lowest bit of each field: for 565 that is 0xFFFF
// - 0x0821 = 0xF7DE, and H32 repeats it in both halves. Masks, shifts and widths are not checked
// against each other, so a new instance must keep them consistent.
template <uint32_t RM, uint32_t GM, uint32_t BM, uint32_t AM, int RS, int GS, int BS, int AS, int RB, int GB,
          int BB, int AB, uint16_t H16, uint32_t H32>
class CColorConversionImpl final : public CColorConversion::IImpl {
    static_assert(AB == 0 || AB == 1, "the alpha field is one bit or none");
    static_assert(AS >= 0, "");

    // The alpha bit that every pixel built from colour values carries (0 for formats without alpha).
    static constexpr uint16_t kOpaque = static_cast<uint16_t>(AM);

    // Keeps the top bits of each 8-bit channel and truncates the rest. In 565, (255, 128, 7)
    // becomes 31, 32 and 0, packed as 0xFC00.
    static constexpr uint16_t Pack(uint32_t r, uint32_t g, uint32_t b) {
        return static_cast<uint16_t>(((r & 0xFF) >> (8 - RB)) << RS | ((g & 0xFF) >> (8 - GB)) << GS |
                                     ((b & 0xFF) >> (8 - BB)) << BS | kOpaque);
    }
    // The result is signed so that LerpField can form negative differences.
    static constexpr int32_t Field(uint32_t p, uint32_t mask, int shift) {
        return static_cast<int32_t>((p & mask) >> shift);
    }

    template <uint32_t M, int S>
    static constexpr uint32_t LerpField(uint32_t a, uint32_t b, int32_t t) {
        // The fields are moved down to bit 0 first, so the product with t cannot disturb other
        // channels. Going from 10 to 3 with t = 128 gives -896 >> 8 = -4 and so 6; the result
        // stays between both ends and fits the field.
        const int32_t fa = Field(a, M, S);
        const int32_t fb = Field(b, M, S);
        // C++20 shifts negative values arithmetically: the division rounds toward minus infinity.
        return static_cast<uint32_t>(fa + (((fb - fa) * t) >> 8)) << S;
    }

    // Adds the fields in place, without shifting. The 32-bit sum keeps a carry out of the top
    // field, so comparing with the mask detects overflow: green 0x0600 + 0x0300 = 0x0900 exceeds
    // 0x07E0 and is clamped to it.
    template <uint32_t M>
    static constexpr uint32_t AddField(uint32_t d, uint32_t s) {
        const uint32_t f = (d & M) + (s & M);
        return f > M ? M : f;
    }
    // Compares before subtracting, because an unsigned difference below zero would wrap to a huge
    // value instead of stopping at 0.
    template <uint32_t M>
    static constexpr uint32_t SubField(uint32_t d, uint32_t s) {
        return (d & M) > (s & M) ? (d & M) - (s & M) : 0;
    }
    // A set top bit means that doubling would leave the field, so the result is the full field.
    // With five bits, 15 becomes 30 and 16 becomes 31.
    template <uint32_t M, int S, int N>
    static constexpr uint32_t DoubleField(uint32_t p) {
        const uint32_t v = (p & M) >> S;
        return (v & (1u << (N - 1))) ? M : (v << 1) << S;
    }

    // Calls f(srcRow, dstRow, row) for every row of a size at two positions.
    template <class F>
    static void ForRows(const void* src, int32_t srcPitch, const CKyPoint& srcPos, void* dst,
                        int32_t dstPitch, const CKyPoint& dstPos, const CKyPoint& size, F f) {
        if (!src || !dst || size.x <= 0 || size.y <= 0) return;
        for (int32_t row = 0; row < size.y; ++row)
            f(kypix::At16(src, srcPitch, srcPos.x, srcPos.y + row),
              kypix::At16(dst, dstPitch, dstPos.x, dstPos.y + row), row);
    }

    // The checkerboard copy: only destination pixels whose coordinates have an odd sum, skipping
    // source pixels equal to `skip`.
    static void Stipple(const void* src, int32_t srcPitch, const CKyPoint& srcPos, void* dst,
                        int32_t dstPitch, const CKyPoint& dstPos, const CKyPoint& size, uint32_t skip) {
        ForRows(src, srcPitch, srcPos, dst, dstPitch, dstPos, size,
                [&](const uint8_t* s, uint8_t* d, int32_t row) {
                    // The parity comes from destination coordinates, so pictures drawn side by
                    // side continue one pattern. At position (4, 2), row 0 has an even sum and
                    // starts at column offset 1, where 5 + 2 is odd; the next row starts at 0.
                    const int32_t start = ((dstPos.x + dstPos.y + row) & 1) ? 0 : 1;
                    for (int32_t x = start; x < size.x; x += 2) {
                        const uint16_t p = kypix::Load16(s + 2 * x);
                        // The pixel is compared as a 16-bit value, so a `skip` above 0xFFFF
                        // matches nothing and every pixel of the pattern is copied.
                        if (p != skip) kypix::Store16(d + 2 * x, p);
                    }
                });
    }

public:
    void Palette8ToPixels(const void* src, int32_t srcPitch, const uint8_t* palette, void* dst,
                          int32_t dstPitch, const CKyRect& rect) const override {
        // The source has one byte per pixel and the destination two. Halving the pitch rather than
        // doubling x2 keeps the check free of overflow.
        if (!palette || !kypix::RectArgsOk(src, dst, rect) || srcPitch < rect.x2 || dstPitch / 2 < rect.x2)
            return;
        // Packing the 256 colours once leaves a single lookup per pixel. Palette entries are four
        // bytes, red first, and the fourth byte is ignored.
        uint16_t table[256];
        for (int i = 0; i < 256; ++i)
            table[i] = Pack(palette[4 * i], palette[4 * i + 1], palette[4 * i + 2]);
        const int32_t width = rect.x2 - rect.x1;
        for (int32_t y = rect.y1; y < rect.y2; ++y) {
            const uint8_t* s =
                static_cast<const uint8_t*>(src) + static_cast<int64_t>(srcPitch) * y + rect.x1;
            uint8_t* d = kypix::At16(dst, dstPitch, rect.x1, y);
            int32_t x = 0;
            // Whole groups of eight are gathered in an aligned local array and stored with one
            // memcpy, which puts no alignment demand on the row. A width of 19 takes two groups,
            // and the loop below does the last 3 pixels.
            for (; x + 8 <= width; x += 8) {
                uint16_t eight[8];
                for (int i = 0; i < 8; ++i)
                    eight[i] = table[s[x + i]];
                std::memcpy(d + 2 * x, eight, sizeof eight);
            }
            for (; x < width; ++x)
                kypix::Store16(d + 2 * x, table[s[x]]);
        }
    }

    uint16_t PackRGB(uint8_t red, uint8_t green, uint8_t blue) const override {
        return Pack(red, green, blue);
    }

    void PixelsToBGR24(const void* src, int32_t srcPitch, uint32_t redMask, uint32_t greenMask,
                       uint32_t blueMask, uint32_t alphaMask, void* dst, int32_t dstPitch,
                       const CKyRect& rect) const override {
        // The source layout comes from the masks passed in, not from this instance's own format.
        CColorConversion::PixelsToBGR24Any(src, srcPitch, redMask, greenMask, blueMask, alphaMask, dst,
                                           dstPitch, rect);
    }

    // Fields are shifted up to the top of the byte with zeros below, so a full 5-bit channel gives
    // 248, not 255. Packing the result again restores the same colour bits, which CopyStaging8To16
    // relies on for its key.
    void UnpackRGB(uint16_t pixel, uint8_t& red, uint8_t& green, uint8_t& blue) const override {
        red = static_cast<uint8_t>(Field(pixel, RM, RS) << (8 - RB));
        green = static_cast<uint8_t>(Field(pixel, GM, GS) << (8 - GB));
        blue = static_cast<uint8_t>(Field(pixel, BM, BS) << (8 - BB));
    }

    void BGR24ToPixels(const void* src, int32_t srcPitch, void* dst, int32_t dstPitch,
                       const CKyRect& rect) const override {
        // Dividing the pitch by 3 avoids the overflow that 3 * x2 could have.
        if (!kypix::RectArgsOk(src, dst, rect) || srcPitch / 3 < rect.x2 || dstPitch / 2 < rect.x2) return;
        for (int32_t y = rect.y1; y < rect.y2; ++y) {
            const uint8_t* s =
                static_cast<const uint8_t*>(src) + static_cast<int64_t>(srcPitch) * y + int64_t{3} * rect.x1;
            uint8_t* d = kypix::At16(dst, dstPitch, rect.x1, y);
            // The source bytes run blue, green, red, hence the reversed indices.
            for (int32_t x = 0; x < rect.x2 - rect.x1; ++x, s += 3)
                kypix::Store16(d + 2 * x, Pack(s[2], s[1], s[0]));
        }
    }

    void SwapRedBlue24(void* data, int32_t pitch, const CKyPoint& size) const override {
        CColorConversion::SwapRedBlue24Any(data, pitch, size);
    }

    uint16_t BlendColor(uint16_t pixel, uint8_t red, uint8_t green, uint8_t blue,
                        uint32_t alpha) const override {
        // Only the low byte counts, so 256 acts like 0. At 255 the given colour replaces the
        // pixel's, and at 0 the pixel keeps its own.
        const uint32_t a = alpha & 0xFF;
        uint8_t r, g, b;
        UnpackRGB(pixel, r, g, b);
        // Both products are divided separately and truncated, so the sum cannot pass 255. With c =
        // 255, e = 248 and a = 128 it is 128 + 123 = 251.
        const auto mix = [a](uint32_t c, uint32_t e) {
            return static_cast<uint8_t>(c * a / 255 + e * (255 - a) / 255);
        };
        return Pack(mix(red, r), mix(green, g), mix(blue, b));
    }

    uint16_t LerpPixel(uint16_t a, uint16_t b, uint32_t t) const override {
        // The weight runs from 0 to 255 but is divided by 256, so a rising channel stops just
        // short of b: from 0 to 31 at 255 gives 30.
        const int32_t tt = static_cast<int32_t>(t & 0xFF);
        return static_cast<uint16_t>(LerpField<RM, RS>(a, b, tt) | LerpField<GM, GS>(a, b, tt) |
                                     LerpField<BM, BS>(a, b, tt) | kOpaque);
    }

    void BlendRowAlpha(const uint16_t* src, uint16_t* dst, int32_t count,
                       const uint8_t* alpha) const override {
        if (!src || !dst || !alpha) return;
        // Skipping zero alpha leaves the destination pixel exactly as it was, while LerpPixel
        // would also set the opaque bit in ARGB1555.
        for (int32_t i = 0; i < count; ++i)
            if (alpha[i]) dst[i] = LerpPixel(dst[i], src[i], alpha[i]);
    }

    void BlendSpansAlpha(CColorConversion::CSpan* spans, int32_t count, uint32_t key) const override {
        if (!spans) return;
        for (int32_t i = 0; i < count; ++i) {
            CColorConversion::CSpan& span = spans[i];
            if (!span.src || !span.dst || !span.alpha) continue;
            // The key protects destination pixels; the source is not tested against it. Because
            // the record itself advances, the spans must be filled again before another call.
            for (; span.count > 0; --span.count, ++span.src, ++span.dst, ++span.alpha)
                if (*span.alpha && *span.dst != key) *span.dst = LerpPixel(*span.dst, *span.src, *span.alpha);
        }
    }

    void BlendHalfKeyed(const void* src, int32_t srcPitch, const CKyPoint& srcPos, void* dst,
                        int32_t dstPitch, const CKyPoint& dstPos, const CKyPoint& size, uint32_t alpha,
                        uint32_t key) const override {
        // Alpha only decides whether anything is drawn: 0 and 255 draw nothing, and all values
        // between give the same half blend.
        if ((alpha & 0xFF) == 0 || (alpha & 0xFF) == 255) return;
        // Halving both pixels before adding leaves room for the sum in each field: blue 31 and 20
        // give 15 + 10 = 25. The cleared lowest bits keep a shifted field out of the one below it,
        // and the upper pixel out of the lower one.
        constexpr uint32_t half2 = H32 >> 1;
        constexpr uint32_t half1 = static_cast<uint32_t>(H16) >> 1;
        const int32_t pairs = size.x / 2;
        ForRows(src, srcPitch, srcPos, dst, dstPitch, dstPos, size,
                [&](const uint8_t* s, uint8_t* d, int32_t) {
                    for (int32_t i = 0; i < pairs; ++i, s += 4, d += 4) {
                        const uint32_t sw = kypix::Load32(s);
                        const bool key0 = (sw & 0xFFFF) == key;
                        const bool key1 = (sw >> 16) == key;
                        if (key0 && key1) continue;
                        const uint32_t dw = kypix::Load32(d);
                        uint32_t r = ((dw >> 1) & half2) + ((sw >> 1) & half2);
                        // Both pixels were blended together, so a keyed half is put back from the
                        // destination word.
                        if (key0) r = (r & 0xFFFF0000u) | (dw & 0xFFFFu);
                        if (key1) r = (r & 0xFFFFu) | (dw & 0xFFFF0000u);
                        kypix::Store32(d, r);
                    }
                    // After the pairs, s and d already point at the last column: a width of 7 is
                    // three pairs and this single pixel.
                    if (size.x & 1) {
                        const uint32_t sp = kypix::Load16(s);
                        // This leaves only the lambda for the current row; ForRows goes on with
                        // the next one.
                        if (sp == key) return;
                        const uint32_t dp = kypix::Load16(d);
                        kypix::Store16(d, static_cast<uint16_t>(((dp >> 1) & half1) + ((sp >> 1) & half1)));
                    }
                });
    }

    void BlendAdd(const void* src, int32_t srcPitch, const CKyPoint& srcPos, void* dst, int32_t dstPitch,
                  const CKyPoint& dstPos, const CKyPoint& size) const override {
        BlendFields<true>(src, srcPitch, srcPos, dst, dstPitch, dstPos, size);
    }

    void BlendSubtract(const void* src, int32_t srcPitch, const CKyPoint& srcPos, void* dst, int32_t dstPitch,
                       const CKyPoint& dstPos, const CKyPoint& size) const override {
        BlendFields<false>(src, srcPitch, srcPos, dst, dstPitch, dstPos, size);
    }

    // Adds or subtracts each channel of every non-zero source pixel, clamped at the channel's range.
    template <bool Add>
    void BlendFields(const void* src, int32_t srcPitch, const CKyPoint& srcPos, void* dst, int32_t dstPitch,
                     const CKyPoint& dstPos, const CKyPoint& size) const {
        ForRows(src, srcPitch, srcPos, dst, dstPitch, dstPos, size,
                [&](const uint8_t* s, uint8_t* d, int32_t) {
                    for (int32_t x = 0; x < size.x; ++x) {
                        const uint32_t sp = kypix::Load16(s + 2 * x);
                        // Zero would change no colour field in either direction, so the
                        // destination need not be read or written. PrepareAddSubTexture turns key
                        // pixels into this value.
                        if (!sp) continue;
                        const uint32_t dp = kypix::Load16(d + 2 * x);
                        // Each field is clamped on its own before the parts are joined, so an
                        // overflowing channel cannot alter another.
                        const uint32_t out =
                            Add ? AddField<RM>(dp, sp) | AddField<GM>(dp, sp) | AddField<BM>(dp, sp)
                                : SubField<RM>(dp, sp) | SubField<GM>(dp, sp) | SubField<BM>(dp, sp);
                        kypix::Store16(d + 2 * x, static_cast<uint16_t>(out));
                    }
                });
    }

    void StippleKeyed(const void* src, int32_t srcPitch, const CKyPoint& srcPos, void* dst, int32_t dstPitch,
                      const CKyPoint& dstPos, const CKyPoint& size, uint32_t alpha,
                      uint32_t key) const override {
        // As in BlendHalfKeyed, alpha only switches the drawing on; the density of the pattern
        // does not follow it.
        if ((alpha & 0xFF) == 0 || (alpha & 0xFF) == 255) return;
        Stipple(src, srcPitch, srcPos, dst, dstPitch, dstPos, size, key);
    }

    void StippleNonZero(const void* src, int32_t srcPitch, const CKyPoint& srcPos, void* dst,
                        int32_t dstPitch, const CKyPoint& dstPos, const CKyPoint& size) const override {
        Stipple(src, srcPitch, srcPos, dst, dstPitch, dstPos, size, 0);
    }

    // Rewrites the texture in place so that key pixels become the zero that BlendAdd,
    // BlendSubtract and StippleNonZero skip. With `doubled`, a second run would brighten the
    // pixels again, so it belongs once after each fill.
    void PrepareAddSubTexture(void* pixels, int32_t pitch, const CKyPoint& size, uint32_t key,
                              bool doubled) const override {
        if (!pixels || size.x <= 0 || size.y <= 0) return;
        for (int32_t y = 0; y < size.y; ++y) {
            uint8_t* row = kypix::At16(pixels, pitch, 0, y);
            for (int32_t x = 0; x < size.x; ++x) {
                const uint32_t p = kypix::Load16(row + 2 * x);
                // The whole 16-bit value is compared, including an alpha bit where the format has
                // one.
                if (p == key) {
                    kypix::Store16(row + 2 * x, 0);
                } else if (doubled) {
                    const int32_t sum = Field(p, RM, RS) + Field(p, GM, GS) + Field(p, BM, BS);
                    // Nearly black pixels become zero instead of being doubled. The test uses raw
                    // field values: 3, 3, 2 sum to 8 and are dropped, while 3, 3, 3 give an
                    // average of 3 and become 6, 6, 6.
                    const uint32_t out = sum / 3 <= 2
                                             ? 0
                                             : DoubleField<RM, RS, RB>(p) | DoubleField<GM, GS, GB>(p) |
                                                   DoubleField<BM, BS, BB>(p);
                    kypix::Store16(row + 2 * x, static_cast<uint16_t>(out));
                }
            }
        }
    }
};
