/*
 * Tests a 24-bit bitmap held in memory, from row padding and refused sizes through flipping to the
 * bytes of a written BMP file. Each test builds its own bitmaps and shares no state with the
 * others. The file test reads the result back from a temporary folder and checks it by byte
 * offset.
 */
#include "Display2/CDib.h"

#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint32_t DibRead32(const std::vector<uint8_t>& b, size_t at) {
    // Lowest byte first, as BMP stores numbers. The top byte is cast before its shift because a
    // value of 128 or more would overflow a signed int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(Dib, StrideRoundsRowsToFourBytes) {
    // Three bytes a pixel, padded to a multiple of four: 5 columns take 15 bytes, so 16.
    const struct { int32_t width, stride; } cases[] = {{1, 4}, {3, 12}, {4, 12}, {5, 16}, {800, 2400}};
    for (const auto& c : cases) {
        CDib dib;
        ASSERT_TRUE(dib.Create24(c.width, 2, true));
        EXPECT_EQ(dib.GetStride(), c.stride) << c.width;
        EXPECT_EQ(dib.GetBitsPerPixel(), 24);
    }
    CDib24 dib24;
    int32_t w = 0, h = 0;
    dib24.GetSize(&w, &h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    EXPECT_TRUE(dib24.IsBottomUp());
}

TEST(Dib, CreateRefusesEmptySizesAndKeepsTheSection) {
    CDib dib;
    ASSERT_TRUE(dib.Create24(3, 2, false));
    // The same pointer and the 42 afterwards show that a refused size neither reallocates nor
    // clears.
    uint8_t* pixels = dib.GetPixels();
    pixels[0] = 42;
    EXPECT_FALSE(dib.Create24(3, 0, true));
    EXPECT_FALSE(dib.Create24(-1, 4, true));
    int32_t w = 0, h = 0;
    dib.GetSize(&w, &h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(dib.GetPixels(), pixels);
    EXPECT_EQ(dib.GetPixels()[0], 42);
    EXPECT_FALSE(dib.IsBottomUp());
    dib.Release();
    EXPECT_EQ(dib.GetPixels(), nullptr);
    dib.FlipVertical(); // nothing to flip, nothing to break
}

TEST(Dib, FlipVerticalExchangesOuterRows) {
    CDib dib;
    // Two pixels take 6 bytes; the fill covers the 2 padding bytes too, so whole rows must move.
    ASSERT_TRUE(dib.Create24(2, 3, true)); // stride 8
    for (int row = 0; row < 3; ++row)
        std::memset(dib.GetPixels() + 8 * row, 'a' + row, 8);
    dib.FlipVertical();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dib.GetPixels()), 24), "ccccccccbbbbbbbbaaaaaaaa");
    CDib one;
    ASSERT_TRUE(one.Create24(2, 1, true));
    one.GetPixels()[0] = 7;
    one.FlipVertical();
    EXPECT_EQ(one.GetPixels()[0], 7);
}

TEST(Dib, WriteBmpLaysOutEveryHeaderField) {
    kytest::TempDir dir;
    CDib dib;
    ASSERT_TRUE(dib.Create24(800, 600, true));
    dib.GetPixels()[0] = 0x11;
    dib.GetPixels()[2400 * 600 - 1] = 0x22;
    ASSERT_TRUE(dib.WriteBmp(dir / "a.bmp"));
    const std::vector<uint8_t> b = kytest::ReadBytes(dir / "a.bmp");
    // 54 header bytes plus 2400 x 600 pixel bytes.
    ASSERT_EQ(b.size(), 1440054u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(DibRead32(b, 2), 1440054u);
    EXPECT_EQ(DibRead32(b, 6), 0u);
    EXPECT_EQ(DibRead32(b, 10), 54u);
    EXPECT_EQ(DibRead32(b, 14), 40u);
    EXPECT_EQ(DibRead32(b, 18), 800u);
    EXPECT_EQ(DibRead32(b, 22), 600u);
    EXPECT_EQ(b[26] | b[27] << 8, 1);
    EXPECT_EQ(b[28] | b[29] << 8, 24);
    for (size_t at = 30; at < 54; at += 4)
        EXPECT_EQ(DibRead32(b, at), 0u) << at;
    EXPECT_EQ(b[54], 0x11);
    EXPECT_EQ(b.back(), 0x22);

    EXPECT_FALSE(dib.WriteBmp(""));
    EXPECT_FALSE(dib.WriteBmp(dir.Path())); // a folder cannot be opened for writing
    EXPECT_FALSE(dib.WriteBmp(dir / "missing/a.bmp"));
}

} // namespace
