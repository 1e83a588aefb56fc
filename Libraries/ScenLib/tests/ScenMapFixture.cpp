/*
 * Lays out a small scenario through the map visitors, reads and paints single cells, and builds or
 * patches the bytes of a save. BuildMapScenario starts from BuildMapWorld and adds lands, grounds,
 * mountains and fogs, in that order, from a fixed random state. CellWord reads back what was laid,
 * in the layout that Word composes by hand. The byte helpers make patterns that ReplaceOnce finds
 * in a save and overwrites.
 */
#include "ScenMapFixture.h"

#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"

#include "PlatformBase/KyByteOrder.h"
#include "KyBase/KyRandom.h"
#include "ScenLib/CNorMountains.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/MapVisitors.h"
#include "ScenLib/MountainFill.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastMapBlock.h"
#include "ScenLib/ScenarioFileHeader.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace scentest {

// Terrain starts at bit 0, ground at bit 3, the tile index at bit 19 and the variation at bit 26.
// Nothing is masked, so terrain must stay below 8, the tile index below 128 and the variation
// below 64, or they spill into the next field. Values 2, 1, 3 and 1 give 2 + 8 + 1572864 +
// 67108864 = 68681738.
uint32_t Word(const LTerrainCategory& terrain, const LGroundCategory& ground, uint32_t tileIndex,
              uint32_t variation) {
    return static_cast<uint32_t>(terrain.GetValue()) | static_cast<uint32_t>(ground.GetValue()) << 3 |
           tileIndex << 19 | variation << 26;
}

void BuildMapWorld(CNorvastScenarioMap& map, int32_t side) {
    ASSERT_TRUE(InsertNewNorvastMap(&map, side, LTerrainCategory::L_NE, LGroundCategory::L_PLAIN));
    ASSERT_TRUE(map.InsertObject(new CNorMountains(GetMountainsId(map.GetId()))));
}

void BuildMapScenario(CNorvastScenarioMap& map) {
    using T = LTerrainCategory;
    using G = LGroundCategory;
    // A failed ASSERT leaves only the function it stands in, so a failure in BuildMapWorld is
    // recorded but the steps below still run.
    BuildMapWorld(map);
    ASSERT_TRUE(map.InsertObject(new CNorvastPlan(GetNorvastPlanId(map.GetId()), 48)));
    // Both generators are set before the first visitor runs; a step that draws random numbers, if
    // added or moved, can change the tiles laid after it.
    SeedRandomModulo(99);
    SetRandomState(5, R250StartWords());
    MapPointSet changed;
    const std::pair<T, KyVector<CKyPoint>> lands[] = {{T::L_HU, MapRectCells(0, 0, 16, 16)},
                                                      {T::L_UN, MapRectCells(32, 0, 48, 16)},
                                                      {T::L_DW, MapRectCells(32, 32, 48, 48)}};
    for (const auto& [terrain, cells] : lands)
        ASSERT_TRUE(VisitorMapTerrain(terrain, cells, &changed, &map, kVisitorApply));
    // The end coordinates are exclusive: (2, 2, 7, 7) covers columns and rows 2 to 6, 25 cells
    // inside the human land. The last block, at 44 to 45 and 24 to 25, lies between the undead
    // land, which ends at row 15, and the dwarf land, which begins at row 32.
    const std::pair<G, KyVector<CKyPoint>> grounds[] = {
        {G::L_FOREST, MapRectCells(4, 20, 10, 25)},    {G::L_FOREST, MapRectCells(10, 8, 14, 12)},
        {G::L_WATER, MapRectCells(20, 20, 28, 28)},    {G::L_MOUNTAIN, MapRectCells(2, 2, 7, 7)},
        {G::L_MOUNTAIN, MapRectCells(36, 36, 40, 40)}, {G::L_MOUNTAIN, MapRectCells(40, 4, 43, 7)},
        {G::L_MOUNTAIN, MapRectCells(44, 24, 46, 26)}};
    for (const auto& [ground, cells] : grounds)
        ASSERT_TRUE(VisitorMapGround(ground, cells, &changed, &map, kVisitorApply));
    // Must follow the grounds above, as the mountain ground laid there is what it fills.
    ASSERT_TRUE(FillMountains(CKyRect(0, 0, 48, 48), &map, nullptr));
    const CKyRect open[] = {CKyRect(0, 0, 20, 18), CKyRect(30, 30, 48, 48), CKyRect(0, 40, 8, 48)};
    for (int player = 1; player <= 3; ++player) {
        // The fog's id takes the scenario number from the map, so the fixture works for scenarios
        // other than 1. Player n opens the rectangle at index n - 1.
        auto* fog = new CNorvastMapFog(PlayerIdsOf(player, map.GetId().GetNumber()).fog, 48, true);
        ASSERT_TRUE(fog->SetFog(false, open[player - 1]));
        ASSERT_TRUE(map.InsertObject(fog));
    }
}

