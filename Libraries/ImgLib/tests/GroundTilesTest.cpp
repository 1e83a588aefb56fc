/*
 * Tests how ground tiles and border tiles are read from record packs: which names and picture
 * sizes are accepted, what pixels come out, and what a failed load leaves behind. Each loading
 * test writes a pack into a temporary folder, loads it into a unique_ptr slot and asks the result
 * for names, pixels or counts. A failed load must not touch the slot, so the failure tests fill it
 * from a valid pack first and compare its pointer afterwards.
 */
#include "ImgLib/CGroundTiles.h"
#include "ImgLib/GroundBorderTiles.h"

#include "Display2/CColorConversion.h"
#include "ImgLibTestHelpers.h"
#include "ImgLib/ImgFiles/ImgFiles.h"
#include "KyBase/RawBuffer.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

namespace {

using namespace imglibtest;

std::set<std::string> TileNames(const CGroundTiles& tiles) {
    KyList<b_s> names;
    // A name already in the list must not survive: were ListNames to append, this one would turn
    // up in the set and the comparisons would fail.
    names.push_back(b_s("left over"));
    tiles.ListNames(names);
    std::set<std::string> out;
    for (const b_s& n : names)
        out.insert(n.str());
    return out;
}

// The sample ground pack: tiles of both sides, one with a lower-case extension, two water tiles,
// and a record of another kind.
Records GroundRecords() {
    return {
        {"BL_00.PNG", PalettePng(192, 192, 1)}, {"NE_00.png", PalettePng(192, 192, 2)},
        {"NE_01.PNG", RgbPng(192, 128)},        {"WA_00.PNG", PalettePng(128, 128, 3)},
        {"wa_03.PNG", PalettePng(128, 128, 4)}, {"README.TXT", Bytes{'h', 'i'}},
    };
}

class GroundTilesTest : public ::testing::Test {
protected:
    std::unique_ptr<CNamedRecordDb> Pack(const Records& records, const std::string& file = "Ground.ff") {
        return MakePack(m_dir / file, records);
    }

