#include "Display2/CColorConversion.h"

#include "TestSupport/KyDisplayTestSupport/KyDisplayTestLog.h"
#include "TestSupport/KyDisplayTestSupport/KyGoldenImage.h"
#include "TestSupport/KyTestCaseName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Conv = CColorConversion;
using kytest::ConverterScope;
using kytest::HexRows16;

// The field layout of each format as a table, written out independently of the converters.
struct ConvLayoutCase {
    const char* name;
    Conv::LFormat format;
    uint32_t masks[4];
    int shifts[3];
    int bits[3];
    uint16_t opaque;
};

const ConvLayoutCase kConvLayouts[] = {
    {"RGB565", Conv::RGB565, {0xF800, 0x07E0, 0x001F, 0}, {11, 5, 0}, {5, 6, 5}, 0},
    {"RGB555", Conv::RGB555, {0x7C00, 0x03E0, 0x001F, 0}, {10, 5, 0}, {5, 5, 5}, 0},
    {"ARGB1555", Conv::ARGB1555, {0x7C00, 0x03E0, 0x001F, 0x8000}, {10, 5, 0}, {5, 5, 5}, 0x8000},
    {"RGB664", Conv::RGB664, {0xFC00, 0x03F0, 0x000F, 0}, {10, 4, 0}, {6, 6, 4}, 0},
    {"RGB655", Conv::RGB655, {0xFC00, 0x03E0, 0x001F, 0}, {10, 5, 0}, {6, 5, 5}, 0},
};

class ColorConversionLayout : public ::testing::TestWithParam<ConvLayoutCase> {};

// Every channel value packs by truncation into its field and unpacks with the low bits zero; the
// format is found by its four masks.
TEST_P(ColorConversionLayout, EveryChannelValueTruncates) {
    const ConvLayoutCase& c = GetParam();
    const Conv::IImpl& conv = Conv::Get(c.format);
    for (int v = 0; v < 256; ++v) {
        for (int ch = 0; ch < 3; ++ch) {
            uint8_t in[3] = {0, 0, 0};
            in[ch] = static_cast<uint8_t>(v);
            const uint16_t field = static_cast<uint16_t>((v >> (8 - c.bits[ch])) << c.shifts[ch]);
            const uint16_t p = conv.PackRGB(in[0], in[1], in[2]);
            ASSERT_EQ(p, field | c.opaque) << "channel " << ch << " value " << v;
            uint8_t out[3];
            conv.UnpackRGB(p, out[0], out[1], out[2]);
            const int back = (v >> (8 - c.bits[ch])) << (8 - c.bits[ch]);
            ASSERT_EQ(out[ch], back) << "channel " << ch << " value " << v;
            ASSERT_EQ(out[(ch + 1) % 3], 0);
        }
    }
    Conv::LFormat found = Conv::RGB565;
    ASSERT_TRUE(Conv::FindFormat(c.masks[0], c.masks[1], c.masks[2], c.masks[3], &found));
    EXPECT_EQ(found, c.format);
    // The 24-bit widening with the format's masks gives the unpacked values.
    const uint16_t white = conv.PackRGB(255, 255, 255);
    uint8_t bgr[3] = {};
    Conv::PixelsToBGR24Any(&white, 2, c.masks[0], c.masks[1], c.masks[2], c.masks[3], bgr, 3,
                           CKyRect(0, 0, 1, 1));
    uint8_t r, g, b;
    conv.UnpackRGB(white, r, g, b);
    EXPECT_EQ(bgr[0], b);
    EXPECT_EQ(bgr[1], g);
    EXPECT_EQ(bgr[2], r);
}

INSTANTIATE_TEST_SUITE_P(Formats, ColorConversionLayout, ::testing::ValuesIn(kConvLayouts),
                         kytest::CaseName{});

struct ConvSelectCase {
    const char* name;
    uint32_t red, green, blue, alpha;
    bool matches;
    const Conv::IImpl* expected;
};

