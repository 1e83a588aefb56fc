/*
 * Checks the two PNG record loaders, one that gives 16-bit pixels and one that may keep 8-bit
 * ones, and the test for PNG record names. The fixture writes a pack of good, oversized, cut and
 * false records for each test, and the expected pixels are worked out here with the same formulas
 * the helpers draw with. 16-bit results depend on the process-wide CColorConversion::Current,
 * which the fixture's Rgb565Format selects and later puts back.
 */
#include "ImgLib/ImgFiles/ImgFiles.h"

#include "Display2/CColorConversion.h"
#include "ImgLibTestHelpers.h"
#include "KyBase/RawBuffer.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace imglibtest;

// Rows follow each other without padding, so in a picture 5 wide the pixel (1, 2) starts at byte 2
// * (2 * 5 + 1) = 22. Nothing is checked against the buffer's size; x and y have to lie inside the
// picture.
uint16_t Pixel16(const RawBuffer& buffer, int32_t width, int32_t x, int32_t y) {
    uint16_t v = 0;
    std::memcpy(&v, buffer.Data() + 2 * (static_cast<size_t>(y) * width + x), 2);
    return v;
}

class ImgFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // HUGE and TALL are really 4 by 4 pictures whose headers claim more under a matching
        // checksum, so the claimed size is what gets them refused. WIDE is truly 4096 wide and has
        // to load.
        m_pack = MakePack(m_dir / "Pics.ff", {
                                                 {"PAL.PNG", PalettePng(5, 3)},
                                                 {"RGB.PNG", RgbPng(4, 2)},
                                                 {"GREY.PNG", GreyPng(3, 2)},
                                                 {"NOTPNG.PNG", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}},
                                                 {"WIDE.PNG", PalettePng(4096, 1)},
                                                 {"HUGE.PNG", WithClaimedSize(PalettePng(4, 4), 4097, 4)},
                                                 {"TALL.PNG", WithClaimedSize(PalettePng(4, 4), 4, 100000)},
                                                 {"CUT.PNG",
                                                  [] {
                                                      Bytes b = PalettePng(8, 8);
                                                      // Half the bytes are dropped, so the record ends
                                                      // before its picture does.
                                                      b.resize(b.size() / 2);
                                                      return b;
                                                  }()},
                                             });
        ASSERT_TRUE(m_pack);
    }

    Rgb565Format m_format;
    // Declared before m_pack, so the pack is destroyed first and the folder is still there when it
    // closes.
    kytest::TempDir m_dir;
    std::unique_ptr<CNamedRecordDb> m_pack;
};

// What each loader makes of each kind of record: the answer, the size written and the bytes a
// pixel. A size of (-1, -1) means the size is not written (the header was never read).
struct ImgFilesCase {
    const char* record;
    bool ok16;
    bool okMixed;
    bool is8Bit; // of the mixed loader, when it succeeds
    CKyPoint size;
};

TEST_F(ImgFilesTest, EachKindOfRecordThroughBothLoaders) {
    const ImgFilesCase cases[] = {
        {"PAL.PNG", true, true, true, {5, 3}},
        {"pal.png", true, true, true, {5, 3}}, // names are found in any letter case
        {"RGB.PNG", true, true, false, {4, 2}},
        {"GREY.PNG", false, true, true, {3, 2}},
        {"NOTPNG.PNG", false, false, false, {-1, -1}},
        {"MISSING.PNG", false, false, false, {-1, -1}},
        {"WIDE.PNG", true, true, true, {4096, 1}},
        {"HUGE.PNG", false, false, false, {4097, 4}},
        {"TALL.PNG", false, false, false, {4, 100000}},
        {"CUT.PNG", false, false, false, {-1, -1}},
    };
    for (const ImgFilesCase& c : cases) {
        SCOPED_TRACE(c.record);
        // One byte long, so a buffer the loader never touched can be told from one it filled.
        RawBuffer pixels(1);
        CKyPoint size(-1, -1);
        EXPECT_EQ(LoadImageRecord16(pixels, size, nullptr, *m_pack, c.record), c.ok16);
        EXPECT_EQ(size, c.size);
        if (c.ok16) {
            EXPECT_EQ(pixels.Size(), c.size.x * c.size.y * 2);
        }

        RawBuffer mixed(1);
        CKyPoint mixedSize(-1, -1);
        // Starts as the opposite of the expected answer, so the check below passes only if the
        // loader really sets it.
        bool is8Bit = !c.is8Bit;
        EXPECT_EQ(LoadImageRecord(mixed, mixedSize, is8Bit, nullptr, *m_pack, c.record), c.okMixed);
        EXPECT_EQ(mixedSize, c.size);
        if (c.okMixed) {
            EXPECT_EQ(is8Bit, c.is8Bit);
            // PAL.PNG, 5 by 3, takes 15 bytes here as indices and 30 from the 16-bit loader.
            EXPECT_EQ(mixed.Size(), c.size.x * c.size.y * (c.is8Bit ? 1 : 2));
        }
        if (c.size.x > kImageRecordMaxSide || c.size.y > kImageRecordMaxSide) {
            // Refused on the header's word, before anything was allocated for the pixels.
            EXPECT_EQ(pixels.Size(), 1);
            EXPECT_EQ(mixed.Size(), 1);
        }
    }
}

