#include "Interface/CImage2Text.h"

#include "InterfPaintHelpers.h"
#include "TestSupport/KyDisplayTestSupport/KyGoldenImage.h"
#include "TestSupport/KyTextTestSupport/KyFixtureFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using kytest::PaintedImage;
using kytest::PaintImage;
using kytest::Rgb565;

const uint16_t kTextKey = Rgb565(0xFF00FF);
const uint16_t kTextRed = Rgb565(0x0000FF);
const uint16_t kTextBlue = Rgb565(0xFF0000);
const uint16_t kTextGreen = Rgb565(0x00FF00);

// Pixels of one value in the rectangle.
int TextCount(const PaintedImage& p, uint16_t pixel, const CKyRect& r) {
    int n = 0;
    for (int y = r.y1; y < r.y2; ++y)
        for (int x = r.x1; x < r.x2; ++x)
            n += p.At(x, y) == pixel;
    return n;
}

class TextImageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(kytest::RegisterFixtureFonts()); }
    kytest::ConverterScope m_converter{CColorConversion::RGB565};
};

// With the fixture font "Normal": 6 pixels a character, lines 10 high.
TEST_F(TextImageTest, GroundBorderOutlineAndWholeLines) {
    const struct {
        const char* name;
        const char* text;
        CKyPoint size;
        bool border;
        CKyRect area; // empty: the whole image
        uint32_t transparent;
        uint64_t hash;
    } cases[] = {
        // No b code: the ground is the key, made transparent.
        {"plain", "\\c255;000;000;ab", {20, 12}, false, {}, kTextKey, 0x997803c9ab920183ull},
        // One b code, even at the end, makes the whole area opaque in its colour.
        {"back",
         "\\c255;000;000;ab\\b000;000;255;",
         {20, 12},
         false,
         {},
         CLockedSurface::kNoColor,
         0x765f6c5c44a90443ull},
        {"border", "\\c255;000;000;ab", {20, 12}, true, {}, kTextKey, 0x93a6400e19d61593ull},
        {"border without colour", "ab", {20, 12}, true, {}, kTextKey, 0x8c0aecf182ae87f3ull},
        // The outline stays inside the text area: the ground around it is left as it was.
        {"outline",
         "\\o000;255;000;\\c255;000;000;ab",
         {24, 16},
         true,
         {3, 3, 20, 14},
         kTextKey,
         0x19a1290778a4f344ull},
        // The second line does not fit whole in 15 rows and is not drawn.
        {"whole lines", "\\c255;000;000;a\\nb", {20, 15}, false, {}, kTextKey, 0xf4a16aff696dd7c3ull},
        {"two lines", "\\c255;000;000;a\\nb", {20, 20}, false, {}, kTextKey, 0xeef4a6b4308a6b23ull},
    };
    std::vector<PaintedImage> results;
    for (const auto& c : cases) {
        CImage2Text image(c.size.x, c.size.y);
        image.SetText(c.text);
        image.SetBorder(c.border);
        if (!c.area.IsEmpty()) image.SetTextArea(c.area);
        const CKyRect area = image.GetTextArea();
        const PaintedImage p = PaintImage(image, c.size.x, c.size.y);
        EXPECT_FALSE(image.NeedsUpload()) << c.name;
        EXPECT_EQ(p.transparent, c.transparent) << c.name;
        // The pictures as first drawn and looked at.
        EXPECT_EQ(p.Hash(), c.hash) << c.name;
        // Outside the text area nothing is written.
        const int outside = c.size.x * c.size.y - area.Width() * area.Height();
        EXPECT_EQ(TextCount(p, 0x1234, CKyRect(0, 0, c.size.x, c.size.y)), outside) << c.name;
        results.push_back(p);
    }
    // Pinned: the grounds, the border colours, the ink of the lines drawn and not drawn.
    EXPECT_EQ(results[0].At(19, 11), kTextKey);
    EXPECT_GT(TextCount(results[0], kTextRed, CKyRect(0, 0, 20, 12)), 0);
    EXPECT_EQ(results[1].At(19, 11), kTextBlue);
    EXPECT_EQ(results[2].At(0, 0), kTextRed);
    EXPECT_EQ(results[2].At(19, 11), kTextRed);
    EXPECT_EQ(results[2].At(10, 5), kTextKey);
    EXPECT_EQ(results[3].At(0, 0), 0);
    EXPECT_EQ(results[3].At(19, 11), 0);
    EXPECT_EQ(results[4].At(3, 3), kTextRed);
    EXPECT_EQ(results[4].At(19, 13), kTextRed);
    EXPECT_GT(TextCount(results[4], kTextGreen, CKyRect(4, 4, 19, 13)), 0);
    EXPECT_EQ(TextCount(results[5], kTextKey, CKyRect(0, 10, 20, 15)), 100);
    EXPECT_GT(TextCount(results[5], kTextRed, CKyRect(0, 0, 20, 10)), 0);
    EXPECT_GT(TextCount(results[6], kTextRed, CKyRect(0, 10, 20, 20)), 0);
}

TEST_F(TextImageTest, MarginsLeavingNoRoomDrawOnlyTheGroundAndBorder) {
    CImage2Text image(20, 16);
    image.SetText("\\c255;000;000;ab");
    image.SetBorder(true);
    image.SetMargins(CKyPoint(8, 8));
    const PaintedImage p = PaintImage(image, 20, 16);
    EXPECT_EQ(TextCount(p, kTextRed, CKyRect(0, 0, 20, 16)), 2 * 20 + 2 * 14); // the border only
    EXPECT_EQ(TextCount(p, kTextKey, CKyRect(1, 1, 19, 15)), 18 * 14);
}

TEST_F(TextImageTest, SettersRefuseOutOfRangeValuesAndMarkTheImageOnlyWhenTheyTakeOne) {
    CImage2Text image(30, 20);
    const PaintedImage first = PaintImage(image, 30, 20);
    EXPECT_FALSE(image.NeedsUpload());
    const struct {
        const char* name;
        CKyPoint margins;
        CKyRect area;
        bool taken;
    } cases[] = {
        {"margins 8", {8, 0}, {}, true},          {"margins 9", {9, 0}, {}, false},
        {"margins -1", {0, -1}, {}, false},       {"area", {}, {1, 2, 10, 12}, true},
        {"area empty", {}, {5, 2, 5, 12}, false}, {"area negative", {}, {-1, 2, 10, 12}, false},
    };
    for (const auto& c : cases) {
        const CKyPoint margins = image.GetMargins();
        const CKyRect area = image.GetTextArea();
        if (c.area.IsEmpty() && c.area.x1 == 0)
            image.SetMargins(c.margins);
        else
            image.SetTextArea(c.area);
        EXPECT_EQ(image.NeedsUpload(), c.taken) << c.name;
        if (!c.taken) {
            EXPECT_EQ(image.GetMargins(), margins) << c.name;
            EXPECT_EQ(image.GetTextArea(), area) << c.name;
        }
        image.SetDirty(false);
    }
    EXPECT_EQ(image.GetMargins(), CKyPoint(8, 0));
    // A larger area is cut to the image, whose size never changes.
    image.SetTextArea(CKyRect(2, 3, 50, 40));
    EXPECT_EQ(image.GetTextArea(), CKyRect(2, 3, 30, 20));
    CKyPoint size;
    EXPECT_EQ(*image.GetSize(&size), CKyPoint(30, 20));
    image.SetText(nullptr);
    EXPECT_STREQ(image.GetText(), "");
    EXPECT_TRUE(image.NeedsUpload());
}

} // namespace
