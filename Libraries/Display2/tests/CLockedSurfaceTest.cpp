/*
 * Checks how a locked surface draws into plain memory at 8 and 16 bits a pixel. The drawing tests
 * wrap a small array in a surface, call it and compare the whole array afterwards, so a stray
 * write shows up as well as a missing one. One helper builds the 16-bit surfaces; the 8-bit ones
 * are built in place with a null last argument.
 */
#include "Display2/CLockedSurface.h"

#include "TestSupport/KyDisplayTestSupport/KyGoldenImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kytest::HexRows16;

// Stands both for a surface without a transparent colour and for a blit without a key.
constexpr uint32_t kLsNone = CLockedSurface::kNoColor;

// The surface draws straight into the vector, which must outlive it and keep its size. The height
// follows from that size: 15 pixels at width 5 make 3 rows.
CLockedSurface Locked16(std::vector<uint16_t>& pixels, int width, const CKyRect& area) {
    return CLockedSurface(pixels.data(), area, width, static_cast<int>(pixels.size()) / width, width * 2,
                          0xF800, 0x7E0, 0x1F, 0);
}

TEST(LockedSurface, TransparentColorMustFitTheKind) {
    uint8_t pixels[4] = {};
    CLockedSurface s8(pixels, CKyRect(0, 0, 2, 2), 2, 2, 2, nullptr);
    EXPECT_EQ(s8.GetTransparentColor(), kLsNone);
    s8.SetTransparentColor(5);
    // 300 does not fit in 8 bits, so the call is ignored and 5 stays; 255 still fits.
    s8.SetTransparentColor(300);
    EXPECT_EQ(s8.GetTransparentColor(), 5u);
    s8.SetTransparentColor(255);
    EXPECT_EQ(s8.GetTransparentColor(), 255u);
    s8.SetTransparentColor(kLsNone);
    EXPECT_EQ(s8.GetTransparentColor(), kLsNone);

    std::vector<uint16_t> p16(4);
    CLockedSurface s16 = Locked16(p16, 2, CKyRect(0, 0, 2, 2));
    s16.SetTransparentColor(0xFFFF);
    s16.SetTransparentColor(0x10000);
    EXPECT_EQ(s16.GetTransparentColor(), 0xFFFFu);
}

struct LsFillCase {
    const char* name;
    uint32_t color;
    // Left, top, right and bottom; the right column and the bottom row lie outside the rectangle.
    CKyRect rect;
    const char* expected;
};

