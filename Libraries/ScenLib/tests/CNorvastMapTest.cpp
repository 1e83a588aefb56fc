// The map and its blocks: which block holds a cell, the cell word the setters leave, the seeded
// tile variation of forest, cells outside the map and missing blocks, water all round, and the
// block record of a save with the checks its reading makes.
#include "ScenMapFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"

#include "GlobalData/CTileVariation.h"
#include "KyBase/CKyStream.h"
#include "KyBase/KyRandom.h"
#include "PlatformBase/KyByteOrder.h"
#include "ScenLib/CNorStreamEnvNet.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastMapBlock.h"
#include "ScenLib/StreamLookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace scentest;

namespace {

using T = LTerrainCategory;
using G = LGroundCategory;

// The tests share a map of side 48 with identifier 1, neutral plain until a test paints it. A test
// that needs another map makes its own CNorvastScenarioMap beside it.
class MapTest : public ScenGlobalsTest {
protected:
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        BuildMapWorld(m_map);
        m_grid = GetNorvastMap(&m_map);
        // A fatal failure in SetUp keeps the test body from running, so the tests use m_grid
        // without checking it again.
        ASSERT_NE(m_grid, nullptr);
    }
    std::string Path(const char* name) const { return m_dir / name; }
    // Loads `bytes`; the first error line, or "" with the map filled.
    std::string Load(const std::vector<uint8_t>& bytes, CNorvastScenarioMap& map) {
        return LoadBytes(map, Path("load.sg"), bytes);
    }
    // A failed save is reported with EXPECT, since ASSERT cannot be used in a function that
    // returns a value. The caller still gets whatever bytes the file then has.
    std::vector<uint8_t> Save(CNorvastScenarioMap& map) {
        std::string errors;
        EXPECT_TRUE(SaveMap(map, Path("save.sg"), &errors)) << errors;
        return kytest::ReadBytes(Path("save.sg"));
    }

    CNorvastScenarioMap m_map{ScenarioId()};
    // Points to an object that m_map holds, so it is not deleted here and is valid only while
    // m_map keeps that object.
    CNorvastMap* m_grid = nullptr;
    // Declared after m_map, so the map is already built when its address is taken and is destroyed
    // after the visitor.
    CTestVisitor m_visitor{&m_map};
    kytest::TempDir m_dir;
};

// The 32 words of a block: every terrain, every ground, tile bits and bits that reading clears.
CNorvastMapBlock::Cells MixedCells() {
    // Five terrains against three grounds repeat only after 15 cells, so the 32 words hold all 15
    // land pairs. The two pairs that water displaces at 6 and 13 come again at 21 and 28.
    const T terrains[] = {T::L_HU, T::L_HE, T::L_DW, T::L_UN, T::L_NE};
    const G grounds[] = {G::L_PLAIN, G::L_FOREST, G::L_MOUNTAIN};
    CNorvastMapBlock::Cells cells{};
    for (uint32_t i = 0; i < cells.size(); ++i) {
        // Cells 6, 13, 20 and 27 are water, with neutral terrain because a race's terrain on water
        // is refused when read.
        const bool water = i % 7 == 6;
        // The variation 63 - i runs from 63 down to 32, so it fits the six bits 26-31 and sets bit
        // 31 in each word. Cells 1, 5, 9 and so on also get i << 6, which lands in bits that
        // reading clears: cell 1 gets 0x40.
        cells[i] = Word(water ? T::L_NE : terrains[i % 5], water ? G::L_WATER : grounds[i % 3], i, 63 - i) |
                   (i % 4 == 1 ? (i << 6) : 0u);
    }
    return cells;
}

// What reading keeps of such a word.
uint32_t AsRead(uint32_t word) {
    // Bits 3-5 are the ground. A mountain keeps only its terrain and ground, the low six bits, and
    // loses its tile index and variation.
    if (((word >> 3) & 7u) == static_cast<uint32_t>(G::L_MOUNTAIN.GetValue())) return word & 0x3Fu;
    // The mask covers bits 6-18. The tile bits above them survive for the other grounds, even for
    // plain and water.
    return word & ~0x7FFC0u;
}

} // namespace

