/*
 * Checks the ground pictures from pack to pixel: set codes become indexes, pack records become
 * counted tiles and borders, and these are drawn as 64 x 32 diamonds on 16-bit surfaces. The
 * drawing tests paint into a TestSurface prefilled with one colour and then work out what each
 * pixel should hold, so paint outside the diamond or clip fails as surely as a wrong pixel inside.
 * The last tests cover the table that picks a tile variant for a world point and is fixed by the
 * map's seed.
 */
#include "ImgLib/Images/TerrainImg/CNorIsoGroundIndexer.h"
#include "ImgLib/Images/TerrainImg/TerrainImages.h"

#include "Display2/CColorConversion.h"
#include "Display2/CLockedSurface.h"
#include "ImgLibTestHelpers.h"
#include "ImgLib/CGroundTiles.h"
#include "ImgLib/GroundBorderTiles.h"
#include "IsoEngine/IsoGeometry.h"
#include "KyBase/KyRandom.h"
#include "SampleData/SampleImgs/SampleImgs.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace imglibtest;

// A code must match in full: WAX and W fall back to set 1 just as XX, the empty text and null do.
// The reverse lookup has no fallback and answers null for -1 and 7, so the round trip is made for
// the valid indexes 0 to 6.
TEST(TerrainSetIndex, NamesTheSevenSetsInAnyCaseAndFallsBackToOne) {
    const struct {
        const char* code;
        int32_t set;
    } cases[] = {{"wa", 0}, {"WA", 0}, {"Ne", 1}, {"hu", 2}, {"HE", 3},  {"dw", 4},
                 {"UN", 5}, {"bl", 6}, {"XX", 1}, {"", 1},   {"WAX", 1}, {"W", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(TerrainSetIndex(c.code), c.set) << c.code;
    EXPECT_EQ(TerrainSetIndex(nullptr), 1);
    for (int32_t set = 0; set < kTerrainSetCount; ++set)
        EXPECT_EQ(TerrainSetIndex(TerrainSetCode(set)), set);
    EXPECT_EQ(TerrainSetCode(7), nullptr);
    EXPECT_EQ(TerrainSetCode(-1), nullptr);
}

// A 64 x 32 picture: an 8-bit grey one of one level, or an RGB one.
Bytes BorderPng(bool eightBit) {
    return eightBit ? PalettePng(64, 32, 0, 2) : RgbPng(64, 32);
}

class TerrainImagesTest : public ::testing::Test {
protected:
    void Load(const Records& tiles, const Records& borders) {
        // The set is built from raw pointers to the tiles and borders, so it goes before Load
        // replaces them.
        m_set.reset();
        // Each load gets new file names, Ground1.ff and GrBorder1.ff, then Ground2.ff and
        // GrBorder2.ff, because the previous packs are still held while the new ones are made.
        const std::string round = std::to_string(++m_loads);
        m_tilePack = MakePack(m_dir / ("Ground" + round + ".ff"), tiles);
        m_borderPack = MakePack(m_dir / ("GrBorder" + round + ".ff"), borders);
        ASSERT_TRUE(m_tilePack && m_borderPack);
        ASSERT_TRUE(CreateGroundTiles(CGroundTilesFilter(false), *m_tilePack, nullptr, m_tiles));
        ASSERT_TRUE(GroundBorderTiles::Load(*m_borderPack, nullptr, m_borders));
        m_set = std::make_unique<GroundImageSet>(m_tiles.get(), m_borders.get());
    }

    // Members are destroyed in reverse order, so keep this one: the image set goes before the
    // tiles and borders it was built from, the packs go before their directory, and the pixel
    // format goes last.
    Rgb565Format m_format;
    kytest::TempDir m_dir;
    int m_loads = 0;
    std::unique_ptr<CNamedRecordDb> m_tilePack;
    std::unique_ptr<CNamedRecordDb> m_borderPack;
    std::unique_ptr<CGroundTiles> m_tiles;
    std::unique_ptr<GroundBorderTiles> m_borders;
    std::unique_ptr<GroundImageSet> m_set;
};

// Tiles count by their code in any case; border codes count only as two digits 1 to 31, so names
// with code 00, 32 or letters are left out instead of indexing outside the counters.
TEST_F(TerrainImagesTest, CountsTilesAndBordersByCodeAndKeepsOutBadBorderCodes) {
    Load({{"ne_00.PNG", PalettePng(192, 192, 1)},
          {"NE_01.PNG", PalettePng(192, 192, 2)},
          {"HU_00.PNG", PalettePng(128, 128, 3)},
          {"WA_00.PNG", PalettePng(128, 128, 4)},
          {"QQ_00.PNG", PalettePng(192, 192, 5)}},
         {{"NE_05_00.PNG", BorderPng(true)},
          {"NE_05_01.PNG", BorderPng(false)},
          {"wa_31_02.PNG", BorderPng(false)},
          {"WA_01_00.PNG", BorderPng(false)},
          {"NE_00_00.PNG", BorderPng(true)},
          {"NE_32_00.PNG", BorderPng(true)},
          {"NE_99_00.PNG", BorderPng(true)},
          {"NE_AB_00.PNG", BorderPng(true)},
          {"NE_-1_00.PNG", BorderPng(true)}});
    // QQ_00 falls into set 1.
    const int32_t tiles[] = {1, 3, 1, 0, 0, 0, 0};
    // ne_00, NE_01 and QQ_00 make 3 for set 1. HU_00 and WA_00 count although they are only 128 x
    // 128; size matters when a tile is handed out, not here.
    for (int32_t set = 0; set < kTerrainSetCount; ++set)
        EXPECT_EQ(m_set->TileCount(set), tiles[set]) << set;
    EXPECT_EQ(m_set->TileCount(7), 0);
    EXPECT_EQ(m_set->BorderCount(1, 5), 2);
    EXPECT_EQ(m_set->BorderCount(0, 31), 1);
    EXPECT_EQ(m_set->BorderCount(0, 1), 1);
    // Summing from -1 to 33 also asks for codes outside the valid range. The total of 4 is the 2 +
    // 1 + 1 from above, so none of the five bad names was counted under another code.
    int32_t total = 0;
    for (int32_t set = 0; set < kTerrainSetCount; ++set)
        for (int32_t code = -1; code <= 33; ++code)
            total += m_set->BorderCount(set, code);
    EXPECT_EQ(total, 4);
}

// Only 192 x 192 tiles become terrain tiles; the still water takes WA_00's top-left 128 x 128,
// read with the tile's own row length when it is larger.
TEST_F(TerrainImagesTest, HandsOutOnlyFullTilesAndTheStillWaterAtItsOwnPitch) {
    Load({{"NE_00.PNG", PalettePng(192, 192, 1)},
          {"HU_00.PNG", PalettePng(128, 128, 3)},
          {"WA_00.PNG", RgbPng(192, 192)}},
         {{"NE_05_00.PNG", BorderPng(true)}});
    // The caller owns what the getters return, so each result goes straight into a unique_ptr,
    // including those expected to be null.
    std::unique_ptr<IIsoGround2> tile(m_set->GetTile(1, 0));
    EXPECT_TRUE(tile);
    EXPECT_FALSE(std::unique_ptr<IIsoGround2>(m_set->GetTile(2, 0)));
    EXPECT_FALSE(std::unique_ptr<IIsoGround2>(m_set->GetTile(1, 1)));
    EXPECT_FALSE(std::unique_ptr<IIsoGround2>(m_set->GetTile(9, 0)));
    EXPECT_FALSE(std::unique_ptr<IIsoBorder>(m_set->GetBorder(1, 5, 1)));
    EXPECT_FALSE(std::unique_ptr<IIsoBorder>(m_set->GetBorder(-3, 5, 0)));

    std::unique_ptr<IIsoStillBackground> still(m_set->GetStillBackground());
    ASSERT_TRUE(still);
    CGroundTiles::Tile water;
    ASSERT_TRUE(m_tiles->GetTile("WA", 0, water));
    std::vector<uint16_t> pixels(130 * 130, 0x1234);
    CLockedSurface surface(pixels.data(), CKyRect(0, 0, 130, 130), 130, 130, 260, 0xF800, 0x07E0, 0x001F, 0);
    still->Draw(surface);
    for (int32_t y = 0; y < 130; ++y)
        for (int32_t x = 0; x < 130; ++x) {
            // The source row is 192 pixels long: (5, 2) must come from index 2 * 192 + 5 = 389,
            // where a row length of 128 would read 261.
            const uint16_t expected = x < 128 && y < 128 ? water.pixels[y * 192 + x] : 0x1234;
            ASSERT_EQ(pixels[y * 130 + x], expected) << x << "," << y;
        }

    // Without WA_00 there is no still water.
    Load({{"NE_00.PNG", PalettePng(192, 192, 1)}}, {{"NE_05_00.PNG", BorderPng(true)}});
    EXPECT_FALSE(std::unique_ptr<IIsoStillBackground>(m_set->GetStillBackground()));
}

// A surface of w x h 16-bit pixels, every one `fill`.
struct TestSurface {
    // pixels must stay declared before surface, since members are initialised in that order and
    // surface takes pixels.data(). The row length is given in bytes, hence w * 2.
    TestSurface(int32_t w, int32_t h, uint16_t fill)
        : width(w), pixels(static_cast<size_t>(w) * h, fill),
          surface(pixels.data(), CKyRect(0, 0, w, h), w, h, w * 2, 0xF800, 0x07E0, 0x001F, 0) {}
    uint16_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    int32_t width;
    std::vector<uint16_t> pixels;
    CLockedSurface surface;
};

// Whether box pixel (x, y) lies in the diamond.
bool InDiamond(int32_t x, int32_t y) {
    // y indexes the span table unchecked, so callers must test 0 to 31 first, as the && chains
    // below do.
    return x >= IsoDiamondRowSpans[y].start && x < IsoDiamondRowSpans[y].start + IsoDiamondRowSpans[y].length;
}

// The sample's ground: two or three tiles of every land set, the still water, and for every border
// code 1 to 31 but 16 the water's shores and the land's masks, whose covered side faces the code's
// neighbours (edge bit 0 the upper-left edge, corner bit 0 the top corner).
TEST_F(TerrainImagesTest, TheSampleGroundHasTilesShoresAndMasksForEveryCode) {
    std::string error;
    ASSERT_TRUE(WriteSampleImgs(m_dir / "Imgs", {"G000RR0000"}, "", error)) << error;
    m_tilePack.reset(CNamedRecordDb::Open((m_dir / "Imgs/Ground.ff").c_str()));
    m_borderPack.reset(CNamedRecordDb::Open((m_dir / "Imgs/GrBorder.ff").c_str()));
    ASSERT_TRUE(m_tilePack && m_borderPack);
    ASSERT_TRUE(CreateGroundTiles(CGroundTilesFilter(false), *m_tilePack, nullptr, m_tiles));
    ASSERT_TRUE(GroundBorderTiles::Load(*m_borderPack, nullptr, m_borders));
    GroundImageSet set(m_tiles.get(), m_borders.get());

    const int32_t tiles[kTerrainSetCount] = {1, 3, 3, 2, 3, 2, 2};
    for (int32_t s = 0; s < kTerrainSetCount; ++s) {
        EXPECT_EQ(set.TileCount(s), tiles[s]) << s;
        for (int32_t i = 0; s > 0 && i < tiles[s]; ++i)
            EXPECT_TRUE(std::unique_ptr<IIsoGround2>(set.GetTile(s, i))) << s << " " << i;
    }
    EXPECT_TRUE(std::unique_ptr<IIsoStillBackground>(set.GetStillBackground()));

    TestSurface probe(1, 1, 0);
    const uint16_t key = probe.surface.ConvertColor(0xFF00FF);
    const uint16_t marker = probe.surface.ConvertColor(0xFFFF80);
    for (int32_t code = 1; code < 32; ++code) {
        SCOPED_TRACE(code);
        const int32_t shores = set.BorderCount(0, code), masks = set.BorderCount(1, code);
        // 16 is the corner flag with no corner bit set, so it names no neighbour and has no
        // pictures.
        if (code == 16) {
            EXPECT_EQ(shores + masks, 0);
            continue;
        }
        EXPECT_TRUE(shores >= 1 && shores <= 3 && masks >= 1 && masks <= 3) << shores << " " << masks;
        // A box point next to the code's first neighbour, and one on the far side.
        const bool edge = code < 16;
        // Isolates the lowest set bit of the edge or corner part. Code 6 gives 2, so which is 1
        // and near is (48, 8) on the upper-right edge; far is its mirror point (15, 23). Code 24
        // gives 24 - 16 = 8, so which is 3 and near is (2, 16) at the left corner.
        const int bit = edge ? code & -code : (code - 16) & -(code - 16);
        const int which = bit == 1 ? 0 : bit == 2 ? 1 : bit == 4 ? 2 : 3;
        const CKyPoint nearEdge[4] = {{16, 8}, {48, 8}, {48, 24}, {16, 24}};
        const CKyPoint nearCorner[4] = {{32, 1}, {61, 16}, {32, 30}, {2, 16}};
        const CKyPoint near = edge ? nearEdge[which] : nearCorner[which];
        const CKyPoint far = {64 - 1 - near.x, 32 - 1 - near.y};
        const auto index = [](const CKyPoint& p) { return p.y * 64 + p.x; };
        for (int32_t v = 0; v < masks; ++v) {
            std::unique_ptr<IIsoBorder> mask(set.GetBorder(1, code, v));
            ASSERT_TRUE(mask);
            // The format follows bit 3 of the code: 1 to 7 and 17 to 23 have 8-bit masks, 8 to 15
            // and 24 to 31 have 16-bit ones.
            if (code % 16 < 8) {
                ASSERT_EQ(mask->GetFormat(), IIsoBorder::Format8);
                EXPECT_GT(mask->GetPixels8()[index(near)], 200);
                // True for a single neighbour: dropping the lowest bit leaves nothing in the low
                // four, as with 4 or 20. Code 5 still has the value 4 left and is skipped, since
                // its second neighbour lies on the far side and may cover that point too.
                if ((code & (code - 1) & 15) == 0) {
                    EXPECT_EQ(mask->GetPixels8()[index(far)], 0);
                }
            } else {
                ASSERT_EQ(mask->GetFormat(), IIsoBorder::Format16);
                const uint16_t* pixels = mask->GetPixels16();
                EXPECT_EQ(pixels[index(near)], marker);
                for (int32_t i = 0; i < 64 * 32; ++i)
                    ASSERT_TRUE(pixels[i] == key || pixels[i] == marker) << i;
            }
        }
        for (int32_t v = 0; v < shores; ++v) {
            std::unique_ptr<IIsoBorder> shore(set.GetBorder(0, code, v));
            ASSERT_TRUE(shore);
            ASSERT_EQ(shore->GetFormat(), IIsoBorder::Format16);
            EXPECT_NE(shore->GetPixels16()[index(near)], key);
            EXPECT_NE(shore->GetPixels16()[index(near)], marker);
        }
    }
}

// A 192 x 192 tile whose pixel is its index (wrapped to 16 bits, never 0).
std::vector<uint16_t> CountingTile() {
    // The tile has 36864 pixels, fewer than 60000, so each value is index + 1 and occurs once:
    // pixel (2, 1) holds 195. A wrong offset or row length therefore shows up as a wrong value.
    std::vector<uint16_t> pixels(192 * 192);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint16_t>(i % 60000 + 1);
    return pixels;
}

TEST(TerrainTile, PaintsTheDiamondClippedToTheTileAndTheClip) {
    Rgb565Format format;
    const std::vector<uint16_t> source = CountingTile();
    CTerrainTile tile(source);
    const struct {
        const char* name;
        // The tile point under the box's top-left corner; it may be negative. With (150, 170) only
        // 192 - 150 = 42 columns and 192 - 170 = 22 rows of the box have tile under them.
        CKyPoint source;
        CKyPoint position;
        // Half-open: x1 and y1 are inside, x2 and y2 are not. The last case has a clip larger than
        // the surface, so drawing must also stop at the surface itself; at (-30, -12) 34 columns
        // and 20 rows of the box remain.
        CKyRect clip;
    } cases[] = {
        {"inside", {10, 20}, {5, 6}, {0, 0, 80, 48}},
        {"tile's right and bottom", {150, 170}, {5, 6}, {0, 0, 80, 48}},
        {"tile's left and top", {-20, -10}, {5, 6}, {0, 0, 80, 48}},
        {"clip", {10, 20}, {5, 6}, {20, 10, 50, 30}},
        {"surface's edge", {10, 20}, {-30, -12}, {-100, -100, 200, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSurface s(80, 48, 7);
        tile.Draw(s.surface, c.source, c.position, c.clip, nullptr, nullptr);
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 80; ++x) {
                // Works back from surface to box to tile. In the first case (37, 22) is box point
                // (32, 16) and tile point (42, 36), so it must hold source[36 * 192 + 42], which
                // is 6955.
                const int32_t bx = x - c.position.x, by = y - c.position.y;
                const int32_t sx = c.source.x + bx, sy = c.source.y + by;
                const bool painted = bx >= 0 && bx < 64 && by >= 0 && by < 32 && InDiamond(bx, by) &&
                                     sx >= 0 && sx < 192 && sy >= 0 && sy < 192 && x >= c.clip.x1 &&
                                     x < c.clip.x2 && y >= c.clip.y1 && y < c.clip.y2;
                ASSERT_EQ(s.At(x, y), painted ? source[sy * 192 + sx] : 7) << x << "," << y;
            }
    }
    // Black diamonds, the same rows.
    TestSurface s(64, 32, 7);
    tile.FillBlack(s.surface, {0, 0}, {0, 0, 64, 32});
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 64; ++x)
            ASSERT_EQ(s.At(x, y), InDiamond(x, y) ? 0 : 7) << x << "," << y;
}

// A 16-bit mask: the key keeps the surface, the marker paints the tile, any other colour paints
// itself (a shore drawn into the mask). An 8-bit mask blends the tile by its values, and surface
// pixels of the key colour stay.
TEST(TerrainTile, MasksPaintTheTileTheirOwnColourOrNothing) {
    Rgb565Format format;
    const std::vector<uint16_t> source = CountingTile();
    CTerrainTile tile(source);
    TestSurface probe(1, 1, 0);
    const uint16_t key = probe.surface.ConvertColor(0xFF00FF);
    const uint16_t marker = probe.surface.ConvertColor(0xFFFF80);
    const uint16_t shore = probe.surface.ConvertColor(0x2080C0);

    std::vector<uint16_t> mask16(64 * 32);
    // 64 is not a multiple of 3, so the three kinds shift by one column per row. At (33, 16) the
    // index is 1057 and 1057 % 3 is 1, the marker, so the tile's own pixel 3106 is expected there.
    for (int32_t i = 0; i < 64 * 32; ++i)
        mask16[i] = i % 3 == 0 ? key : i % 3 == 1 ? marker : shore;
    TestSurface s(64, 32, 7);
    tile.Draw(s.surface, {0, 0}, {0, 0}, {0, 0, 64, 32}, nullptr, mask16.data());
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const int32_t i = y * 64 + x;
            const uint16_t expected = !InDiamond(x, y) || i % 3 == 0 ? 7
                                      : i % 3 == 1                   ? source[y * 192 + x]
                                                                     : shore;
            ASSERT_EQ(s.At(x, y), expected) << x << "," << y;
        }

    std::vector<uint8_t> mask8(64 * 32);
    for (int32_t i = 0; i < 64 * 32; ++i)
        mask8[i] = static_cast<uint8_t>(i % 4 == 0 ? 0 : i % 4 == 1 ? 255 : 128);
    TestSurface blended(64, 32, 0x4208);
    blended.pixels[16 * 64 + 33] = key; // 33 % 4 == 1: a full value, yet the key stays
    tile.Draw(blended.surface, {0, 0}, {0, 0}, {0, 0, 64, 32}, mask8.data(), nullptr);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const int32_t i = y * 64 + x;
            const uint16_t before = i == 16 * 64 + 33 ? key : 0x4208;
            uint16_t expected = before;
            if (InDiamond(x, y) && mask8[i] != 0 && before != key)
                expected = CColorConversion::LerpPixel(before, source[y * 192 + x], mask8[i]);
            ASSERT_EQ(blended.At(x, y), expected) << x << "," << y;
        }
}

