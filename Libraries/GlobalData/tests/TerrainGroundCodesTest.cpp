/*
 * Checks the short codes for terrain and ground, the tile codes built from them and the key hash
 * of a tile variation. Each test writes two small enumeration tables to a temporary folder and
 * loads them, which gives the shared LTerrainCategory and LGroundCategory constants their values.
 * The expectations then go through those constants, so the tables have to be loaded first.
 */
#include "GlobalData/TerrainGroundCodes.h"
#include "TableWriterHelpers.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Terrain and ground tables with values away from 0..2, in an order unlike the codes'.
struct LoadedCodeTables {
    std::unique_ptr<LTerrainCategoryTable> terrain;
    std::unique_ptr<LGroundCategoryTable> ground;
};

// `shift` moves all the values, so two loads can give the same constant different numbers: L_DW is
// 5 with shift 0 and 25 with shift 20.
LoadedCodeTables LoadTables(const kytest::TempDir& dir, int shift) {
    gdtest::WriteIdTextTable(dir / "LTerrain.dbf", {{shift + 7, "L_NE"},
                                                    {shift + 3, "L_HU"},
                                                    {shift + 6, "L_UN"},
                                                    {shift + 4, "L_HE"},
                                                    {shift + 5, "L_DW"}});
    gdtest::WriteIdTextTable(
        dir / "LGround.dbf",
        {{shift + 6, "L_MOUNTAIN"}, {shift + 3, "L_PLAIN"}, {shift + 5, "L_WATER"}, {shift + 4, "L_FOREST"}});
    // The environment ends with this function, so the tables have to finish reading inside their
    // constructors.
    auto env = gdtest::MakeEnv();
    return {std::make_unique<LTerrainCategoryTable>(dir.Path().c_str(), env.get()),
            std::make_unique<LGroundCategoryTable>(dir.Path().c_str(), env.get())};
}

std::string Tile(int first, int second, const LTerrainCategory& terrain, const LGroundCategory& ground,
                 bool water) {
    char out[8];
    // Filled with '#' so that a missing terminator shows up as extra characters in the result. A
    // code is seven characters and a terminator, exactly the eight bytes here, and strnlen keeps
    // the read inside the buffer.
    std::memset(out, '#', sizeof out);
    BuildTileCode(out, first, second, terrain, ground, water);
    return std::string(out, strnlen(out, sizeof out));
}

} // namespace

TEST(TerrainGroundCodes, CodesReadBackAsTheirConstants) {
    kytest::TempDir dir;
    LoadedCodeTables tables = LoadTables(dir, 0);
    // Case does not matter, and the water prefixes WA and WT read back as L_NE, so reading a code
    // does not recover the terrain a water tile was built from.
    const std::pair<const char*, const LTerrainCategory*> terrains[] = {
        {"NE", &LTerrainCategory::L_NE}, {"ne", &LTerrainCategory::L_NE}, {"WA", &LTerrainCategory::L_NE},
        {"wt", &LTerrainCategory::L_NE}, {"HU", &LTerrainCategory::L_HU}, {"hu", &LTerrainCategory::L_HU},
        {"DW", &LTerrainCategory::L_DW}, {"He", &LTerrainCategory::L_HE}, {"UN", &LTerrainCategory::L_UN},
    };
    for (const auto& [code, constant] : terrains) {
        LTerrainCategory found = TerrainFromCode(code);
        EXPECT_TRUE(found.IsResolved()) << code;
        EXPECT_TRUE(found == *constant) << code;
    }
    // The code must match as a whole: one letter too few, one too many or a leading space leaves
    // the result unresolved, as does a null pointer.
    for (const char* bad : {"XX", "", "NEX", "N", " NE", "a very long code beyond eleven characters"})
        EXPECT_FALSE(TerrainFromCode(bad).IsResolved()) << bad;
    EXPECT_FALSE(TerrainFromCode(nullptr).IsResolved());

    const std::pair<const char*, const LGroundCategory*> grounds[] = {
        {"P", &LGroundCategory::L_PLAIN},
        {"f", &LGroundCategory::L_FOREST},
        {"W", &LGroundCategory::L_WATER},
        {"m", &LGroundCategory::L_MOUNTAIN},
    };
    for (const auto& [code, constant] : grounds)
        EXPECT_TRUE(GroundFromCode(code) == *constant) << code;
    for (const char* bad : {"", "X", "PP", "WA"})
        EXPECT_FALSE(GroundFromCode(bad).IsResolved()) << bad;
}