TEST_F(MapTest, BlocksCoverEverySide) {
    for (int32_t side : {48, 72, 96, 120, 144}) {
        CNorvastScenarioMap map(ScenarioId(2));
        ASSERT_TRUE(InsertNewNorvastMap(&map, side, T::L_HE, G::L_FOREST)) << side;
        const CNorvastMap* grid = GetNorvastMap(&map);
        ASSERT_NE(grid, nullptr);
        // A block is 8 cells wide and 4 high: side 48 gives 6 * 12 = 72 blocks, side 144 gives 18
        // * 36 = 648.
        EXPECT_EQ(grid->GetBlockCount(), (side / 8) * (side / 4));
        // The one object more is the map itself, which is stored beside its blocks.
        EXPECT_EQ(map.GetObjectCount(), 1 + grid->GetBlockCount()) << side;
        const CKyPoint last(side - 1, side - 1);
        ASSERT_NE(grid->FindBlock(last, &map), nullptr) << side;
        // The last block starts a block's width and height before the far edges, at (40, 44) for
        // side 48.
        EXPECT_EQ(grid->FindBlock(last, &map)->GetOrigin(), CKyPoint(side - 8, side - 4));
        EXPECT_EQ(CellWord(map, last), Word(T::L_HE, G::L_FOREST));
    }
    EXPECT_EQ(m_grid->GetBlockCount(), 72);
    CNorvastScenarioMap fresh(ScenarioId(4));
    // 24 and 168 are one step of 24 below and above the accepted sides. 64 divides evenly into
    // blocks and is refused all the same.
    for (int32_t side : {0, 24, 64, 168})
        EXPECT_FALSE(InsertNewNorvastMap(&fresh, side, T::L_NE, G::L_PLAIN)) << side;
    // A dwarf's water, and constants that are not loaded.
    EXPECT_FALSE(InsertNewNorvastMap(&fresh, 48, T::L_DW, G::L_WATER));
    EXPECT_FALSE(InsertNewNorvastMap(&fresh, 48, T(), G::L_PLAIN));
    EXPECT_FALSE(InsertNewNorvastMap(&fresh, 48, T::L_NE, G()));
    // None of the refused calls leaves a map or a block behind, so the same scenario map serves
    // for all of them.
    EXPECT_EQ(fresh.GetObjectCount(), 0);
    EXPECT_FALSE(InsertNewNorvastMap(&m_map, 48, T::L_NE, G::L_PLAIN));
    // A second map is refused whole.
    CNorvastScenarioMap other(ScenarioId(3));
    // One block is enough to stand in the way, even without a map object: a map of side 48 would
    // need the same identifier for its block at (8, 4). The count of 1 below shows that no other
    // block was added before the refusal.
    ASSERT_TRUE(other.InsertObject(new CNorvastMapBlock(CNorvastMapBlock::BlockIdOf(3, CKyPoint(8, 4)))));
    EXPECT_FALSE(InsertNewNorvastMap(&other, 48, T::L_NE, G::L_PLAIN));
    EXPECT_EQ(other.GetObjectCount(), 1);
}

TEST_F(MapTest, TheLastCellIsTheLastWordOfItsBlock) {
    // Any cell of a block gives its identifier, as x is rounded down to a multiple of 8 and y to a
    // multiple of 4: (47, 47) becomes (40, 44).
    const CNorvastID blockId = CNorvastMapBlock::BlockIdOf(1, CKyPoint(47, 47));
    EXPECT_EQ(blockId, CNorvastID::FromPoint(1, CNorvastMapBlock::kType, CKyPoint(40, 44)));
    // The last four digits are the origin in hexadecimal with y first: 2c is 44 and 28 is 40.
    EXPECT_EQ(Text(blockId), "S001MB2c28");
    PaintCells(m_map, {CKyPoint(47, 47)}, T::L_HU, G::L_PLAIN);
    const auto* block = dynamic_cast<const CNorvastMapBlock*>(m_map.FindObject(blockId));
    ASSERT_NE(block, nullptr);
    // The word of a cell is at (y - origin y) * 8 + (x - origin x), here 3 * 8 + 7 = 31. The other
    // 31 words must still be the neutral plain the map was built with.
    for (size_t i = 0; i < block->GetCells().size(); ++i)
        EXPECT_EQ(block->GetCells()[i], i == 31 ? Word(T::L_HU, G::L_PLAIN) : Word(T::L_NE, G::L_PLAIN)) << i;
}