// Shore drawings leave out the key; an 8-bit picture is drawn as grey levels, never read as 16-bit
// pixels beyond its 2048 bytes.
TEST(BorderTile, DrawsTheDiamondWithoutTheKeyAndConvertsEightBitPictures) {
    Rgb565Format format;
    TestSurface probe(1, 1, 0);
    const uint16_t key = probe.surface.ConvertColor(0xFF00FF);
    std::vector<uint16_t> drawing(64 * 32);
    for (int32_t i = 0; i < 64 * 32; ++i)
        drawing[i] = i % 2 ? key : static_cast<uint16_t>(i + 1);
    CBorderTile shore(reinterpret_cast<const uint8_t*>(drawing.data()), false);
    EXPECT_EQ(shore.GetFormat(), IIsoBorder::Format16);
    EXPECT_EQ(shore.GetPixels8(), nullptr);
    TestSurface s(70, 40, 7);
    shore.Draw(s.surface, {4, 6}, {0, 0, 70, 38});
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 70; ++x) {
            // i can be negative or too large outside the box, so drawing[i] is read only when
            // drawn is true. At (36, 22) the box point is (32, 16), i is 1056 and the pixel is
            // 1057.
            const int32_t bx = x - 4, by = y - 6, i = by * 64 + bx;
            const bool drawn =
                bx >= 0 && bx < 64 && by >= 0 && by < 32 && y < 38 && InDiamond(bx, by) && i % 2 == 0;
            ASSERT_EQ(s.At(x, y), drawn ? drawing[i] : 7) << x << "," << y;
        }

    std::vector<uint8_t> grey(64 * 32);
    // A level of 0 leaves the surface as it is instead of painting black; every fifth index has
    // it, and so does every multiple of 256.
    for (int32_t i = 0; i < 64 * 32; ++i)
        grey[i] = static_cast<uint8_t>(i % 5 == 0 ? 0 : i % 256);
    CBorderTile mask(grey.data(), true);
    EXPECT_EQ(mask.GetFormat(), IIsoBorder::Format8);
    EXPECT_EQ(mask.GetPixels16(), nullptr);
    TestSurface m(64, 32, 7);
    mask.Draw(m.surface, {0, 0}, {0, 0, 64, 32});
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const uint8_t v = grey[y * 64 + x];
            const uint16_t expected =
                InDiamond(x, y) && v != 0 ? m.surface.ConvertColor(v | v << 8 | v << 16) : 7;
            ASSERT_EQ(m.At(x, y), expected) << x << "," << y;
        }
}

