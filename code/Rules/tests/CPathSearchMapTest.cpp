// The path search over the scenario's own movement-cost view (CNorPathFinder) on the route world:
// a wall of mountain ground with one gap held by an enemy stack, routed round, through the gap and
// up to the enemy, and a stack walled in that finds no route.
#include "RouteWorldFixture.h"

#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/KyList.h"
#include "KyBase/KyVector.h"
#include "Rules/CPathSearch.h"
#include "ScenLib/CNorPathFinder.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/MapCellSet.h"
#include "ScenLib/ScenIdTypes.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The test's own ground changes run under this visitor: set-up, not a rule under test.
class PathMapVisitor : public CScenarioVisitor {
public:
    explicit PathMapVisitor(INorvastObjectMap* map) : CScenarioVisitor(map) {}
    bool CanApply() const override { return true; }
    bool Apply() override { return true; }
};

using PathMapBitmap = std::array<uint8_t, CNorPathFinder::kBitmapBytes>;

class PathSearchMapTest : public kytest::WorldSuite {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
        std::string error;
        m_map = BuildRouteScenario(error);
        ASSERT_NE(m_map, nullptr) << error;
    }

    void Mountains(const std::vector<CKyPoint>& cells) {
        PathMapVisitor visitor(m_map.get());
        KyVector<CKyPoint> list;
        for (const CKyPoint& cell : cells)
            list.push_back(cell);
        MapPointSet changed;
        CNorvastMap* grid = GetNorvastMapForChange(m_map.get());
        ASSERT_TRUE(grid &&
                    grid->SetGround(visitor, LGroundCategory::L_MOUNTAIN, list, changed, m_map.get()));
    }
    CNorvastID StackAt(int player, const char* leader, const CKyPoint& cell) {
        const CNorvastID stack = RouteObjects(*m_map).Stack(player, leader, cell);
        EXPECT_EQ(GetNorvastPlan(m_map.get())->GetObjectAt(cell, kIdTypeStack), stack);
        return stack;
    }

    std::unique_ptr<CNorvastScenarioMap> m_map;
};

std::vector<CKyPoint> PathMapCells(const KyList<CRoutePoint>& route) {
    std::vector<CKyPoint> cells;
    for (const CRoutePoint& point : route)
        cells.push_back(point.cell);
    return cells;
}

// The wall runs down x = 15 from the top to y = 19 with its gap at (15, 10), where the enemy stands.
// The route goes round the wall's end instead; with the enemy's cell allowed it goes through the
// gap; with the enemy as its goal it ends beside it; walled in by mountain ground it finds none.
TEST_F(PathSearchMapTest, ThePathSearchFindsARouteAroundAnEnemyAndMountains) {
    std::vector<CKyPoint> wall;
    for (int32_t y = 0; y < 20; ++y)
        if (y != 10) wall.push_back(CKyPoint(15, y));
    ASSERT_NO_FATAL_FAILURE(Mountains(wall));
    const CKyPoint start(10, 10);
    const CKyPoint gap(15, 10);
    const CKyPoint goal(20, 10);
    const CNorvastID stack = StackAt(kRouteHuman, kRouteHumanLeader, start);
    StackAt(kRouteHeretic, kRouteHereticLeader, gap);

    const auto expectWalkable = [&](const std::vector<CKyPoint>& cells) {
        CNorPathFinder check(m_map.get(), stack, nullptr, nullptr, true);
        CKyPoint previous = start;
        for (const CKyPoint& cell : cells) {
            EXPECT_GT(check.GetMoveCost(cell), 0) << cell.x << "," << cell.y;
            EXPECT_LE(std::abs(cell.x - previous.x), 1);
            EXPECT_LE(std::abs(cell.y - previous.y), 1);
            previous = cell;
        }
    };

    CPathSearch search;
    KyList<CRoutePoint> route;
    {
        CNorPathFinder view(m_map.get(), stack, nullptr, nullptr, true);
        ASSERT_TRUE(search.FindPath(route, view, start, goal, false, true, false));
        const std::vector<CKyPoint> cells = PathMapCells(route);
        ASSERT_FALSE(cells.empty());
        EXPECT_EQ(cells.back(), goal);
        expectWalkable(cells);
        EXPECT_TRUE(std::any_of(cells.begin(), cells.end(),
                                [](const CKyPoint& cell) { return cell.x == 15 && cell.y >= 20; }));
    }
    {
        PathMapBitmap allowed{};
        CNorPathFinder::AddCellToBitmap(allowed.data(), gap);
        CNorPathFinder view(m_map.get(), stack, nullptr, allowed.data(), true);
        ASSERT_TRUE(search.FindPath(route, view, start, goal, false, true, false));
        const std::vector<CKyPoint> cells = PathMapCells(route);
        EXPECT_EQ(cells.size(), 10u);
        EXPECT_NE(std::find(cells.begin(), cells.end(), gap), cells.end());
    }
    {
        CNorPathFinder view(m_map.get(), stack, nullptr, nullptr, true);
        ASSERT_TRUE(search.FindPath(route, view, start, gap, false, false, false));
        const std::vector<CKyPoint> cells = PathMapCells(route);
        ASSERT_FALSE(cells.empty());
        EXPECT_EQ(cells.back(), CKyPoint(14, 10));
        expectWalkable(cells);
    }
    {
        std::vector<CKyPoint> box = {CKyPoint(16, 20)};
        for (int32_t x = 0; x <= 15; ++x)
            box.push_back(CKyPoint(x, 20));
        ASSERT_NO_FATAL_FAILURE(Mountains(box));
        CNorPathFinder view(m_map.get(), stack, nullptr, nullptr, true);
        EXPECT_FALSE(search.FindPath(route, view, start, goal, false, true, false));
        EXPECT_TRUE(route.empty());
    }
}

} // namespace