TEST_F(MapTest, SettersKeepGroundAndTerrainTogether) {
    struct Row {
        const char* what;
        T terrain;
        G ground;
        bool setTerrain; // else the ground
        T newTerrain;
        G newGround;
        T expectedTerrain;
        G expectedGround;
    };
    const Row rows[] = {
        {"a race's land on water makes plain", T::L_NE, G::L_WATER, true, T::L_HU, {}, T::L_HU, G::L_PLAIN},
        {"neutral land on water stays water", T::L_NE, G::L_WATER, true, T::L_NE, {}, T::L_NE, G::L_WATER},
        {"land on forest keeps the forest", T::L_HU, G::L_FOREST, true, T::L_UN, {}, T::L_UN, G::L_FOREST},
        {"water on a race's land makes it neutral",
         T::L_HU,
         G::L_PLAIN,
         false,
         {},
         G::L_WATER,
         T::L_NE,
         G::L_WATER},
        {"mountain keeps the land", T::L_DW, G::L_FOREST, false, {}, G::L_MOUNTAIN, T::L_DW, G::L_MOUNTAIN},
        {"plain keeps the land", T::L_HE, G::L_MOUNTAIN, false, {}, G::L_PLAIN, T::L_HE, G::L_PLAIN},
    };
    const CKyPoint cell(9, 5);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The rows share one cell, so it is painted anew each time and no row depends on the
        // result of the one before.
        PaintCells(m_map, {cell}, row.terrain, row.ground);
        MapPointSet changed;
        const bool set = row.setTerrain
                             ? m_grid->SetTerrain(m_visitor, row.newTerrain, {cell}, changed, &m_map)
                             : m_grid->SetGround(m_visitor, row.newGround, {cell}, changed, &m_map);
        ASSERT_TRUE(set);
        // A forest cell draws its variation (bits 26-31).
        const uint32_t kept = row.expectedGround == G::L_FOREST ? 0x03FFFFFFu : 0xFFFFFFFFu;
        EXPECT_EQ(CellWord(m_map, cell) & kept, Word(row.expectedTerrain, row.expectedGround));
        T terrain;
        G ground;
        EXPECT_TRUE(m_grid->GetTerrain(terrain, cell, &m_map));
        EXPECT_TRUE(m_grid->GetGround(ground, cell, &m_map));
        EXPECT_EQ(terrain, row.expectedTerrain);
        EXPECT_EQ(ground, row.expectedGround);
        // The cell is reported even when its word ends as it began, as with neutral land set on
        // neutral water.
        EXPECT_EQ(changed.size(), 1u);
    }
}

TEST_F(MapTest, TileBitsByGround) {
    // Leftovers in every bit above the kinds, as a block built elsewhere could hold them.
    const CNorvastID blockId = CNorvastMapBlock::BlockIdOf(1, CKyPoint(16, 8));
    CNorvastMapBlock::Cells cells;
    // 0xFFFFFFC0 sets the 26 bits above terrain and ground, so a setter that only replaced the
    // ground would leave them visible.
    cells.fill(Word(T::L_HU, G::L_PLAIN) | 0xFFFFFFC0u);
    // The block in place has the same identifier and has to go before its replacement is inserted.
    ASSERT_TRUE(m_map.EraseObject(blockId));
    ASSERT_TRUE(m_map.InsertObject(new CNorvastMapBlock(blockId, cells)));
    struct Row {
        G ground;
        bool hasTile;
    };
    const Row rows[] = {{G::L_PLAIN, false}, {G::L_WATER, false}, {G::L_MOUNTAIN, true}, {G::L_FOREST, true}};
    // The four grounds go to cells 16 to 19 of row 8, all in the replaced block, so each setter
    // meets untouched leftovers.
    int32_t x = 16;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ground.GetText());
        const CKyPoint cell(x++, 8);
        MapPointSet changed;
        ASSERT_TRUE(m_grid->SetGround(m_visitor, row.ground, {cell}, changed, &m_map));
        const uint32_t word = CellWord(m_map, cell);
        EXPECT_EQ(word & 0x03FFFFC0u, 0u) << std::hex << word; // bits 6-25: no code, tile index 0
        int32_t index = -1, variation = -1;
        // Plain and water have no tile, so both getters answer false for them whatever the word
        // holds.
        EXPECT_EQ(m_grid->GetTileIndex(index, cell, &m_map), row.hasTile);
        EXPECT_EQ(m_grid->GetTileVariation(variation, cell, &m_map), row.hasTile);
        if (row.ground == G::L_MOUNTAIN) {
            // A mountain's variation is cleared as well, not drawn, so the whole word above bit 5
            // is 0.
            EXPECT_EQ(word >> 6, 0u);
            EXPECT_EQ(index, 0);
            EXPECT_EQ(variation, 0);
        }
        if (row.ground == G::L_FOREST) {
            EXPECT_EQ(variation, static_cast<int32_t>(word >> 26));
        }
    }
}