// Fills clip to the area: a width of 3 writes exactly 6 bytes a row, an outside rectangle writes
// nothing, an overlapping one only its inside part; a colour of two equal bytes fills the same way.
TEST(LockedSurface, FillRectClipsToTheArea) {
    const LsFillCase cases[] = {
        {"width 3",
         0x1234,
         {1, 0, 4, 2},
         "EEEE 1234 1234 1234 EEEE\nEEEE 1234 1234 1234 EEEE\nEEEE EEEE EEEE EEEE EEEE\n"},
        {"outside",
         0x1234,
         {5, 0, 9, 3},
         "EEEE EEEE EEEE EEEE EEEE\nEEEE EEEE EEEE EEEE EEEE\nEEEE EEEE EEEE EEEE EEEE\n"},
        {"over the edge",
         0x1234,
         {3, 1, 10, 10},
         "EEEE EEEE EEEE EEEE EEEE\nEEEE EEEE EEEE 1234 EEEE\nEEEE EEEE EEEE 1234 EEEE\n"},
        {"equal bytes",
         0x4242,
         {0, 2, 2, 9},
         "EEEE EEEE EEEE EEEE EEEE\nEEEE EEEE EEEE EEEE EEEE\n4242 4242 EEEE EEEE EEEE\n"},
        {"upside down",
         0x1234,
         {3, 2, 1, 0},
         "EEEE EEEE EEEE EEEE EEEE\nEEEE EEEE EEEE EEEE EEEE\nEEEE EEEE EEEE EEEE EEEE\n"},
    };
    for (const LsFillCase& c : cases) {
        std::vector<uint16_t> pixels(15, 0xEEEE);
        // The area leaves the last column out.
        CLockedSurface s = Locked16(pixels, 5, CKyRect(0, 0, 4, 3));
        s.FillRect(c.color, c.rect);
        EXPECT_EQ(HexRows16(pixels, 5), c.expected) << c.name;
    }
    std::vector<uint8_t> p8(12, 0xEE);
    CLockedSurface s8(p8.data(), CKyRect(0, 0, 4, 3), 4, 3, 4, nullptr);
    // Just the low byte of the colour, 7, reaches an 8-bit surface. The right edge is cut from 9
    // to 4, so row 1 changes in bytes 5 to 7.
    s8.FillRect(0x1107, CKyRect(1, 1, 9, 2));
    EXPECT_EQ(p8, (std::vector<uint8_t>{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 7, 7, 7, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST(LockedSurface, BlitKeyedClipsSourceWithDestination) {
    // An 8 x 8 source numbered by position: (x, y) holds 0x10 * y + x.
    std::vector<uint16_t> src(64);
    for (int i = 0; i < 64; ++i)
        src[i] = static_cast<uint16_t>(0x10 * (i / 8) + i % 8);
    std::vector<uint16_t> dst(16, 0xEEEE);
    CLockedSurface s = Locked16(dst, 4, CKyRect(0, 0, 4, 4));
    // Five columns and five rows fall off the top left, so copying starts at source (5,5), value
    // 0055, and 3 x 3 pixels remain.
    s.BlitKeyed(src.data(), CKyRect(0, 0, 8, 8), 16, kLsNone, CKyPoint(-5, -5));
    EXPECT_EQ(HexRows16(dst, 4),
              "0055 0056 0057 EEEE\n0065 0066 0067 EEEE\n0075 0076 0077 EEEE\nEEEE EEEE EEEE EEEE\n");

    std::vector<uint16_t> keyed(16, 0xEEEE);
    CLockedSurface k = Locked16(keyed, 4, CKyRect(0, 0, 4, 4));
    // The source rectangle holds 0011 0012 over 0021 0022. The pixel equal to the key is skipped
    // and leaves EEEE at (3,2).
    k.BlitKeyed(src.data(), CKyRect(1, 1, 3, 3), 16, 0x0012, CKyPoint(2, 2));
    EXPECT_EQ(HexRows16(keyed, 4),
              "EEEE EEEE EEEE EEEE\nEEEE EEEE EEEE EEEE\nEEEE EEEE 0011 EEEE\nEEEE EEEE 0021 0022\n");

    // A key the kind cannot hold, a missing source or an upside-down rectangle copy nothing.
    std::vector<uint16_t> untouched(16, 0xEEEE);
    CLockedSurface u = Locked16(untouched, 4, CKyRect(0, 0, 4, 4));
    u.BlitKeyed(src.data(), CKyRect(0, 0, 4, 4), 16, 0x10000, CKyPoint(0, 0));
    u.BlitKeyed(nullptr, CKyRect(0, 0, 4, 4), 16, kLsNone, CKyPoint(0, 0));
    u.BlitKeyed(src.data(), CKyRect(4, 0, 0, 4), 16, kLsNone, CKyPoint(0, 0));
    EXPECT_EQ(untouched, std::vector<uint16_t>(16, 0xEEEE));

    // 8 bits a pixel, keyed.
    const uint8_t src8[4] = {1, 2, 3, 4};
    uint8_t dst8[4] = {9, 9, 9, 9};
    CLockedSurface s8(dst8, CKyRect(0, 0, 4, 1), 4, 1, 4, nullptr);
    // Placed at x 1, the 3 is skipped as the key and the 4 falls beyond the right edge, so the
    // last byte keeps its 9.
    s8.BlitKeyed(src8, CKyRect(0, 0, 4, 1), 4, 3, CKyPoint(1, 0));
    EXPECT_EQ(std::vector<uint8_t>(dst8, dst8 + 4), (std::vector<uint8_t>{9, 1, 2, 9}));
}

TEST(LockedSurface, ConvertColorThroughTheCurrentConverter) {
    std::vector<uint16_t> p16(4);
    uint8_t p8[4] = {};
    CLockedSurface s16 = Locked16(p16, 2, CKyRect(0, 0, 2, 2));
    CLockedSurface s8(p8, CKyRect(0, 0, 2, 2), 2, 2, 2, nullptr);
    {
        kytest::ConverterScope rgb565(CColorConversion::RGB565);
        EXPECT_EQ(s16.ConvertColor(0xFFFFFF), 0xFFFF);
        EXPECT_EQ(s16.ConvertColor(0x0000FF), 0xF800); // red in the low byte
        // An 8-bit surface gives 0 for white even with a converter in place; the 16-bit one gives
        // 0 once the converter is gone.
        EXPECT_EQ(s8.ConvertColor(0xFFFFFF), 0);
        CColorConversion::Current = nullptr;
        EXPECT_EQ(s16.ConvertColor(0xFFFFFF), 0);
    }
}

} // namespace