TEST(ColorConversion, SelectFormatMatchesAllFourMasksOrNothing) {
    const ConvSelectCase cases[] = {
        {"argb1555", 0x7C00, 0x3E0, 0x1F, 0x8000, true, &Conv::Get(Conv::ARGB1555)},
        {"rgb555", 0x7C00, 0x3E0, 0x1F, 0, true, &Conv::Get(Conv::RGB555)},
        {"rgb565", 0xF800, 0x7E0, 0x1F, 0, true, &Conv::Get(Conv::RGB565)},
        {"rgb664", 0xFC00, 0x3F0, 0xF, 0, true, &Conv::Get(Conv::RGB664)},
        {"rgb655", 0xFC00, 0x3E0, 0x1F, 0, true, &Conv::Get(Conv::RGB655)},
        {"565 with alpha", 0xF800, 0x7E0, 0x1F, 0x8000, false, nullptr},
        {"blue and red swapped", 0x1F, 0x7E0, 0xF800, 0, false, nullptr},
    };
    ConverterScope keep(Conv::RGB565);
    for (const ConvSelectCase& c : cases) {
        kytest::RecordingLog log;
        EXPECT_EQ(Conv::SelectFormat(c.red, c.green, c.blue, &c.alpha, &log), c.matches) << c.name;
        EXPECT_EQ(Conv::Current, c.expected) << c.name;
        EXPECT_EQ(log.lines.size(), c.matches ? 0u : 1u) << c.name;
    }
    kytest::RecordingLog log;
    Conv::SelectFormat(0xF800, 0x7E0, 0x1F, nullptr, &log);
    EXPECT_EQ(Conv::Current, nullptr);
    Conv::SelectFormat(0xF800, 0x7E0, 0x1F, &cases[5].alpha, &log);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[1].find("R:0000F800 G:000007E0 B:0000001F A:00008000"), std::string::npos)
        << log.lines[1];
}

// Without a current converter nothing is converted or blended, and no operation reaches a null one.
TEST(ColorConversion, OperationsWithoutConverterDoNothing) {
    ConverterScope keep(Conv::RGB565);
    Conv::Current = nullptr;
    EXPECT_EQ(Conv::PackRGB(255, 255, 255), 0);
    std::vector<uint16_t> src(4, 0xFFFF), dst(4, 0x1234);
    const uint8_t alpha[4] = {128, 128, 128, 128};
    uint8_t palette[1024] = {};
    const uint8_t idx[4] = {1, 2, 3, 4};
    Conv::Palette8ToPixels(idx, 4, palette, dst.data(), 8, CKyRect(0, 0, 4, 1));
    Conv::BlendHalfKeyed(src.data(), 8, {0, 0}, dst.data(), 8, {0, 0}, {4, 1}, 128, 0xF81F);
    Conv::BlendAdd(src.data(), 8, {0, 0}, dst.data(), 8, {0, 0}, {4, 1});
    Conv::BlendSubtract(src.data(), 8, {0, 0}, dst.data(), 8, {0, 0}, {4, 1});
    Conv::StippleKeyed(src.data(), 8, {0, 0}, dst.data(), 8, {0, 0}, {4, 1}, 128, 0);
    Conv::StippleNonZero(src.data(), 8, {0, 0}, dst.data(), 8, {0, 0}, {4, 1});
    Conv::BlendRowAlpha(src.data(), dst.data(), 4, alpha);
    Conv::PrepareAddSubTexture(dst.data(), 8, {4, 1}, 0x1234, true);
    EXPECT_EQ(dst, std::vector<uint16_t>(4, 0x1234));
    EXPECT_EQ(Conv::LerpPixel(0x1234, 0xFFFF, 128), 0x1234);
}