TEST_F(MapTest, ForestVariationsAreTheSeededDrawsInRowOrder) {
    const CGlobalData* globals = GlobalDataGet();
    ASSERT_NE(globals, nullptr);
    const int32_t images = globals->GetTileVariations()->GetQuantity(0, T::L_DW, G::L_FOREST);
    // With a single image every draw modulo 1 would be 0, and neither the order nor the number of
    // draws would show.
    ASSERT_GT(images, 1);
    PaintCells(m_map, MapRectCells(6, 2, 10, 5), T::L_DW, G::L_PLAIN);
    // Given out of order, with a repeat and cells outside the map.
    KyVector<CKyPoint> given = {CKyPoint(9, 4), CKyPoint(6, 2), CKyPoint(-1, 3), CKyPoint(9, 4),
                                CKyPoint(48, 2)};
    for (const CKyPoint& cell : MapRectCells(6, 2, 10, 5))
        given.push_back(cell);
    for (int round = 0; round < 2; ++round) {
        // The second round sets the ground the cells have: they are drawn and reported again.
        SCOPED_TRACE(round);
        // The rounds use different seeds, 4321 and 4322, so the second compares against a new
        // sequence and not the words left by the first.
        SeedRandomModulo(4321 + round);
        MapPointSet changed;
        ASSERT_TRUE(m_grid->SetGround(m_visitor, G::L_FOREST, given, changed, &m_map));
        // Seeding again replays the sequence SetGround used, and the loop below takes from it one
        // draw per cell.
        SeedRandomModulo(4321 + round);
        const KyVector<CKyPoint> expected = MapRectCells(6, 2, 10, 5);
        // The repeated cells count once and the two outside the map not at all.
        ASSERT_EQ(changed.size(), expected.size());
        auto it = changed.begin();
        for (const CKyPoint& cell : expected) {
            EXPECT_EQ(*it++, cell);
            // Draws pair with cells by position alone. If SetGround drew for a repeat or for a
            // cell outside the map, or went in the order given, the later cells would get other
            // variations.
            const uint32_t variation = RandomModulo(static_cast<uint32_t>(images));
            EXPECT_EQ(CellWord(m_map, cell), Word(T::L_DW, G::L_FOREST, 0, variation))
                << cell.x << ":" << cell.y;
        }
    }
}

TEST_F(MapTest, RefusedConstantsAndMissingBlocks) {
    const CKyPoint cell(3, 3);
    PaintCells(m_map, {cell}, T::L_UN, G::L_PLAIN);
    const auto* terrains = LoadedEnumTable<LTerrainCategory>();
    ASSERT_NE(terrains, nullptr);
    MapPointSet changed;
    // Not loaded, and a value three bits cannot hold.
    EXPECT_FALSE(m_grid->SetTerrain(m_visitor, T(), {cell}, changed, &m_map));
    // 9 is 1001 in binary. Cut to three bits it would be stored as 1, another terrain, so the
    // value has to be refused before the word is changed.
    EXPECT_FALSE(m_grid->SetTerrain(m_visitor, T(terrains, 9), {cell}, changed, &m_map));
    EXPECT_FALSE(m_grid->SetGround(m_visitor, G(), {cell}, changed, &m_map));
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(CellWord(m_map, cell), Word(T::L_UN, G::L_PLAIN));

    // The cells of a missing block read false and are left out of a change.
    ASSERT_TRUE(m_map.EraseObject(CNorvastMapBlock::BlockIdOf(1, CKyPoint(8, 0))));
    const CKyPoint gone(9, 1);
    T terrain;
    G ground;
    int32_t value = 0;
    EXPECT_FALSE(m_grid->GetTerrain(terrain, gone, &m_map));
    EXPECT_FALSE(m_grid->GetGround(ground, gone, &m_map));
    EXPECT_FALSE(m_grid->GetTileIndex(value, gone, &m_map));
    EXPECT_FALSE(m_grid->GetTileVariation(value, gone, &m_map));
    // Painting and erasing have touched the map already. Without the reset they could count in the
    // size checked below.
    m_map.ResetChanges();
    // A missing block does not fail the call: it answers true and changes the cells it can find.
    EXPECT_TRUE(m_grid->SetTerrain(m_visitor, T::L_HE, {gone, cell}, changed, &m_map));
    EXPECT_EQ(std::vector<CKyPoint>(changed.begin(), changed.end()), std::vector<CKyPoint>{cell});
    // The one changed object is the block of (3, 3).
    EXPECT_EQ(m_map.GetChangedSet().size(), 1u);
    EXPECT_FALSE(m_grid->IsSurroundedByWater(gone, &m_map));
}