TEST(TerrainGroundCodes, TileCodes) {
    kytest::TempDir dir;
    LoadedCodeTables tables = LoadTables(dir, 0);
    using T = LTerrainCategory;
    using G = LGroundCategory;
    struct Case {
        int first, second;
        // The cases hold references. The T() and G() temporaries below live as long as the array,
        // because brace initialisation of an aggregate extends their lifetime.
        const T& terrain;
        const G& ground;
        bool water;
        const char* code;
    };
    // The flag matters only on water, where it chooses WT over WA; on plain ground it changes
    // nothing. Water and mountain replace the given terrain, so L_HE with L_MOUNTAIN gives NEP. In
    // the last row -4 becomes 00 and 250 becomes 99.
    const Case cases[] = {
        {3, 12, T::L_HU, G::L_FOREST, false, "HUF0312"},  {3, 12, T::L_HU, G::L_WATER, true, "WTW0312"},
        {3, 12, T::L_DW, G::L_WATER, false, "WAW0312"},   {1, 2, T::L_HE, G::L_MOUNTAIN, false, "NEP0102"},
        {0, 99, T::L_UN, G::L_PLAIN, false, "UNP0099"},   {5, 5, T::L_NE, G::L_PLAIN, true, "NEP0505"},
        {5, 5, T(), G::L_FOREST, false, "NEF0505"},       // an unknown terrain reads as NE
        {5, 5, T::L_HE, G(), false, "HEP0505"},           // an unknown ground reads as P
        {-4, 250, T::L_HU, G::L_PLAIN, false, "HUP0099"}, // numbers are held to two digits
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tile(c.first, c.second, c.terrain, c.ground, c.water), c.code) << c.code;
    // Without a buffer nothing is written and the answer is nullptr.
    EXPECT_EQ(BuildTileCode(nullptr, 1, 1, T::L_HU, G::L_PLAIN, false), nullptr);
}

TEST(TerrainGroundCodes, CodeMapsFollowTheLoadedTables) {
    kytest::TempDir first;
    LoadedCodeTables a = LoadTables(first, 0);
    EXPECT_EQ(GetTerrainCodes().size(), 5u);
    EXPECT_EQ(GetGroundCodes().size(), 4u);
    EXPECT_EQ(GetTerrainCodes().at(LTerrainCategory::L_DW), b_s("DW"));
    EXPECT_EQ(Tile(1, 1, LTerrainCategory::L_DW, LGroundCategory::L_FOREST, false), "DWF0101");

    // New tables with other values: the maps must not keep the old ones.
    kytest::TempDir second;
    // The first tables are still alive here, so the second load has to take over the constants and
    // the code maps while both sets exist.
    LoadedCodeTables b = LoadTables(second, 20);
    EXPECT_EQ(LTerrainCategory::L_DW.GetValue(), 25);
    EXPECT_EQ(GetTerrainCodes().at(LTerrainCategory::L_DW), b_s("DW"));
    EXPECT_EQ(Tile(1, 1, LTerrainCategory::L_DW, LGroundCategory::L_FOREST, false), "DWF0101");
    EXPECT_EQ(Tile(1, 1, LTerrainCategory::L_UN, LGroundCategory::L_PLAIN, false), "UNP0101");
}

TEST(TerrainGroundCodes, TileVariationKeyHash) {
    kytest::TempDir dir;
    LoadedCodeTables tables = LoadTables(dir, 0);
    // L_HU 3, L_FOREST 4
    EXPECT_EQ(TileVariationKeyHash(LTerrainCategory::L_HU, LGroundCategory::L_FOREST, 9),
              9 + 3 * 4096 + 4 * 256);
    // An unresolved constant counts as -1, so the hash is -1 * 4096 - 1 * 256 = -4352. Negative
    // results are therefore possible.
    EXPECT_EQ(TileVariationKeyHash(LTerrainCategory(), LGroundCategory(), 0), -4096 - 256);
}
