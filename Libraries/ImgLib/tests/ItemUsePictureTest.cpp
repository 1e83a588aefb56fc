/*
 * Checks which picture a used item gets, for items of several kinds and for both the attacker and
 * the defender. The fixture opens an image library whose item pack holds pictures of different
 * heights, so a returned picture is recognised by its height alone. A separate small test covers
 * the table of squares.
 */
#include "ImgLib/Images/ItemUsePicture.h"
#include "ImgLib/tests/ImgLibTestHelpers.h"
#include "KyBase/KyRandom.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

namespace {

// Each picture's height tells it: 24 + its index here. The second sides come last, so a picture
// with both sides is as high as its second side.
const std::vector<std::string> kItemUsePictures = {
    "G000IG1111HMOVA1A07", "G000IG1111HMOVA1D07", "G000IG2222HMOVA1A01", "G000IG2222HMOVA1A02",
    "G000IG3333HMOVA1B05", "G000IG1111HMOVA2A07", "G000IG1111HMOVA2D07",
};

class ItemUsePictureTest : public kytest::WorldSuiteOn<imglibtest::PackLibraryTest> {
protected:
    void SetUp() override {
        // The base set-up runs first because OpenLibrary relies on the fixture it prepares; a
        // fatal failure in either call ends the set-up here.
        ASSERT_NO_FATAL_FAILURE(WorldSuiteOn::SetUp());
        ASSERT_NO_FATAL_FAILURE(OpenLibrary({{"BatItems.ff", kItemUsePictures, {}}}));
    }
};

TEST_F(ItemUsePictureTest, EachFamilyWithItsNumber) {
    struct Case {
        const char* what;
        const char* item;
        bool attacker;
        const char* family;
        std::vector<int32_t> heights; // the picture's height, any of these; none for no picture
        int32_t number;
    };
    // Heights are 24 plus the index in kItemUsePictures: the attacker's two-sided potion ends with
    // index 5, so 29, the defender's with index 6, so 30. The orb may give index 2 or 3, so 26 or
    // 27.
    const Case cases[] = {
        {"a healing potion, attacker: both sides", "G000IG000d", true, "G000IG1111", {29}, 1},
        {"a boosting potion, defender: both sides", "G000IG000b", false, "G000IG1111", {30}, 1},
        {"a revival potion", "G000IG000f", true, "G000IG1111", {29}, 1},
        {"a permanent potion", "G000IG000c", true, "G000IG1111", {29}, 1},
        {"an orb, attacker: one of two, first side only", "G000IG0007", true, "G000IG2222", {26, 27}, 1},
        {"an orb, defender: no picture", "G000IG0007", false, "G000IG2222", {}, 1},
        {"a talisman: the fallback ending in B", "G000IG0008", false, "G000IG3333", {28}, 1},
        {"an armour has no family", "G000IG0001", true, "G000000000", {}, 1},
        {"an unknown item", "G000IG7777", true, "G000000000", {}, 1},
    };
    for (const Case& c : cases) {
        // Several seeds are tried because the orb's picture is picked from two; the other rows
        // must come out the same whatever the seed.
        for (uint32_t seed : {1u, 2u, 3u}) {
            SeedRandomModulo(seed);
            EXPECT_EQ(GetItemUseFamily(kytest::Id(c.item)), kytest::Id(c.family)) << c.what;
            // A value that no row expects, so the check below also proves that the number is
            // written when no picture is returned.
            int32_t number = -5;
            std::unique_ptr<IKyImage2> picture = GetItemUsePicture(kytest::Id(c.item), c.attacker, &number);
            EXPECT_EQ(number, c.number) << c.what;
            if (c.heights.empty()) {
                EXPECT_FALSE(picture) << c.what;
                continue;
            }
            ASSERT_TRUE(picture) << c.what;
            CKyPoint size;
            const int32_t height = picture->GetSize(&size)->y;
            EXPECT_NE(std::find(c.heights.begin(), c.heights.end(), height), c.heights.end())
                << c.what << ": " << height;
        }
    }
}

TEST(ItemUseNumberTest, SquaresTable) {
    FillSquares();
    // 255 is the largest index a uint8_t can hold, and its square, 65025, needs an unsigned 16-bit
    // or wider result.
    for (int i : {0, 1, 2, 15, 255})
        EXPECT_EQ(GetSquare(static_cast<uint8_t>(i)), i * i);
}

} // namespace
