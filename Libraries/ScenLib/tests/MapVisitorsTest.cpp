// The ground and terrain visitors: which elements standing on or beside a cell refuse which
// ground, the cells they report, the crystal squares the terrain walk takes in, and the plain
// cells the map counts per race once the land was laid through them.
#include "ScenMapFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"

#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastMapBlock.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/MapVisitors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace scentest;

namespace {

using T = LTerrainCategory;
using G = LGroundCategory;

// The numbers are object types: Place hands them to CreateId, so the type reaches the visitors
// through the element's id. The elements in this test are otherwise one class and differ just in
// type, cell and side.
constexpr int kCity = 29;
constexpr int kRoad = 34;
constexpr int kStack = 35;
constexpr int kBag = 39;
constexpr int kSite = 40;
constexpr int kRuin = 41;
constexpr int kCrystal = 44;
constexpr int kLocation = 47;

// An object standing on the map, of any element type.
class CPlacedElement : public INorScenarioObject, public IMapElement {
public:
    // The element covers a square of side by side cells, with the given point as its top-left
    // corner. A side of 2 at (3, 3) covers x and y from 3 to 4.
    CPlacedElement(const CNorvastID& id, const CKyPoint& at, int32_t side) : INorScenarioObject(id) {
        SetPosition(at);
        SetSize(CKyPoint(side, side));
    }
    // Nothing is streamed, as these tests keep the map in memory and do not save it.
    void Stream(INorvastObjectMap*, INorvastStreamEnv*) override {}
};

// An element to place: its type, its top-left cell and its side.
struct Placement {
    int type;
    CKyPoint at;
    int32_t side = 1;
};

class MapVisitorTest : public ScenGlobalsTest {
protected:
    // The base class sets up first, because Build already makes a whole world and its plan.
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        Build(m_map);
    }
    // Static and given the map, so that a test can build further worlds beside m_map. It returns
    // void because ASSERT_TRUE leaves the function it stands in with a plain return.
    static void Build(CNorvastScenarioMap& map) {
        BuildMapWorld(map);
        // The plan is 48 cells wide, which makes 47 the last valid coordinate, and (48, 5) lies
        // just outside. It has to exist before the first Place, which adds its element to it.
        ASSERT_TRUE(map.InsertObject(new CNorvastPlan(GetNorvastPlanId(map.GetId()), 48)));
    }
    // Registers the element in two places, first in the map under its new id and then in the plan
    // that GetNorvastPlan finds. Build must have run on the same map.
    static void Place(CNorvastScenarioMap& map, const Placement& p) {
        auto* element = new CPlacedElement(map.CreateId(p.type), p.at, p.side);
        ASSERT_TRUE(map.InsertObject(element));
        ASSERT_TRUE(GetNorvastPlan(&map)->AddElement(element, false));
    }
    // Keeps the order of the set, which runs row by row, by y and then by x. Expected lists must
    // be written in that order to compare equal.
    static std::vector<CKyPoint> Points(const MapPointSet& set) {
        return std::vector<CKyPoint>(set.begin(), set.end());
    }

    CNorvastScenarioMap m_map{ScenarioId()};
};

// The far corner is excluded: (2, 2, 5, 3) gives the three cells (2, 2), (3, 2) and (4, 2). The
// cells come row by row, so the result can be compared with Points directly.
std::vector<CKyPoint> SquarePoints(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const KyVector<CKyPoint> cells = MapRectCells(x0, y0, x1, y1);
    return std::vector<CKyPoint>(cells.begin(), cells.end());
}

} // namespace