// With an alpha field, every pixel built from colour values is opaque (0x8000); the sums, the mix
// and the add/subtract preparation leave the bit clear; the stipple copies pixels as they are.
TEST(ColorConversion, Argb1555AlphaBitWhereColoursAreBuilt) {
    const Conv::IImpl& c = Conv::Get(Conv::ARGB1555);
    EXPECT_EQ(c.PackRGB(0, 0, 0), 0x8000);
    EXPECT_EQ(c.BlendColor(0x0000, 0, 0, 0, 128), 0x8000);
    EXPECT_EQ(c.LerpPixel(0x0000, 0x0000, 128), 0x8000);
    const uint16_t zero[2] = {0, 0};
    uint16_t row[2] = {0, 0};
    const uint8_t alpha[2] = {1, 0};
    c.BlendRowAlpha(zero, row, 2, alpha);
    EXPECT_EQ(HexRows16(row, 2, 1, 4), "8000 0000\n");
    uint16_t spanDst[1] = {0};
    Conv::CSpan span{zero, spanDst, 1, alpha};
    c.BlendSpansAlpha(&span, 1, 0xFFFFFFFFu);
    EXPECT_EQ(spanDst[0], 0x8000);
    const uint8_t black[3] = {0, 0, 0};
    uint16_t fromBgr = 0;
    c.BGR24ToPixels(black, 3, &fromBgr, 2, CKyRect(0, 0, 1, 1));
    EXPECT_EQ(fromBgr, 0x8000);
    // Doubling keeps no alpha bit.
    uint16_t prepared[2] = {0xC210, 0xFC1F}; // (16, 16, 16) opaque, and the key
    c.PrepareAddSubTexture(prepared, 4, {2, 1}, 0xFC1F, true);
    EXPECT_EQ(HexRows16(prepared, 2, 1, 4), "7FFF 0000\n");
}