// A scenario map whose information holds the seed.
class IndexerMap {
public:
    explicit IndexerMap(int32_t seed) : m_map(Scenario()) { SetSeed(seed); }
    void SetSeed(int32_t seed) {
        CScenarioInfoData data;
        data.mapSeed = seed;
        const CNorvastID id = CScenarioInfo::MakeId(Scenario());
        // The new object has the same id, so the old one is erased first. On the constructor's
        // call the map holds none yet.
        m_map.EraseObject(id);
        m_map.InsertObject(new CScenarioInfo(id, data));
    }
    const INorvastObjectMap* Get() const { return &m_map; }

private:
    static CNorvastID Scenario() { return CNorvastID::FromString("S001SC0000"); }
    CNorvastScenarioMap m_map;
};

std::vector<uint8_t> Table(const CNorIsoGroundIndexer& indexer) {
    return {indexer.GetTable().begin(), indexer.GetTable().end()};
}

TEST(NorIsoGroundIndexer, OneVariantPerBlockRepeatingEvery48By24) {
    IndexerMap map(61234);
    CNorIsoGroundIndexer indexer(map.Get());
    const std::vector<uint8_t> table = Table(indexer);
    const auto at = [&](int32_t column, int32_t row) { return table[column + row * 48]; };
    // A block is 192 units wide and high, so the pattern repeats after 48 * 192 = 9216 and 24 *
    // 192 = 4608. Below zero the block number is cut toward zero before it wraps: -1 is still in
    // block 0, while -192 is block -1 and wraps to column 47 and row 23.
    const struct {
        CKyPoint world;
        int32_t column;
        int32_t row;
    } cases[] = {{{0, 0}, 0, 0},    {{191, 0}, 0, 0},       {{0, 191}, 0, 0},      {{192, 0}, 1, 0},
                 {{9216, 0}, 0, 0}, {{0, 192}, 0, 1},       {{0, 4608}, 0, 0},     {{9215, 4607}, 47, 23},
                 {{-1, -1}, 0, 0},  {{-192, -192}, 47, 23}, {{-9216 * 3, 5}, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(indexer.GetVariant(c.world), at(c.column, c.row)) << c.world.x << "," << c.world.y;
    // Far-off points never leave the table.
    for (int32_t v : {INT32_MIN, INT32_MIN + 1, -1000000007, INT32_MAX}) {
        const int32_t variant = indexer.GetVariant({v, v});
        EXPECT_GE(variant, 0);
        EXPECT_LT(variant, 10);
    }
}

TEST(NorIsoGroundIndexer, TheSeedFixesTheTableAndMovesNoOtherSequence) {
    SeedRandomModulo(5);
    // Saved before the first indexer is built and compared again later, because filling a table
    // must draw nothing from this generator.
    const RandomModuloState modulo = GetRandomModuloState();
    IndexerMap map(61234);
    CNorIsoGroundIndexer indexer(map.Get());
    EXPECT_EQ(indexer.GetSeed(), 61234);
    // The table is what the C library's generator draws after this seed, taken modulo 10.
    std::srand(61234);
    for (size_t i = 0; i < 1152; ++i)
        ASSERT_EQ(indexer.GetTable()[i], std::rand() % 10) << i;
    EXPECT_EQ(GetRandomModuloState(), modulo);
    const std::vector<uint8_t> first = Table(indexer);
    // The C library's generator has moved on by now, so equal tables show that a fill starts again
    // from the seed.
    EXPECT_EQ(Table(CNorIsoGroundIndexer(map.Get())), first);

    // Reshuffling under the same seed changes nothing.
    indexer.Reshuffle();
    EXPECT_EQ(Table(indexer), first);
    // A new seed refills the whole table.
    map.SetSeed(70001);
    // Changing the map does not touch the indexer; Reshuffle takes no argument and reads the seed
    // from the map it was built on, so that map must still exist.
    indexer.Reshuffle();
    EXPECT_EQ(indexer.GetSeed(), 70001);
    EXPECT_NE(Table(indexer), first);
    EXPECT_EQ(Table(indexer), Table(CNorIsoGroundIndexer(map.Get())));
    // The starting value -1 is a seed like any other.
    map.SetSeed(-1);
    CNorIsoGroundIndexer minusOne(map.Get());
    // srand takes an unsigned value, so -1 becomes 4294967295. The table must be filled for this
    // seed too, not passed over as if no seed were set.
    std::srand(static_cast<unsigned>(-1));
    for (size_t i = 0; i < 1152; ++i)
        ASSERT_EQ(minusOne.GetTable()[i], std::rand() % 10) << i;
    EXPECT_EQ(GetRandomModuloState(), modulo);
}

} // namespace