TEST_F(MapTest, CellsOutsideTheMapAnswerFalse) {
    // Each cell is one step over one edge with its other coordinate in range, so each of the four
    // bounds is tested alone.
    for (const CKyPoint& cell : {CKyPoint(-1, 0), CKyPoint(48, 0), CKyPoint(0, -1), CKyPoint(0, 48)}) {
        SCOPED_TRACE(std::to_string(cell.x) + ":" + std::to_string(cell.y));
        T terrain;
        G ground;
        int32_t value = 0;
        EXPECT_FALSE(m_grid->IsInside(cell));
        EXPECT_FALSE(m_grid->GetTerrain(terrain, cell, &m_map));
        EXPECT_FALSE(m_grid->GetGround(ground, cell, &m_map));
        EXPECT_FALSE(m_grid->GetTileIndex(value, cell, &m_map));
        EXPECT_FALSE(m_grid->GetTileVariation(value, cell, &m_map));
        // FindBlock must check the bounds itself, as callers get no block at all and not the
        // nearest one.
        EXPECT_EQ(m_grid->FindBlock(cell, &m_map), nullptr);
    }
    EXPECT_TRUE(m_grid->IsInside(CKyPoint(47, 0)));
}

TEST_F(MapTest, SurroundedByWaterCountsOnlyNeighboursInside) {
    // Whole map to water first, so the single land cell of a row is the only thing that can make
    // the answer false.
    PaintCells(m_map, MapRectCells(0, 0, 48, 48), T::L_NE, G::L_WATER);
    struct Row {
        const char* what;
        CKyPoint land; // the one cell that is not water, or (-1, -1)
        CKyPoint asked;
        bool expected;
    };
    const Row rows[] = {
        {"all water", {-1, -1}, {20, 20}, true},
        {"a corner has three neighbours", {-1, -1}, {0, 0}, true},
        {"the far corner too", {-1, -1}, {47, 47}, true},
        {"land on a diagonal", {21, 21}, {20, 20}, false},
        {"land on the last neighbour", {19, 20}, {20, 20}, false},
        {"the cell itself is land", {20, 20}, {20, 20}, false},
        {"land two cells away", {22, 20}, {20, 20}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.land.x >= 0) PaintCells(m_map, {row.land}, T::L_NE, G::L_PLAIN);
        EXPECT_EQ(IsSurroundedByWater(row.asked, &m_map), row.expected);
        // The land turns back to water, or it would count in the rows that follow.
        if (row.land.x >= 0) PaintCells(m_map, {row.land}, T::L_NE, G::L_WATER);
    }
}