TEST_F(ImgFilesTest, PixelsComeInTheDisplayFormatTopRowFirst) {
    RawBuffer pixels(1);
    CKyPoint size;
    ASSERT_TRUE(LoadImageRecord16(pixels, size, nullptr, *m_pack, "PAL.PNG"));
    const Bytes palette = PngPalette();
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            // The helper's pattern with seed 0: the pixel (4, 2) has index (4 + 6) % 4 = 2, whose
            // colour starts at palette byte 6.
            const int index = (x + y * 3) % 4;
            EXPECT_EQ(
                Pixel16(pixels, 5, x, y),
                CColorConversion::PackRGB(palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]))
                << x << "," << y;
        }
    // Palette entry 1 is (255, 0, 255): the colour key of RGB565.
    EXPECT_EQ(Pixel16(pixels, 5, 1, 0), 0xF81F);

    ASSERT_TRUE(LoadImageRecord16(pixels, size, nullptr, *m_pack, "RGB.PNG"));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(Pixel16(pixels, 4, x, y),
                      CColorConversion::PackRGB(static_cast<uint8_t>(x * 5), static_cast<uint8_t>(y * 9),
                                                static_cast<uint8_t>((x + y) * 3)))
                << x << "," << y;
}

TEST_F(ImgFilesTest, EightBitRecordsKeepTheirIndicesAndGreyLevels) {
    // GREY.PNG is a palette picture with a changed header, so its grey levels are the very numbers
    // that serve PAL.PNG as indices, and one formula fits both.
    for (const char* record : {"PAL.PNG", "GREY.PNG"}) {
        RawBuffer pixels(1);
        CKyPoint size;
        bool is8Bit = false;
        ASSERT_TRUE(LoadImageRecord(pixels, size, is8Bit, nullptr, *m_pack, record)) << record;
        for (int32_t i = 0; i < size.x * size.y; ++i) {
            const int32_t x = i % size.x, y = i / size.x;
            EXPECT_EQ(pixels.Data()[i], (x + y * 3) % 4) << record << " " << x << "," << y;
        }
    }
}

TEST_F(ImgFilesTest, NoSixteenBitPixelsWithoutADisplayFormat) {
    const CColorConversion::IImpl* current = CColorConversion::Current;
    // Without a format no colour can be packed, so whatever needs 16-bit pixels must fail, while
    // PAL.PNG still loads through the mixed loader because its indices are copied as they are.
    CColorConversion::Current = nullptr;
    RawBuffer pixels(1);
    CKyPoint size;
    bool is8Bit = false;
    EXPECT_FALSE(LoadImageRecord16(pixels, size, nullptr, *m_pack, "PAL.PNG"));
    EXPECT_FALSE(LoadImageRecord(pixels, size, is8Bit, nullptr, *m_pack, "RGB.PNG"));
    EXPECT_TRUE(LoadImageRecord(pixels, size, is8Bit, nullptr, *m_pack, "PAL.PNG"));
    CColorConversion::Current = current;
}

// The base name loses the folder and the last extension only, so A.B.Png gives A.B. In DIR.PNG\X
// the extension belongs to the folder and does not count, and a bare .PNG is accepted with an
// empty base.
TEST(ImgFilesNames, PngRecordNamesInAnyCase) {
    struct {
        const char* name;
        bool png;
        const char* base;
    } const cases[] = {
        {"NE_00.PNG", true, "NE_00"}, {"NE_00.png", true, "NE_00"}, {"A.B.Png", true, "A.B"},
        {"NE_00.BMP", false, ""},     {"NE_00", false, ""},         {"DIR\\X.PNG", true, "X"},
        {"DIR.PNG\\X", false, ""},    {".PNG", true, ""},
    };
    for (const auto& c : cases) {
        b_s base("unchanged");
        EXPECT_EQ(IsPngRecordName(c.name, &base), c.png) << c.name;
        if (c.png) {
            EXPECT_EQ(base.str(), c.base) << c.name;
        }
    }
}

} // namespace