TEST_F(MapVisitorTest, GroundRulesOfTheElementsOnAndBesideACell) {
    // A row holds one answer for both modes: a check and an Apply on the same map must agree.
    struct Row {
        const char* what;
        std::vector<Placement> elements;
        G ground;
        KyVector<CKyPoint> cells;
        bool expected;
    };
    // The cell nearly all rows ask about; elements are placed on it or at a chosen offset from it.
    const CKyPoint at(5, 5);
    // For a city, site or ruin the diagonal counts: a city of side 2 at (3, 3) ends at (4, 4), so
    // (5, 5) touches its lower right corner and refuses water. The same city at (5, 3) lies
    // straight above (5, 5) and allows it. Forest passes at that corner, and a stack there does
    // not refuse water.
    const Row rows[] = {
        {"mountain on a location", {{kLocation, at}}, G::L_MOUNTAIN, {at}, false},
        {"mountain on a bag", {{kBag, at}}, G::L_MOUNTAIN, {at}, false},
        {"plain on a location", {{kLocation, at}}, G::L_PLAIN, {at}, true},
        {"plain on a city", {{kCity, {4, 4}, 2}}, G::L_PLAIN, {at}, true},
        {"forest on a road", {{kRoad, at}}, G::L_FOREST, {at}, false},
        {"water on a site", {{kSite, {4, 4}, 3}}, G::L_WATER, {at}, false},
        {"forest on a bag", {{kBag, at}}, G::L_FOREST, {at}, true},
        {"water on a stack", {{kStack, at}}, G::L_WATER, {at}, true},
        {"forest beside a crystal", {{kCrystal, {6, 6}}}, G::L_FOREST, {at}, true},
        {"forest on a crystal", {{kCrystal, at}}, G::L_FOREST, {at}, false},
        {"plain on a crystal", {{kCrystal, at}}, G::L_PLAIN, {at}, true},
        {"water two cells from a crystal", {{kCrystal, {7, 7}}}, G::L_WATER, {at}, true},
        {"water below and right of a city", {{kCity, {3, 3}, 2}}, G::L_WATER, {at}, false},
        {"mountain below and right of a site", {{kSite, {2, 2}, 3}}, G::L_MOUNTAIN, {at}, false},
        {"water below and right of a ruin", {{kRuin, {4, 4}}}, G::L_WATER, {at}, false},
        {"forest below and right of a city", {{kCity, {3, 3}, 2}}, G::L_FOREST, {at}, true},
        {"water below and right of a stack", {{kStack, {4, 4}}}, G::L_WATER, {at}, true},
        {"water below a city", {{kCity, {5, 3}, 2}}, G::L_WATER, {at}, true},
        {"mountain right of a ruin", {{kRuin, {4, 5}}}, G::L_MOUNTAIN, {at}, true},
        {"the second cell decides", {{kRoad, {9, 9}}}, G::L_FOREST, {at, CKyPoint(9, 9)}, false},
        {"a cell outside the map", {}, G::L_PLAIN, {at, CKyPoint(48, 5)}, false},
        {"a ground not loaded", {}, G(), {at}, false},
        {"no cells", {}, G::L_WATER, {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A map for each row keeps the elements of one row from deciding the answer of the next.
        CNorvastScenarioMap map(ScenarioId());
        Build(map);
        for (const Placement& p : row.elements)
            Place(map, p);
        // Building and placing have recorded changes of their own; without the reset the empty
        // sets below would prove nothing about the visitor.
        map.ResetChanges();
        MapPointSet changed;
        // The check runs before Apply, while the map is still untouched, and must report no cell
        // even when it answers true.
        EXPECT_EQ(VisitorMapGround(row.ground, row.cells, &changed, &map, kVisitorCheck), row.expected);
        EXPECT_TRUE(changed.empty());
        EXPECT_TRUE(map.GetChangedSet().empty());
        EXPECT_EQ(VisitorMapGround(row.ground, row.cells, &changed, &map, kVisitorApply), row.expected);
        if (!row.expected) {
            EXPECT_TRUE(changed.empty());
            EXPECT_TRUE(map.GetChangedSet().empty());
            // In the rows with two cells the first one would be accepted alone. It still has its
            // old ground here, so a refusal of the second cell undoes or prevents the whole
            // change.
            EXPECT_EQ(CellWord(map, at), Word(T::L_NE, G::L_PLAIN));
        }
    }
}

TEST_F(MapVisitorTest, WaterAndMountainKeepAwayFromEveryCrystalNeighbour) {
    Place(m_map, {kCrystal, {20, 20}});
    // Nine cells, x and y from 19 to 21: the crystal's own cell and its eight neighbours. Check
    // mode leaves the map alone, so the cells do not influence each other.
    for (const CKyPoint& cell : SquarePoints(19, 19, 22, 22)) {
        SCOPED_TRACE(std::to_string(cell.x) + ":" + std::to_string(cell.y));
        MapPointSet changed;
        EXPECT_FALSE(VisitorMapGround(G::L_WATER, {cell}, &changed, &m_map, kVisitorCheck));
        EXPECT_FALSE(VisitorMapGround(G::L_MOUNTAIN, {cell}, &changed, &m_map, kVisitorCheck));
    }
}

TEST_F(MapVisitorTest, GroundChangesReportEveryCellOnce) {
    // Two cells of human plain, (2, 2) and (3, 2), show below that water also turns the land under
    // it neutral.
    PaintCells(m_map, MapRectCells(2, 2, 4, 3), T::L_HU, G::L_PLAIN);
    PaintCells(m_map, {CKyPoint(4, 2)}, T::L_NE, G::L_WATER);
    MapPointSet changed;
    // Given twice and out of order; (4, 2) has the ground already.
    ASSERT_TRUE(VisitorMapGround(G::L_WATER, {CKyPoint(3, 2), CKyPoint(4, 2), CKyPoint(2, 2), CKyPoint(3, 2)},
                                 &changed, &m_map, kVisitorApply));
    // Three cells for four given: the repeated (3, 2) counts once, and (4, 2) is reported although
    // it was water before.
    EXPECT_EQ(Points(changed), SquarePoints(2, 2, 5, 3));
    for (const CKyPoint& cell : SquarePoints(2, 2, 5, 3))
        EXPECT_EQ(CellWord(m_map, cell), Word(T::L_NE, G::L_WATER));
    // Besides the cells handed to the caller, the change is recorded in the map's own set under
    // the id of its map object.
    EXPECT_NE(m_map.GetChangedSet().find(GetNorvastMapId(m_map.GetId())), m_map.GetChangedSet().end());
    // A caller's set keeps what it held.
    ASSERT_TRUE(VisitorMapGround(G::L_FOREST, {CKyPoint(30, 1)}, &changed, &m_map, kVisitorApply));
    // Three water cells from the first call and the forest cell (30, 1) from the second.
    EXPECT_EQ(changed.size(), 4u);
    // Without a set to report to nothing is done.
    EXPECT_FALSE(VisitorMapGround(G::L_PLAIN, {CKyPoint(30, 1)}, nullptr, &m_map, kVisitorApply));
    // The terrain visitor has the same rule, and it refuses although the cell and the terrain are
    // good.
    EXPECT_FALSE(VisitorMapTerrain(T::L_HU, {CKyPoint(30, 1)}, nullptr, &m_map, kVisitorApply));
}

TEST_F(MapVisitorTest, TerrainTakesInTheSquaresOfCrystalsAhead) {
    // A beside the first cell, B beside a cell of A's square further on, C beside a cell of B's
    // square that the walk has passed already.
    for (const CKyPoint& crystal : {CKyPoint(10, 10), CKyPoint(8, 12), CKyPoint(6, 10)})
        Place(m_map, {kCrystal, crystal});
    MapPointSet changed;
    // Crystal A at (10, 10) touches (9, 9), so the cells 9 to 11 in both directions join the walk.
    // Of these (9, 11) touches B at (8, 12), which brings in x 7 to 9 and y 11 to 13. That adds
    // (7, 11), which touches C, but it sorts before (9, 11) and the walk does not go back.
    ASSERT_TRUE(VisitorMapTerrain(T::L_DW, {CKyPoint(9, 9)}, &changed, &m_map, kVisitorApply));
    const std::vector<CKyPoint> expected = {{9, 9},  {10, 9}, {11, 9}, {9, 10},  {10, 10}, {11, 10},
                                            {7, 11}, {8, 11}, {9, 11}, {10, 11}, {11, 11}, {7, 12},
                                            {8, 12}, {9, 12}, {7, 13}, {8, 13},  {9, 13}};
    // Two squares of nine cells share (9, 11), which leaves 17.
    EXPECT_EQ(Points(changed), expected);
    for (const CKyPoint& cell : expected)
        EXPECT_EQ(CellWord(m_map, cell), Word(T::L_DW, G::L_PLAIN));
    // The cell under crystal C kept its neutral land, so C's square was not taken in.
    EXPECT_EQ(CellWord(m_map, CKyPoint(6, 10)), Word(T::L_NE, G::L_PLAIN));

    // A crystal in the corner: its square is cut to the map.
    Place(m_map, {kCrystal, {0, 0}});
    // The visitor adds to what the set holds, so the 17 cells from before have to go first.
    changed.clear();
    ASSERT_TRUE(VisitorMapTerrain(T::L_UN, {CKyPoint(1, 1)}, &changed, &m_map, kVisitorApply));
    // The square around (0, 0) would run from -1 to 1; inside the map four cells remain, (1, 1)
    // among them.
    EXPECT_EQ(Points(changed), SquarePoints(0, 0, 2, 2));
}

TEST_F(MapVisitorTest, TerrainOnWaterAndItsRefusals) {
    PaintCells(m_map, MapRectCells(0, 0, 2, 1), T::L_NE, G::L_WATER);
    MapPointSet changed;
    // Laying the terrain a water cell already has keeps the water, while the next call, with
    // another terrain, turns its cell into plain.
    ASSERT_TRUE(VisitorMapTerrain(T::L_NE, {CKyPoint(0, 0)}, &changed, &m_map, kVisitorApply));
    EXPECT_EQ(CellWord(m_map, CKyPoint(0, 0)), Word(T::L_NE, G::L_WATER));
    ASSERT_TRUE(VisitorMapTerrain(T::L_HE, {CKyPoint(1, 0)}, &changed, &m_map, kVisitorApply));
    EXPECT_EQ(CellWord(m_map, CKyPoint(1, 0)), Word(T::L_HE, G::L_PLAIN));
    // Both cells are reported, also (0, 0), whose terrain and ground stayed as they were.
    EXPECT_EQ(Points(changed), SquarePoints(0, 0, 2, 1));

    struct Row {
        const char* what;
        T terrain;
        KyVector<CKyPoint> cells;
    };
    // An empty list is refused here, whereas the ground visitor answers true for one. In the
    // second row the good cell (3, 3) comes first, so a visitor that changed cells as it went
    // would be caught.
    const Row rows[] = {
        {"no cells", T::L_HU, {}},
        {"a cell outside the map", T::L_HU, {CKyPoint(3, 3), CKyPoint(3, -1)}},
        {"a terrain not loaded", T(), {CKyPoint(3, 3)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        m_map.ResetChanges();
        changed.clear();
        EXPECT_FALSE(VisitorMapTerrain(row.terrain, row.cells, &changed, &m_map, kVisitorApply));
        EXPECT_TRUE(changed.empty());
        EXPECT_TRUE(m_map.GetChangedSet().empty());
    }
    EXPECT_TRUE(VisitorMapTerrain(T::L_HU, {CKyPoint(3, 3)}, &changed, &m_map, kVisitorCheck));
    // Covers the refused rows as well as the check, since all of them named (3, 3) or nothing.
    EXPECT_EQ(CellWord(m_map, CKyPoint(3, 3)), Word(T::L_NE, G::L_PLAIN));
}

TEST_F(MapVisitorTest, PlainCellsCountForTheRaceOfTheirLand) {
    MapPointSet changed;
    struct Land {
        T terrain;
        KyVector<CKyPoint> cells;
    };
    // The far corners are excluded, which gives 20 human, 9 dwarf, 2 elven and 5 undead cells.
    // Forest, water and mountain then take some of the plain away.
    const Land lands[] = {
        {T::L_HU, MapRectCells(0, 0, 5, 4)},
        {T::L_DW, MapRectCells(10, 10, 13, 13)},
        {T::L_HE, MapRectCells(20, 0, 22, 1)},
        {T::L_UN, MapRectCells(30, 30, 31, 35)},
    };
    for (const Land& land : lands)
        ASSERT_TRUE(VisitorMapTerrain(land.terrain, land.cells, &changed, &m_map, kVisitorApply));
    // Three human cells become forest, so 17 of the 20 are left as plain. The water below covers
    // four neutral cells and the mountain one undead cell.
    ASSERT_TRUE(VisitorMapGround(G::L_FOREST, MapRectCells(0, 0, 3, 1), &changed, &m_map, kVisitorApply));
    ASSERT_TRUE(VisitorMapGround(G::L_WATER, MapRectCells(40, 40, 42, 42), &changed, &m_map, kVisitorApply));
    ASSERT_TRUE(VisitorMapGround(G::L_MOUNTAIN, {CKyPoint(30, 30)}, &changed, &m_map, kVisitorApply));

    KyMap<LTerrainCategory, int32_t> counts;
    // A stale count, and a stale total below, show that CollectFromBlocks starts afresh instead of
    // adding to what it is given.
    counts[T::L_HE] = 99;
    int32_t total = -1;
    ASSERT_TRUE(GetNorvastMap(&m_map)->CollectFromBlocks(counts, total, &m_map));
    std::vector<std::pair<std::string, int32_t>> found;
    for (const auto& [terrain, count] : counts)
        found.emplace_back(terrain.GetText(), count);
    // Sorting by text makes the comparison independent of the order in which the map hands out its
    // terrains.
    std::sort(found.begin(), found.end());
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"L_DW", 9}, {"L_HE", 2}, {"L_HU", 17}, {"L_NE", 48 * 48 - 20 - 9 - 2 - 5 - 4}, {"L_UN", 4}};
    EXPECT_EQ(found, expected);
    // The total equals the sum of the counts: 9 + 2 + 17 + 2264 + 4 = 2296, which is 2304 cells
    // less three forest, four water and one mountain.
    EXPECT_EQ(total, 48 * 48 - 3 - 4 - 1);

    // A block gone counts nothing: the human land lay in the first one, with 12 neutral cells.
    ASSERT_TRUE(m_map.EraseObject(CNorvastMapBlock::BlockIdOf(1, CKyPoint(0, 0))));
    ASSERT_TRUE(GetNorvastMap(&m_map)->CollectFromBlocks(counts, total, &m_map));
    // A terrain without plain cells has no entry at all, not an entry of zero. The total falls by
    // 29, as the block's three forest cells were not in it.
    EXPECT_EQ(counts.find(T::L_HU), counts.end());
    EXPECT_EQ(total, 48 * 48 - 3 - 4 - 1 - 17 - 12);
}