// The function returns a value, which rules out ASSERT, so it reports with EXPECT and goes on. A
// missing map or block returns 0; the recorded failure, not the 0, is the sign of it.
uint32_t CellWord(const INorvastObjectMap& map, const CKyPoint& cell) {
    const CNorvastMap* grid = GetNorvastMap(&map);
    const CNorvastMapBlock* block = grid ? grid->FindBlock(cell, &map) : nullptr;
    uint32_t word = 0;
    EXPECT_TRUE(block && block->GetCellWord(word, cell)) << cell.x << ":" << cell.y;
    return word;
}

KyVector<CKyPoint> MapRectCells(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    KyVector<CKyPoint> cells;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            cells.push_back(CKyPoint(x, y));
    return cells;
}

// Writes straight into the blocks without the map visitors. The block is looked up anew for each
// cell because neighbours may lie in different blocks. A failure stops the loop and leaves the
// earlier cells painted.
void PaintCells(CNorvastScenarioMap& map, const KyVector<CKyPoint>& cells, const LTerrainCategory& terrain,
                const LGroundCategory& ground) {
    CTestVisitor visitor(&map);
    CNorvastMap* grid = GetNorvastMap(&map);
    ASSERT_NE(grid, nullptr);
    for (const CKyPoint& cell : cells) {
        CNorvastMapBlock* block = grid->FindBlockForChange(cell, &map);
        ASSERT_NE(block, nullptr);
        ASSERT_TRUE(block->SetGround(visitor, ground, cell));
        ASSERT_TRUE(block->SetTerrain(visitor, terrain, cell));
    }
}

std::vector<uint8_t> Chars(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The cast keeps the low eight bits, so -1 becomes 255 and 256 becomes 0.
std::vector<uint8_t> Octets(std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (int value : values)
        bytes.push_back(static_cast<uint8_t>(value));
    return bytes;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> pieces) {
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t>& piece : pieces)
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    return bytes;
}

// The name is written without a length or closing zero. "AB" with 258 gives 41 42 02 01 00 00 in
// hex.
std::vector<uint8_t> IntField(const std::string& name, int32_t value) {
    std::vector<uint8_t> bytes(name.begin(), name.end());
    bytes.resize(name.size() + 4);
    ky::PutLe32(bytes.data() + name.size(), static_cast<uint32_t>(value));
    return bytes;
}

void ReplaceOnce(std::vector<uint8_t>& file, const std::vector<uint8_t>& from,
                 const std::vector<uint8_t>& to) {
    // Equal sizes keep the bytes behind the patch, and any offsets to them, where they were.
    ASSERT_EQ(from.size(), to.size());
    // The minimum keeps the start inside a file shorter than the header; an iterator beyond the
    // end would be undefined behaviour.
    const auto start =
        file.begin() +
        static_cast<ptrdiff_t>(std::min(file.size(), static_cast<size_t>(kScenarioFileHeaderSize)));
    const auto at = std::search(start, file.end(), from.begin(), from.end());
    ASSERT_NE(at, file.end()) << "not found";
    // The second search begins one byte after the first match, so overlapping matches count as
    // well. Nothing is changed until both checks have passed.
    ASSERT_EQ(std::search(at + 1, file.end(), from.begin(), from.end()), file.end()) << "found twice";
    std::copy(to.begin(), to.end(), at);
}

} // namespace scentest