TEST(ColorConversion, LerpPixelFloorsAndFallsShortAtFullWeight) {
    const Conv::IImpl& c = Conv::Get(Conv::RGB565);
    EXPECT_EQ(c.LerpPixel(0x1234, 0xFFFF, 0), 0x1234);
    EXPECT_EQ(c.LerpPixel(0x1234, 0xFFFF, 256), 0x1234); // only the low byte counts
    EXPECT_EQ(c.LerpPixel(0x0000, 0xFFFF, 255), 0xF7DE); // one step short in every field
    EXPECT_EQ(c.LerpPixel(0xFFFF, 0x0000, 255), 0x0000); // downwards the floor reaches b
    EXPECT_EQ(c.LerpPixel(0x0000, 0xFFFF, 128), 0x7BEF);
    EXPECT_EQ(c.LerpPixel(0xFFFF, 0x0000, 128), 0x7BEF); // -15.5 rounds to -16
    EXPECT_EQ(Conv::Get(Conv::ARGB1555).LerpPixel(0, 0, 77), 0x8000);

    // The row blend leaves pixels of alpha 0 alone.
    const uint16_t src[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    uint16_t dst[3] = {0, 0, 0};
    const uint8_t alpha[3] = {255, 0, 128};
    c.BlendRowAlpha(src, dst, 3, alpha);
    EXPECT_EQ(HexRows16(dst, 3, 1, 6), "F7DE 0000 7BEF\n");
}

TEST(ColorConversion, BlendColorMixesExpandedChannels) {
    const Conv::IImpl& c = Conv::Get(Conv::RGB565);
    EXPECT_EQ(c.BlendColor(0x0000, 255, 255, 255, 128), 0x8410);
    EXPECT_EQ(c.BlendColor(0x0000, 255, 255, 255, 0x180), 0x8410); // the low byte is the alpha
    EXPECT_EQ(c.BlendColor(0x0000, 255, 255, 255, 255), 0xFFFF);
    EXPECT_EQ(c.BlendColor(0xFFFF, 0, 0, 0, 0), 0xFFFF);
    EXPECT_EQ(c.BlendColor(0xF800, 0, 0, 255, 64), 0xB808); // 248*191/255 = 185, 255*64/255 = 64
    EXPECT_EQ(Conv::Get(Conv::ARGB1555).BlendColor(0, 0, 0, 0, 10), 0x8000);
}

TEST(ColorConversion, AddAndSubtractSaturatePerFieldAndSkipZero) {
    const Conv::IImpl& c = Conv::Get(Conv::RGB565);
    const std::vector<uint16_t> src = {0xFFFF, 0x1082, 0x1000, 0x0000};
    std::vector<uint16_t> add = {0xFFFF, 0x0841, 0xF000, 0x1234};
    c.BlendAdd(src.data(), 8, {0, 0}, add.data(), 8, {0, 0}, {4, 1});
    EXPECT_EQ(HexRows16(add, 4), "FFFF 18C3 F800 1234\n");

    const std::vector<uint16_t> sub_src = {0x0841, 0xFFFF, 0x0800, 0x0000};
    std::vector<uint16_t> sub = {0xFFFF, 0x0841, 0x0041, 0x1234};
    c.BlendSubtract(sub_src.data(), 8, {0, 0}, sub.data(), 8, {0, 0}, {4, 1});
    EXPECT_EQ(HexRows16(sub, 4), "F7BE 0000 0041 1234\n");

    // With an alpha field, the sums leave the alpha bit clear.
    std::vector<uint16_t> a = {0xFFFF};
    const uint16_t white = 0xFFFF;
    Conv::Get(Conv::ARGB1555).BlendAdd(&white, 2, {0, 0}, a.data(), 2, {0, 0}, {1, 1});
    EXPECT_EQ(a[0], 0x7FFF);
}

struct ConvHalfCase {
    const char* name;
    std::vector<uint16_t> src;
    uint32_t alpha;
    const char* expected;
};

// The 50 % mix takes pixel pairs as words: a key in either half keeps that destination pixel, a pair
// of keys is skipped, the odd last column is mixed alone, and alpha 0 or 255 does nothing.
TEST(ColorConversion, BlendHalfKeyedPairsAndOddColumn) {
    const uint16_t key = 0xF81F;
    const ConvHalfCase cases[] = {
        {"key in the high half", {0xFFFF, key, 0xFFFF}, 128, "7BEF 1234 7BEF\n"},
        {"key in the low half", {key, 0xFFFF, key}, 128, "0000 84F9 0000\n"},
        {"both keys", {key, key, 0xFFFF}, 1, "0000 1234 7BEF\n"},
        {"alpha 255", {0xFFFF, 0xFFFF, 0xFFFF}, 255, "0000 1234 0000\n"},
        {"alpha 0", {0xFFFF, 0xFFFF, 0xFFFF}, 0, "0000 1234 0000\n"},
        {"alpha 256", {0xFFFF, 0xFFFF, 0xFFFF}, 256, "0000 1234 0000\n"},
    };
    const Conv::IImpl& c = Conv::Get(Conv::RGB565);
    for (const ConvHalfCase& hc : cases) {
        std::vector<uint16_t> dst = {0x0000, 0x1234, 0x0000};
        c.BlendHalfKeyed(hc.src.data(), 6, {0, 0}, dst.data(), 6, {0, 0}, {3, 1}, hc.alpha, key);
        EXPECT_EQ(HexRows16(dst, 3), hc.expected) << hc.name;
    }
    // A pair that starts at an address that is not a multiple of four, in both buffers.
    std::vector<uint16_t> src = {0, 0xFFFF, 0xFFFF, 0xFFFF};
    std::vector<uint16_t> dst = {0x1111, 0, 0, 0x1111};
    c.BlendHalfKeyed(src.data(), 8, {1, 0}, dst.data(), 8, {1, 0}, {2, 1}, 100, key);
    EXPECT_EQ(HexRows16(dst, 4), "1111 7BEF 7BEF 1111\n");
    // The mix clears the alpha bit of a format with one.
    uint16_t a = 0xFFFF;
    const uint16_t w = 0xFFFF;
    Conv::Get(Conv::ARGB1555).BlendHalfKeyed(&w, 2, {0, 0}, &a, 2, {0, 0}, {1, 1}, 128, key);
    EXPECT_EQ(a, 0x7BDE);
}

struct ConvStippleCase {
    const char* name;
    bool keyed;
    CKyPoint dstPos;
    uint32_t alpha;
    const char* expected;
};

// The checkerboard copies only destination pixels with an odd coordinate sum, reading the source at
// the same columns and skipping the key (or 0).
TEST(ColorConversion, StippleCopiesOddCoordinateSums) {
    const ConvStippleCase cases[] = {
        {"keyed at 0 0", true, {0, 0}, 128, "0000 0000 0000 0004 0000\n0005 0000 0007 0000 0000\n"},
        {"keyed at 1 0", true, {1, 0}, 128, "0000 0001 0000 0003 0000\n0000 0000 0006 0000 0008\n"},
        {"keyed alpha 255", true, {0, 0}, 255, "0000 0000 0000 0000 0000\n0000 0000 0000 0000 0000\n"},
        {"non-zero at 0 0", false, {0, 0}, 0, "0000 0002 0000 0004 0000\n0005 0000 0007 0000 0000\n"},
        {"non-zero at 1 0", false, {1, 0}, 0, "0000 0001 0000 0003 0000\n0000 0000 0006 0000 0000\n"},
    };
    // The source 0x0008 in the non-zero cases is 0, which that copy skips.
    const Conv::IImpl& c = Conv::Get(Conv::RGB565);
    for (const ConvStippleCase& sc : cases) {
        std::vector<uint16_t> src = {1, 2, 3, 4, 5, 6, 7, static_cast<uint16_t>(sc.keyed ? 8 : 0)};
        std::vector<uint16_t> dst(10, 0);
        if (sc.keyed)
            c.StippleKeyed(src.data(), 8, {0, 0}, dst.data(), 10, sc.dstPos, {4, 2}, sc.alpha, 2);
        else
            c.StippleNonZero(src.data(), 8, {0, 0}, dst.data(), 10, sc.dstPos, {4, 2});
        EXPECT_EQ(HexRows16(dst, 5), sc.expected) << sc.name;
    }
    // Pixels are copied as they are, alpha bit included.
    uint16_t d[2] = {0, 0};
    const uint16_t s[2] = {0x8000, 0x8000};
    Conv::Get(Conv::ARGB1555).StippleNonZero(s, 4, {0, 0}, d, 4, {0, 0}, {2, 1});
    EXPECT_EQ(d[1], 0x8000);
}

TEST(ColorConversion, BlendSpansConsumesRecordsAndKeepsKey) {
    const uint16_t key = 0xF81F;
    const uint16_t src[5] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    uint16_t dst[5] = {0, key, 0, 0, 0};
    const uint8_t alpha[5] = {255, 255, 0, 128, 128};
    Conv::CSpan spans[2] = {{src, dst, 3, alpha}, {src + 3, dst + 3, 1, alpha + 3}};
    Conv::Get(Conv::RGB565).BlendSpansAlpha(spans, 2, key);
    EXPECT_EQ(HexRows16(dst, 5, 1, 10), "F7DE F81F 0000 7BEF 0000\n");
    EXPECT_EQ(spans[0].count, 0);
    EXPECT_EQ(spans[0].src, src + 3);
    EXPECT_EQ(spans[0].dst, dst + 3);
    EXPECT_EQ(spans[0].alpha, alpha + 3);
    EXPECT_EQ(spans[1].dst, dst + 4);
    // A consumed record blends nothing a second time.
    Conv::Get(Conv::RGB565).BlendSpansAlpha(spans, 2, key);
    EXPECT_EQ(HexRows16(dst, 5, 1, 10), "F7DE F81F 0000 7BEF 0000\n");
}

TEST(ColorConversion, PrepareAddSubTextureClearsKeyAndDoubles) {
    const std::vector<uint16_t> pixels = {0xF81F, 0x0841, 0x8410, 0x2104};
    const Conv::IImpl& c = Conv::Get(Conv::RGB565);
    std::vector<uint16_t> plain = pixels;
    c.PrepareAddSubTexture(plain.data(), 8, {4, 1}, 0xF81F, false);
    EXPECT_EQ(HexRows16(plain, 4), "0000 0841 8410 2104\n");
    std::vector<uint16_t> doubled = pixels;
    c.PrepareAddSubTexture(doubled.data(), 8, {4, 1}, 0xF81F, true);
    EXPECT_EQ(HexRows16(doubled, 4), "0000 0000 FFFF 4208\n");
    // Without a key (-1) no pixel counts as one.
    std::vector<uint16_t> nokey = {0xF81F};
    c.PrepareAddSubTexture(nokey.data(), 2, {1, 1}, 0xFFFFFFFFu, false);
    EXPECT_EQ(nokey[0], 0xF81F);
}

// A picture in three encodings converts to the same pixels, and each refusal leaves the
// destination as it was.
TEST(ColorConversion, RectangleConversionsAndTheirRefusals) {
    const Conv::IImpl& c = Conv::Get(Conv::ARGB1555);
    uint8_t palette[1024] = {};
    palette[4 * 1 + 0] = 255; // entry 1 red
    palette[4 * 2 + 2] = 255; // entry 2 blue
    palette[4 * 3 + 3] = 99;  // entry 3 black, fourth byte ignored
    // Ten columns (more than one unrolled step of eight), two rows.
    std::vector<uint8_t> idx(20);
    for (int i = 0; i < 20; ++i)
        idx[i] = static_cast<uint8_t>(i % 4);
    std::vector<uint16_t> out(20, 0xEEEE);
    c.Palette8ToPixels(idx.data(), 10, palette, out.data(), 20, CKyRect(0, 0, 10, 2));
    const char* row = "8000 FC00 801F 8000 8000 FC00 801F 8000 8000 FC00\n";
    const char* row2 = "801F 8000 8000 FC00 801F 8000 8000 FC00 801F 8000\n";
    EXPECT_EQ(HexRows16(out, 10), std::string(row) + row2);

    std::vector<uint8_t> bgr(60);
    c.PixelsToBGR24(out.data(), 20, 0x7C00, 0x3E0, 0x1F, 0x8000, bgr.data(), 30, CKyRect(0, 0, 10, 2));
    EXPECT_EQ(bgr[3 * 1 + 2], 248); // red of column 1
    EXPECT_EQ(bgr[3 * 2 + 0], 248); // blue of column 2
    std::vector<uint16_t> back(20, 0xEEEE);
    c.BGR24ToPixels(bgr.data(), 30, back.data(), 20, CKyRect(0, 0, 10, 2));
    EXPECT_EQ(back, out);
    Conv::SwapRedBlue24Any(bgr.data(), 30, {10, 2});
    EXPECT_EQ(bgr[3 * 1 + 0], 248);

    struct Refusal {
        const char* name;
        bool nullSrc, nullDst, same;
        CKyRect rect;
        int32_t srcPitch, dstPitch;
    };
    const Refusal refusals[] = {
        {"null source", true, false, false, {0, 0, 4, 1}, 4, 8},
        {"null destination", false, true, false, {0, 0, 4, 1}, 4, 8},
        {"same buffer", false, false, true, {0, 0, 4, 1}, 4, 8},
        {"x1 negative", false, false, false, {-1, 0, 4, 1}, 4, 8},
        {"x2 left of x1", false, false, false, {3, 0, 2, 1}, 4, 8},
        {"y1 negative", false, false, false, {0, -1, 4, 1}, 4, 8},
        {"y2 above y1", false, false, false, {0, 1, 4, 0}, 4, 8},
        {"source pitch short", false, false, false, {0, 0, 4, 1}, 3, 8},
        {"destination pitch short", false, false, false, {0, 0, 4, 1}, 4, 7},
    };
    for (const Refusal& r : refusals) {
        std::vector<uint8_t> s(8, 1);
        std::vector<uint16_t> d(4, 0xEEEE);
        void* dst = r.same ? static_cast<void*>(s.data()) : d.data();
        c.Palette8ToPixels(r.nullSrc ? nullptr : s.data(), r.srcPitch, palette, r.nullDst ? nullptr : dst,
                           r.dstPitch, r.rect);
        EXPECT_EQ(d, std::vector<uint16_t>(4, 0xEEEE)) << r.name;
        EXPECT_EQ(s, std::vector<uint8_t>(8, 1)) << r.name;
    }
    // The 16-to-24 conversion refuses masks that are missing or share bits, and short pitches.
    struct MaskRefusal {
        const char* name;
        uint32_t r, g, b, a;
        int32_t dstPitch;
    };
    const MaskRefusal maskRefusals[] = {
        {"no green", 0x7C00, 0, 0x1F, 0, 12},
        {"red shares with alpha", 0xFC00, 0x3E0, 0x1F, 0x8000, 12},
        {"destination pitch short", 0x7C00, 0x3E0, 0x1F, 0, 11},
    };
    for (const MaskRefusal& m : maskRefusals) {
        std::vector<uint8_t> d(12, 7);
        c.PixelsToBGR24(out.data(), 20, m.r, m.g, m.b, m.a, d.data(), m.dstPitch, CKyRect(0, 0, 4, 1));
        EXPECT_EQ(d, std::vector<uint8_t>(12, 7)) << m.name;
    }
}

} // namespace
