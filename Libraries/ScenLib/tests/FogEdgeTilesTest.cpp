// The fog edge tiles: the table's values for the patterns that matter and its range, and the
// pattern of a cell built from its neighbours' fog, the map's edge counting as equal.
#include "ScenTestFixture.h"

#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/FogEdgeTiles.h"

#include <gtest/gtest.h>

#include <set>

using namespace scentest;

TEST(FogEdgeTiles, TheTableGivesEveryTileOnce) {
    struct Row {
        int pattern;
        int tile;
    };
    // Uniform fog, every edge neighbour differing, and one entry of each row of sixteen.
    const Row rows[] = {{255, 0},  {0, 1},    {2, 1},    {8, 1},    {10, 1},   {32, 1},   {34, 1},
                        {40, 1},   {42, 1},   {15, 33},  {17, 2},   {46, 67},  {57, 68},  {64, 53},
                        {85, 0},   {103, 22}, {127, 0},  {129, 62}, {147, 70}, {175, 14}, {187, 80},
                        {192, 57}, {222, 16}, {238, 81}, {239, 18}, {240, 31}, {247, 0},  {254, 16}};
    for (const Row& row : rows)
        EXPECT_EQ(FogEdgeTileNumber(static_cast<uint8_t>(row.pattern)), row.tile) << row.pattern;
    std::set<int32_t> tiles;
    for (int pattern = 0; pattern < 256; ++pattern)
        tiles.insert(FogEdgeTileNumber(static_cast<uint8_t>(pattern)));
    EXPECT_EQ(tiles.size(), 82u);
    EXPECT_EQ(*tiles.begin(), 0);
    EXPECT_EQ(*tiles.rbegin(), 81);
}

TEST(FogEdgeTiles, APatternHasABitPerNeighbourThatSharesTheFog) {
    const CNorvastID fogId = ObjectId(32, 1);
    struct Row {
        const char* what;
        bool fogged;                   // the whole fog
        std::vector<CKyPoint> flipped; // cells of the other state
        CKyPoint cell;
        int pattern;
    };
    const Row rows[] = {
        {"inside a uniform fog", true, {}, {5, 5}, 0xFF},
        {"a corner of a fully fogged map", true, {}, {0, 0}, 0xFF},
        {"the far corner of an open map", false, {}, {47, 47}, 0xFF},
        {"a fogged cell in open land", false, {{5, 5}}, {5, 5}, 0x00},
        {"an open cell at the edge, its neighbours fogged", true, {{0, 5}}, {0, 5}, 0x83},
        {"one neighbour to the right differs", true, {{6, 5}}, {5, 5}, 0xEF},
        {"the neighbours above differ", true, {{4, 4}, {5, 4}, {6, 4}}, {5, 5}, 0x1F},
        {"the neighbour to the left differs", true, {{4, 5}}, {5, 5}, 0xFE},
        {"a cell outside the fog", true, {}, {48, 5}, 0xFF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CNorvastMapFog fog(fogId, 48, row.fogged);
        for (const CKyPoint& cell : row.flipped)
            ASSERT_TRUE(fog.SetFogCell(!row.fogged, cell));
        EXPECT_EQ(FogEdgePattern(fog, row.cell), row.pattern);
    }
    CNorvastMapFog fog(fogId, 48, false);
    ASSERT_TRUE(fog.SetFogCell(true, CKyPoint(5, 5)));
    EXPECT_EQ(FogEdgeTileNumber(FogEdgePattern(fog, CKyPoint(5, 5))), 1);
    EXPECT_EQ(FogEdgeTileNumber(FogEdgePattern(fog, CKyPoint(20, 20))), 0);
}