    Rgb565Format m_format;
    kytest::TempDir m_dir;
};

TEST_F(GroundTilesTest, FilterRejectsWaterOnlyWhileItIsAnimated) {
    // Water is told by a leading WA in upper, lower or mixed case; a lone W is too short to match
    // and passes. With animation off the same names are let through.
    struct {
        bool animated;
        const char* name;
        bool accepted;
    } const cases[] = {
        {true, "WA_00", false}, {true, "wa_03", false}, {true, "Wa_01", false}, {true, "NE_00", true},
        {true, "W", true},      {false, "WA_00", true}, {false, "wa_03", true}, {false, "NE_00", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CGroundTilesFilter(c.animated).Accept(c.name), c.accepted) << c.animated << " " << c.name;
}

TEST_F(GroundTilesTest, LoadsAcceptedTilesAndRefilterAddsWaterBackUntouched) {
    auto pack = Pack(GroundRecords());
    ASSERT_TRUE(pack);
    std::unique_ptr<CGroundTiles> tiles;
    ASSERT_TRUE(CreateGroundTiles(CGroundTilesFilter(true), *pack, nullptr, tiles));
    ASSERT_TRUE(tiles);
    EXPECT_EQ(TileNames(*tiles), (std::set<std::string>{"BL_00", "NE_00", "NE_01"}));

    // The lower-case record is read like the others, into pixels of the display format.
    CGroundTiles::Tile ne;
    ASSERT_TRUE(tiles->GetTile("NE", 0, ne));
    EXPECT_EQ(ne.size, CKyPoint(192, 192));
    RawBuffer expected(1);
    CKyPoint size;
    ASSERT_TRUE(LoadImageRecord16(expected, size, nullptr, *pack, "NE_00.PNG"));
    EXPECT_EQ(std::memcmp(ne.pixels, expected.Data(), 192 * 192 * 2), 0);
    CGroundTiles::Tile wide;
    ASSERT_TRUE(tiles->GetTile("NE", 1, wide));
    EXPECT_EQ(wide.size, CKyPoint(192, 128));
    CGroundTiles::Tile none;
    EXPECT_FALSE(tiles->GetTile("WA", 0, none));
    EXPECT_FALSE(tiles->GetTile("NE", 2, none));

    // Going from animated to still water adds the two water tiles; wa_03 is listed in upper case.
    ASSERT_TRUE(tiles->Refilter(CGroundTilesFilter(false), *pack, nullptr));
    EXPECT_EQ(TileNames(*tiles), (std::set<std::string>{"BL_00", "NE_00", "NE_01", "WA_00", "WA_03"}));
    CGroundTiles::Tile again;
    ASSERT_TRUE(tiles->GetTile("NE", 0, again));
    EXPECT_EQ(again.pixels, ne.pixels); // the tiles held before were not loaded again

    ASSERT_TRUE(tiles->Refilter(CGroundTilesFilter(true), *pack, nullptr));
    EXPECT_EQ(TileNames(*tiles), (std::set<std::string>{"BL_00", "NE_00", "NE_01"}));
}

TEST_F(GroundTilesTest, AMalformedGroundPackFailsAndLeavesTheSlot) {
    // Each case adds one bad record to the valid ones: a name that breaks the five-character form
    // of NE_00, a size unlike the 192 x 192, 192 x 128 and 128 x 128 of the good tiles, bytes that
    // are no picture, or a grey picture.
    struct {
        const char* name;
        Records change; // added to the valid records
    } const cases[] = {
        {"four-character name", {{"NE_1.PNG", PalettePng(192, 192)}}},
        {"six-character name", {{"NE_001.PNG", PalettePng(192, 192)}}},
        {"100 x 100", {{"HU_00.PNG", PalettePng(100, 100)}}},
        {"192 x 100", {{"HU_00.PNG", PalettePng(192, 100)}}},
        {"not a picture", {{"HU_00.PNG", Bytes{1, 2, 3}}}},
        {"grey picture", {{"HU_00.PNG", GreyPng(128, 128)}}},
    };
    auto good = Pack(GroundRecords(), "Good.ff");
    ASSERT_TRUE(good);
    std::unique_ptr<CGroundTiles> slot;
    ASSERT_TRUE(CreateGroundTiles(CGroundTilesFilter(false), *good, nullptr, slot));
    const CGroundTiles* before = slot.get();
    int n = 0;
    for (const auto& c : cases) {
        Records records = GroundRecords();
        records.insert(records.end(), c.change.begin(), c.change.end());
        auto pack = Pack(records, "Bad" + std::to_string(n++) + ".ff");
        ASSERT_TRUE(pack) << c.name;
        EXPECT_FALSE(CreateGroundTiles(CGroundTilesFilter(false), *pack, nullptr, slot)) << c.name;
        EXPECT_EQ(slot.get(), before) << c.name;
        // Six records less README.TXT make five tiles, so the old set was not changed in place
        // either.
        EXPECT_EQ(slot->GetCount(), 5u) << c.name;
    }
}

TEST_F(GroundTilesTest, ABrokenWaterTileIsNotReadWhileWaterIsAnimated) {
    Records records = GroundRecords();
    records.push_back({"WA_09.PNG", PalettePng(100, 100)});
    auto pack = Pack(records);
    ASSERT_TRUE(pack);
    std::unique_ptr<CGroundTiles> tiles;
    // The 100 x 100 tile would fail the load, yet this call succeeds because the filter turns the
    // name away before the picture is judged. With the filter open the same pack fails.
    EXPECT_TRUE(CreateGroundTiles(CGroundTilesFilter(true), *pack, nullptr, tiles));
    EXPECT_FALSE(CreateGroundTiles(CGroundTilesFilter(false), *pack, nullptr, tiles));
}

TEST_F(GroundTilesTest, BordersKeepEightAndSixteenBitPixels) {
    auto pack = Pack({{"WA_05_01.PNG", PalettePng(64, 32, 5)},
                      {"NE_17_02.PNG", RgbPng(64, 32)},
                      {"NOTES.TXT", Bytes{'x'}}},
                     "GrBorder.ff");
    ASSERT_TRUE(pack);
    std::unique_ptr<GroundBorderTiles> borders;
    ASSERT_TRUE(GroundBorderTiles::Load(*pack, nullptr, borders));
    ASSERT_TRUE(borders);
    EXPECT_EQ(borders->GetCount(), 2u);

    GroundBorderTiles::Border b8;
    ASSERT_TRUE(borders->GetBorder("WA", 5, 1, b8));
    EXPECT_TRUE(b8.is8Bit);
    // The sample picture's index at (x, y) is (x + 3y + 5) % 4. The first byte is therefore 1, and
    // so is the last, at 64 x 31 + 63 = 2047: (63 + 93 + 5) % 4 = 1.
    EXPECT_EQ(b8.pixels[0], 5 % 4);
    EXPECT_EQ(b8.pixels[64 * 31 + 63], (63 + 31 * 3 + 5) % 4); // all 2048 bytes are there

    GroundBorderTiles::Border b16;
    ASSERT_TRUE(borders->GetBorder("NE", 17, 2, b16));
    EXPECT_FALSE(b16.is8Bit);
    uint16_t last = 0;
    // The last of the 2048 two-byte pixels starts at 4096 - 2 = 4094, and memcpy reads it without
    // assuming alignment. The sample's channels wrap at a byte: 63 x 5 = 315 becomes 59, 31 x 9 =
    // 279 becomes 23 and 94 x 3 = 282 becomes 26.
    std::memcpy(&last, b16.pixels + 4094, 2);
    EXPECT_EQ(last, CColorConversion::PackRGB(uint8_t(63 * 5), uint8_t(31 * 9), uint8_t((63 + 31) * 3)));
    EXPECT_FALSE(borders->GetBorder("NE", 17, 1, b16));

    KyList<b_s> names;
    borders->ListNames(names);
    EXPECT_EQ(names.size(), 2u);
}

TEST_F(GroundTilesTest, AMalformedBorderPackFailsAndLeavesTheSlot) {
    struct {
        const char* name;
        Records records;
    } const cases[] = {
        {"64 x 33", {{"WA_05_01.PNG", PalettePng(64, 32)}, {"WA_05_02.PNG", PalettePng(64, 33)}}},
        {"32 x 64", {{"WA_05_01.PNG", PalettePng(32, 64)}}},
        {"seven-character name", {{"WA_5_01.PNG", PalettePng(64, 32)}}},
        {"not a picture", {{"WA_05_01.PNG", Bytes{9, 9, 9}}}},
    };
    auto good = Pack({{"WA_01_01.PNG", PalettePng(64, 32)}}, "Good.ff");
    ASSERT_TRUE(good);
    std::unique_ptr<GroundBorderTiles> slot;
    ASSERT_TRUE(GroundBorderTiles::Load(*good, nullptr, slot));
    const GroundBorderTiles* before = slot.get();
    int n = 0;
    for (const auto& c : cases) {
        // The first case lists a valid record before the bad one, so a load that fails part of the
        // way must be dropped as a whole. The 32 x 64 picture has the area of a good one, which
        // shows that width and height are checked separately.
        auto pack = Pack(c.records, "Bad" + std::to_string(n++) + ".ff");
        ASSERT_TRUE(pack) << c.name;
        EXPECT_FALSE(GroundBorderTiles::Load(*pack, nullptr, slot)) << c.name;
        EXPECT_EQ(slot.get(), before) << c.name;
    }
}

} // namespace