TEST_F(MapTest, ABlockRecordHoldsItsWordsLittleEndianRowByRow) {
    const CNorvastMapBlock::Cells cells = MixedCells();
    const CNorvastID blockId = CNorvastMapBlock::BlockIdOf(1, CKyPoint(40, 44));
    // This map holds a block and no map object, which both the save and the load accept.
    CNorvastScenarioMap map(ScenarioId());
    ASSERT_TRUE(map.InsertObject(new CNorvastMapBlock(blockId, cells)));
    const std::vector<uint8_t> file = Save(map);
    const size_t at = Find(file, "BLOCKDATA");
    ASSERT_NE(at, std::string::npos);
    // The record is 9 bytes of tag, a 4-byte length and 32 words of 4 bytes. The check comes
    // before the reads below, which would otherwise run past the end of a short file.
    ASSERT_LE(at + 9 + 4 + 128, file.size());
    EXPECT_EQ(ky::GetLe32(file.data() + at + 9), 128u);
    // Word i starts 13 + 4 * i bytes after the tag's start, the last at 137. Saving writes the
    // words unchanged, with the bits that reading will clear.
    for (size_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(ky::GetLe32(file.data() + at + 13 + 4 * i), cells[i]) << i;

    CNorvastScenarioMap loaded(ScenarioId());
    ASSERT_EQ(Load(file, loaded), "");
    const auto* block = dynamic_cast<const CNorvastMapBlock*>(loaded.FindObject(blockId));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetOrigin(), CKyPoint(40, 44));
    // The clearing happens on reading, so the loaded words are compared with AsRead and not with
    // the cells that were saved.
    for (size_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(block->GetCells()[i], AsRead(cells[i])) << i;
}

TEST_F(MapTest, ReadingRefusesBrokenBlocksAndSides) {
    struct Row {
        const char* what;
        uint32_t word; // written into the last cell; 0 keeps the valid one
        bool shortData;
        int32_t side;
        const char* expected;
    };
    const uint32_t valid = Word(T::L_HU, G::L_PLAIN);
    const Row rows[] = {
        {"a valid block", 0, false, 48, ""},
        {"a cell never set", mapcell::kNewCell, false, 48, "NorvastMap: Invalid terrain block '40:44'"},
        {"a terrain of no row", (Word(T::L_HU, G::L_PLAIN) & ~7u) | 2u, false, 48,
         "NorvastMap: Invalid terrain block '40:44'"},
        {"a ground of no row", static_cast<uint32_t>(T::L_HU.GetValue()) | (6u << 3), false, 48,
         "NorvastMap: Invalid ground block '40:44'"},
        {"a dwarf on water", Word(T::L_DW, G::L_WATER), false, 48,
         "NorvastMap: Invalid ground & terrain combination block '40:44'"},
        {"127 bytes of cells", 0, true, 48, "CNorvastMapBlock::Stream"},
        {"a side of 64", 0, false, 64, "NorvastMap: Invalid map side '64'"},
        {"a side of 0", 0, false, 0, "NorvastMap: Invalid map side '0'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CNorvastScenarioMap map(ScenarioId());
        // The map has 48 cells a side but gets only its last block. The valid row still loads, so
        // missing blocks are no error in themselves.
        ASSERT_TRUE(map.InsertObject(new CNorvastMap(GetNorvastMapId(map.GetId()), 48)));
        CNorvastMapBlock::Cells cells;
        cells.fill(valid);
        // Word 31 is cell (47, 47), yet the messages name the block's origin, 40:44. Being the
        // last word, it is reached only if the check goes through the whole block.
        if (row.word) cells[31] = row.word;
        ASSERT_TRUE(
            map.InsertObject(new CNorvastMapBlock(CNorvastMapBlock::BlockIdOf(1, CKyPoint(47, 47)), cells)));
        // Saving does not check the cells, so the broken words reach the file and the refusal
        // comes from reading.
        std::vector<uint8_t> file = Save(map);
        // Only the stored length changes; the 128 bytes after it stay in the file.
        if (row.shortData) ReplaceOnce(file, IntField("BLOCKDATA", 128), IntField("BLOCKDATA", 127));
        // The side is changed in the saved bytes, because a map built with such a side could not
        // be saved at all.
        if (row.side != 48) ReplaceOnce(file, IntField("S001MP0000", 48), IntField("S001MP0000", row.side));
        CNorvastScenarioMap loaded(ScenarioId());
        EXPECT_EQ(Load(file, loaded), row.expected);
    }
    // A map of a side no map has is not saved either: it could not be read back.
    CNorvastScenarioMap map(ScenarioId());
    // The constructor takes 64 without complaint; the side is checked only when the map is
    // streamed.
    ASSERT_TRUE(map.InsertObject(new CNorvastMap(GetNorvastMapId(map.GetId()), 64)));
    std::string errors;
    EXPECT_FALSE(SaveMap(map, Path("bad.sg"), &errors));
    EXPECT_NE(errors.find("NorvastMap: Invalid map side '64'"), std::string::npos) << errors;
}

TEST_F(MapTest, ABlockReadsOnlyItsOwnRecord) {
    CNorvastMapBlock written(CNorvastMapBlock::BlockIdOf(1, CKyPoint(8, 4)), MixedCells());
    CStreamBits message;
    {
        CNorStreamEnvNet env(&message);
        written.Stream(&m_map, &env);
    }
    const std::vector<uint8_t> bytes(message.GetData(), message.GetData() + message.GetSize());
    CStreamBits reading(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    CNorStreamEnvNet env(&reading);
    // Same scenario but another origin, (16, 4) against the (8, 4) that was written, so the
    // identifiers differ only in their x digits.
    CNorvastMapBlock other(CNorvastMapBlock::BlockIdOf(1, CKyPoint(16, 4)));
    EXPECT_EQ(ErrorOf([&] { other.Stream(&m_map, &env); }),
              "Scenario: Error invalid value 'S001MB0408' in field 'BLOCKID'");
    // The identifier is compared before any cell is stored, so the refused block still has the 32
    // unset words it was made with.
    for (uint32_t word : other.GetCells())
        EXPECT_EQ(word, mapcell::kNewCell);
}
