// The route of a stack: the target it aims at, the cells it keeps away from, where this turn's
// movement, a bag, an enemy or the coast stops it and what it meets there, the options that let
// bags and enemies be passed, and routes a client sends, checked cell by cell.
#include "RouteWorldFixture.h"

#include "GlobalData/CGlobalData.h"
#include "Rules/CStackMovePath.h"
#include "Rules/StackRules.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPathFinder.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CellAdjacency.h"
#include "TestSupport/KyTestCaseName.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"
#include "TestSupport/KyTextbookPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

struct RouteOptions {
    bool unfitImpassable = false;
    bool seeInvisible = false;
    int mode = CStackMovePath::kModePlain;
    bool skipTargetCell = false;
    bool bagsPassable = false;
    bool forbidDirectStep = false;
    bool attackablePassable = false;
};

int32_t RouteDistance(const CKyPoint& a, const CKyPoint& b) {
    return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

bool RouteContains(const std::vector<CKyPoint>& cells, const CKyPoint& cell) {
    return std::find(cells.begin(), cells.end(), cell) != cells.end();
}

std::string RoutePointText(const CKyPoint& cell) {
    return "(" + std::to_string(cell.x) + ", " + std::to_string(cell.y) + ")";
}

class StackMovePathTest : public RouteWorldSuite {
public:
    INorvastObjectMap* Map() { return m_map.get(); }
    RouteObjects& Objects() { return *m_objects; }

    std::unique_ptr<CStackMovePath> Route(const CNorvastID& stack, const CKyPoint& target,
                                          const RouteOptions& o = RouteOptions()) {
        return std::make_unique<CStackMovePath>(Map(), stack, target, o.unfitImpassable, o.seeInvisible,
                                                o.mode, o.skipTargetCell, o.bagsPassable, o.forbidDirectStep,
                                                o.attackablePassable);
    }
    std::unique_ptr<CStackMovePath> Given(const std::vector<CKyPoint>& cells, const CNorvastID& stack,
                                          const CKyPoint& target, bool strict = false) {
        return std::make_unique<CStackMovePath>(Map(), RouteCellList(cells), stack, target, strict, false);
    }
};

void ExpectNoRoute(const CStackMovePath& path, const std::string& what) {
    EXPECT_FALSE(path.HasRoute()) << what;
    EXPECT_EQ(path.GetFirstPoint(), CKyPoint(0, 0)) << what;
    EXPECT_EQ(path.GetLastPoint(), CKyPoint(0, 0)) << what;
    EXPECT_EQ(path.GetStopPoint(), CKyPoint(0, 0)) << what;
    EXPECT_TRUE(path.metObjectId.IsEmpty()) << what;
    EXPECT_EQ(path.GetLastNodeValue(), 0) << what;
}

// What a cell stands for as a target: a cell the stack may enter is itself; a fortification gives
// its entrance (also for a cell of it with a stack inside), a stack its own cell, a ruin its last
// cell; a cell nothing covers stays as it is even when the stack cannot enter it.
TEST_F(StackMovePathTest, ATargetIsAdjustedToTheCellThroughWhichItIsReached) {
    const CNorvastID mover = Objects().Stack(kRouteHuman, kRouteHumanLeader, CKyPoint(2, 2));
    const CNorvastID village = Objects().Village(kRouteHeretic, CKyPoint(20, 2));
    Objects().StackInside(kRouteHereticLeader, village);
    Objects().Stack(kRouteHeretic, kRouteHereticLeader, CKyPoint(8, 8));
    Objects().Ruin(CKyPoint(20, 10));
    struct Case {
        const char* what;
        CKyPoint cell, adjusted;
    };
    const Case cases[] = {
        {"plain", CKyPoint(5, 5), CKyPoint(5, 5)},
        {"a village's corner", CKyPoint(20, 2), CKyPoint(23, 5)},
        {"a village's entrance, a stack inside", CKyPoint(23, 5), CKyPoint(23, 5)},
        {"a stack", CKyPoint(8, 8), CKyPoint(8, 8)},
        {"a ruin's first cell", CKyPoint(20, 10), CKyPoint(22, 12)},
        {"mountain ground", CKyPoint(10, 40), CKyPoint(10, 40)},
        {"off the map", CKyPoint(60, 3), CKyPoint(60, 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdjustTarget(Map(), mover, c.cell, false), c.adjusted) << c.what;
    EXPECT_FALSE(IsCellEnterable(CKyPoint(8, 8), mover, Map(), false));
    EXPECT_TRUE(IsCellEnterable(CKyPoint(2, 2), mover, Map(), false)) << "the stack's own cell";
    EXPECT_FALSE(IsCellEnterable(CKyPoint(5, 5), CNorvastID(), Map(), false)) << "no stack";
    EXPECT_FALSE(IsCellEnterable(CKyPoint(5, 5), village, Map(), false)) << "an id of another class";
}

struct RouteCityCase {
    const char* name;
    bool guarded;
};
const RouteCityCase kRouteCityCases[] = {{"an empty city", false}, {"a stack inside", true}};
class StackMovePathCityTest : public StackMovePathTest, public testing::WithParamInterface<RouteCityCase> {};

// An enemy city's cell: the route aims at its entrance, ends beside it, and the stack meets the
// city, or the stack inside it.
TEST_P(StackMovePathCityTest, AnEnemyCityIsReachedBesideItsEntranceAndMet) {
    const bool guarded = GetParam().guarded;
    const CNorvastID mover = Objects().Stack(kRouteHuman, kRouteHumanLeader, CKyPoint(27, 10));
    const CNorvastID village = Objects().Village(kRouteHeretic, CKyPoint(20, 4));
    const CNorvastID inside = guarded ? Objects().StackInside(kRouteHereticLeader, village) : CNorvastID();
    const auto path = Route(mover, CKyPoint(21, 5));
    const std::string what = guarded ? "a stack inside" : "an empty city";
    ASSERT_EQ(RouteShapeFault(Map(), *path, false), "") << what;
    EXPECT_EQ(path->GetTarget(), CKyPoint(23, 7)) << what;
    EXPECT_TRUE(IsAdjacentCell(path->GetLastPoint(), CKyPoint(23, 7))) << what;
    EXPECT_NE(path->GetLastPoint(), CKyPoint(23, 7)) << what;
    EXPECT_TRUE(path->ReachesEnd()) << what;
    EXPECT_TRUE(path->canMove) << what;
    EXPECT_EQ(path->metObjectId, guarded ? inside : village) << what;
    EXPECT_EQ(path->GetFirstPoint(), CKyPoint(27, 10)) << what;
}
INSTANTIATE_TEST_SUITE_P(Cases, StackMovePathCityTest, testing::ValuesIn(kRouteCityCases),
                         kytest::CaseName());

// Mode 2 never ends on a fortification, a ruin or a stack the mover may attack; mode 0 with
// passable bags runs onto the enemy stack itself.
TEST_F(StackMovePathTest, ModeTwoNeverEndsOnACityARuinOrAnEnemy) {
    const CNorvastID mover = Objects().Stack(kRouteHuman, kRouteHumanLeader, CKyPoint(14, 14));
    Objects().Village(kRouteHeretic, CKyPoint(20, 4));
    Objects().Ruin(CKyPoint(8, 8));
    Objects().Stack(kRouteHeretic, kRouteHereticLeader, CKyPoint(20, 20));
    struct Case {
        const char* what;
        CKyPoint target, end;
    };
    const Case cases[] = {
        {"a city", CKyPoint(23, 7), CKyPoint(23, 7)},
        {"a ruin", CKyPoint(8, 8), CKyPoint(10, 10)},
        {"an enemy stack", CKyPoint(20, 20), CKyPoint(20, 20)},
    };
    for (const Case& c : cases) {
        RouteOptions noAttack;
        noAttack.mode = CStackMovePath::kModeNoAttack;
        noAttack.bagsPassable = true;
        const auto path = Route(mover, c.target, noAttack);
        ASSERT_EQ(RouteShapeFault(Map(), *path, false), "") << c.what;
        EXPECT_EQ(path->GetTarget(), c.end) << c.what;
        EXPECT_NE(path->GetLastPoint(), c.end) << c.what;
        EXPECT_TRUE(IsAdjacentCell(path->GetLastPoint(), c.end)) << c.what;
    }
    RouteOptions plain;
    plain.bagsPassable = true;
    const auto onto = Route(mover, CKyPoint(20, 20), plain);
    EXPECT_EQ(onto->GetLastPoint(), CKyPoint(20, 20)) << "mode 0 ends on the enemy when bags are passable";
}

// Modes 1 and 2 keep a cell away from the stacks the mover may attack, while mode 0 passes beside
// them; the cells of such a stack that touch an attackable target stay usable.
TEST_F(StackMovePathTest, KeepingAwayBypassesEnemiesAtOneCellButNotBesideTheTarget) {
    const CNorvastID mover = Objects().Stack(kRouteHuman, kRouteHumanLeader, CKyPoint(2, 10));
    const CKyPoint enemy(6, 10);
    Objects().Stack(kRouteHeretic, kRouteHereticLeader, enemy);
    const CKyPoint goal(11, 10);
    const auto plain = Route(mover, goal);
    ASSERT_EQ(RouteShapeFault(Map(), *plain, false), "");
    const std::vector<CKyPoint> plainCells = RouteCells(*plain);
    EXPECT_TRUE(std::any_of(plainCells.begin(), plainCells.end(), [&](const CKyPoint& cell) {
        return RouteDistance(cell, enemy) == 1;
    })) << "mode 0 passes beside the enemy";
    for (const int mode : {CStackMovePath::kModeKeepAway, CStackMovePath::kModeNoAttack}) {
        RouteOptions options;
        options.mode = mode;
        const auto path = Route(mover, goal, options);
        ASSERT_EQ(RouteShapeFault(Map(), *path, false), "") << "mode " << mode;
        EXPECT_EQ(path->GetLastPoint(), goal) << "mode " << mode;
        for (const CKyPoint& cell : RouteCells(*path))
            EXPECT_GE(RouteDistance(cell, enemy), 2) << "mode " << mode << " at " << RoutePointText(cell);
    }

    // An attackable target at (30, 10) with a second enemy at (32, 10) behind it: the cells between
    // them touch both and stay open, so the mover from the east ends there.
    const CNorvastID east = Objects().Stack(kRouteHuman, kRouteHumanLeader, CKyPoint(40, 10));
    const CKyPoint target(30, 10), behind(32, 10);
    Objects().Stack(kRouteHeretic, kRouteHereticLeader, target);
    Objects().Stack(kRouteHeretic, kRouteHereticLeader, behind);
    RouteOptions keepAway;
    keepAway.mode = CStackMovePath::kModeKeepAway;
    const auto path = Route(east, target, keepAway);
    ASSERT_EQ(RouteShapeFault(Map(), *path, false), "");
    EXPECT_EQ(path->GetLastPoint().x, 31) << RoutePointText(path->GetLastPoint());
    for (const CKyPoint& cell : RouteCells(*path)) {
        if (cell != path->GetLastPoint()) {
            EXPECT_GE(RouteDistance(cell, behind), 2) << RoutePointText(cell);
        }
    }
}

// An invisible stack keeps away as in mode 1 when mode 0 is asked.
TEST_F(StackMovePathTest, AnInvisibleStackSearchesInModeOne) {
    const CNorvastID mover = Objects().Stack(kRouteHuman, kRouteHumanLeader, CKyPoint(2, 10));
    Objects().Stack(kRouteHeretic, kRouteHereticLeader, CKyPoint(6, 10));
    const std::vector<CKyPoint> visible = RouteCells(*Route(mover, CKyPoint(11, 10)));
    RouteOptions keepAway;
    keepAway.mode = CStackMovePath::kModeKeepAway;
    const std::vector<CKyPoint> modeOne = RouteCells(*Route(mover, CKyPoint(11, 10), keepAway));
    ASSERT_NE(visible, modeOne);
    Objects().SetInvisible(mover);
    EXPECT_EQ(RouteCells(*Route(mover, CKyPoint(11, 10))), modeOne);
}

// Without movement points the route is still there; the stop is the stack's cell, or the first
// cell outside the city it stands in.
TEST_F(StackMovePathTest, AStackWithoutMovementStillHasARouteAndStopsAtItsStart) {
    const CNorvastID onMap = Objects().Stack(kRouteHuman, kRouteHumanLeader, CKyPoint(4, 20));
    const CNorvastID village = Objects().Village(kRouteHuman, CKyPoint(10, 20));
    const CNorvastID inside = Objects().StackInside(kRouteHumanLeader, village);
    struct Case {
        const char* what;
        CNorvastID stack;
        CKyPoint first;
        size_t stopIndex;
    };
    const Case cases[] = {
        {"on the map", onMap, CKyPoint(4, 20), 0},
        {"in a city", inside, CKyPoint(13, 23), 1},
    };
    for (const Case& c : cases) {
        for (const int32_t move : {0, 20}) {
            Objects().SetMove(c.stack, move);
            const auto path = Route(c.stack, CKyPoint(20, 30));
            ASSERT_EQ(RouteShapeFault(Map(), *path, false), "") << c.what;
            EXPECT_EQ(path->canMove, move > 0) << c.what;
            EXPECT_EQ(path->GetFirstPoint(), c.first) << c.what;
            EXPECT_EQ(path->GetLastPoint(), CKyPoint(20, 30)) << c.what;
            const std::vector<CKyPoint> cells = RouteCells(*path);
            if (move == 0) {
                EXPECT_EQ(path->GetStopPoint(), cells[c.stopIndex]) << c.what;
            } else {
                EXPECT_NE(path->GetStopPoint(), cells[c.stopIndex]) << c.what;
            }
        }
    }
    // The entrance costs nothing; the stack's own cell on the map is paid.
    const auto fromCity = Route(inside, CKyPoint(20, 30));
    EXPECT_EQ(fromCity->GetRoute().front().cost, 0);
    const auto fromMap = Route(onMap, CKyPoint(20, 30));
    EXPECT_GT(fromMap->GetRoute().front().cost, 0);
}

// Asked to skip the target cell, the route stops beside a target it could enter.
TEST_F(StackMovePathTest, SkippingTheTargetCellEndsTheRouteBesideIt) {
    const CNorvastID mover = Objects().Stack(kRouteHuman, kRouteHumanLeader, CKyPoint(2, 30));
    RouteOptions beside;
    beside.skipTargetCell = true;
    const auto path = Route(mover, CKyPoint(9, 30), beside);
    ASSERT_EQ(RouteShapeFault(Map(), *path, false), "");
    EXPECT_EQ(path->GetLastPoint(), CKyPoint(8, 30));
    EXPECT_EQ(Route(mover, CKyPoint(9, 30))->GetLastPoint(), CKyPoint(9, 30));
}

// This turn's stop is the first point whose running cost reaches the movement: a point whose cost
// equals the movement left is the stop, and so is the first one past a movement between two costs.
// Plain cells cost 2, the stack's own cell included.
TEST_F(StackMovePathTest, TheStopIsWhereTheRunningCostReachesTheMovement) {
    const CNorvastID mover = Objects().Stack(kRouteHuman, kRouteHumanLeader, CKyPoint(2, 30));
    struct Case {
        int32_t move;
        int32_t stopCost;
    };
    const Case cases[] = {{8, 8}, {9, 10}, {10, 10}, {4, 4}, {3, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE("MOVE " + std::to_string(c.move));
        Objects().SetMove(mover, c.move);
        const auto path = Route(mover, CKyPoint(20, 30));
        ASSERT_EQ(RouteShapeFault(Map(), *path, false), "");
        EXPECT_FALSE(path->ReachesEnd());
        CKyPoint expected = path->GetLastPoint();
        for (const CRoutePoint& point : *path)
            if (point.cost >= c.move) {
                expected = point.cell;
                break;
            }
        EXPECT_EQ(path->GetStopPoint(), expected);
        const auto stop = std::find_if(path->begin(), path->end(), [&](const CRoutePoint& point) {
            return point.cell == path->GetStopPoint();
        });
        ASSERT_NE(stop, path->end());
        EXPECT_EQ(stop->cost, c.stopCost);
        KyList<CKyPoint> turn;
        path->CopyPoints(turn, false);
        EXPECT_EQ(turn.back(), path->GetStopPoint());
        KyList<CRoutePoint> all;
        EXPECT_FALSE(path->CopyRoutePoints(all, true));
        EXPECT_EQ(all.size(), path->GetRoute().size());
        EXPECT_EQ(path->GetLastNodeValue(), path->GetRoute().back().cost);
        EXPECT_TRUE(path->metObjectId.IsEmpty());
    }
}

// A bag on the way (passable for the search) stops the stack in front of it: the route ends there,
// the target becomes the bag's cell and the bag is what the stack meets.
TEST_F(StackMovePathTest, ABagOnTheWayStopsTheStackInFrontOfIt) {
    const CNorvastID mover = Objects().Stack(kRouteHuman, kRouteHumanLeader, CKyPoint(2, 5));
    const CNorvastID bag = Objects().Bag(CKyPoint(5, 5));
    RouteOptions bags;
    bags.bagsPassable = true;
    const auto path = Route(mover, CKyPoint(12, 5), bags);
    EXPECT_EQ(RouteCells(*path), (std::vector<CKyPoint>{{2, 5}, {3, 5}, {4, 5}}));
    EXPECT_EQ(path->GetStopPoint(), CKyPoint(4, 5));
    EXPECT_EQ(path->GetLastPoint(), CKyPoint(4, 5));
    EXPECT_EQ(path->GetTarget(), CKyPoint(5, 5));
    EXPECT_EQ(path->metObjectId, bag);

    // Without the option the bag blocks the search, which goes round it.
    const auto around = Route(mover, CKyPoint(12, 5));
    ASSERT_EQ(RouteShapeFault(Map(), *around, false), "");
    EXPECT_FALSE(RouteContains(RouteCells(*around), CKyPoint(5, 5)));
    EXPECT_EQ(around->GetLastPoint(), CKyPoint(12, 5));
}

// With passable attackable stacks the route runs through an enemy's cell; without, round it.
TEST_F(StackMovePathTest, AttackableStacksArePassableOnlyWithTheOption) {
    const CNorvastID mover = Objects().Stack(kRouteHuman, kRouteHumanLeader, CKyPoint(2, 25));
    Objects().Stack(kRouteHeretic, kRouteHereticLeader, CKyPoint(6, 25));
    RouteOptions through;
    through.attackablePassable = true;
    EXPECT_TRUE(RouteContains(RouteCells(*Route(mover, CKyPoint(10, 25), through)), CKyPoint(6, 25)));
    EXPECT_FALSE(RouteContains(RouteCells(*Route(mover, CKyPoint(10, 25))), CKyPoint(6, 25)));
    // A stack of the mover's own sub-race is never attackable, so never passable.
    Objects().Stack(kRouteHuman, kRouteHumanLeader, CKyPoint(6, 27));
    EXPECT_FALSE(RouteContains(RouteCells(*Route(mover, CKyPoint(10, 27), through)), CKyPoint(6, 27)));
}

// A water-only stack stops on the last open-sea cell before the coast.
TEST_F(StackMovePathTest, AWaterOnlyStackStopsOnTheLastOpenSeaCell) {
    const CNorvastID boat = Objects().WaterStack(kRouteHuman, CKyPoint(35, 34));
    const auto path = Route(boat, CKyPoint(30, 34));
    ASSERT_TRUE(path->HasRoute());
    EXPECT_EQ(path->GetLastPoint(), CKyPoint(30, 34));
    EXPECT_EQ(path->GetStopPoint(), CKyPoint(31, 34));
    EXPECT_TRUE(IsSurroundedByWater(path->GetStopPoint(), Map()));
}

struct RouteNeighbourCase {
    const char* name;
    CKyPoint second, target;
    bool steps;
};
const RouteNeighbourCase kRouteNeighbourCases[] = {
    {"next to the other enemy only", CKyPoint(12, 12), CKyPoint(11, 11), false},
    {"next to both", CKyPoint(12, 10), CKyPoint(11, 10), true},
    {"next to none", CKyPoint(20, 20), CKyPoint(10, 11), true},
};
class StackMovePathNeighbourTest : public StackMovePathTest,
                                   public testing::WithParamInterface<RouteNeighbourCase> {};

// A stack that starts next to an enemy may step next to that enemy and another, or next to none,
// but not next to another enemy only.
TEST_P(StackMovePathNeighbourTest, AStackNextToAnEnemyCannotStepNextToAnotherEnemyOnly) {
    const RouteNeighbourCase& c = GetParam();
    const CNorvastID mover = Objects().Stack(kRouteHuman, kRouteHumanLeader, CKyPoint(10, 10));
    const CNorvastID first = Objects().Stack(kRouteHeretic, kRouteHereticLeader, CKyPoint(10, 9));
    Objects().Stack(kRouteHeretic, kRouteHereticLeader, c.second);
    const auto path = Route(mover, c.target);
    ASSERT_TRUE(path->HasRoute()) << c.name;
    if (c.steps) {
        EXPECT_EQ(path->GetStopPoint(), c.target) << c.name;
        EXPECT_EQ(path->GetLastPoint(), c.target) << c.name;
    } else {
        EXPECT_EQ(path->GetStopPoint(), CKyPoint(10, 10)) << c.name;
        EXPECT_EQ(path->GetLastPoint(), CKyPoint(10, 10)) << c.name;
        EXPECT_EQ(path->GetTarget(), c.target) << c.name;
        EXPECT_EQ(path->metObjectId, first) << c.name;
        EXPECT_EQ(path->GetRoute().size(), 1u) << c.name;
    }
}
INSTANTIATE_TEST_SUITE_P(Cases, StackMovePathNeighbourTest, testing::ValuesIn(kRouteNeighbourCases),
                         kytest::CaseName());

// What a stack passing a cell runs into: the neighbours in their fixed order, then the cell;
// allies and the mover's own people are no enemies.
TEST_F(StackMovePathTest, TheAdjacentInteractionTakesTheNeighboursInOrderThenTheCell) {
    const CNorvastID human = Objects().Stack(kRouteHuman, kRouteHumanLeader, CKyPoint(2, 2));
    const CNorvastID heretic = Objects().Stack(kRouteHeretic, kRouteHereticLeader, CKyPoint(40, 2));
    const CNorvastID a = Objects().Stack(kRouteHeretic, kRouteHereticLeader, CKyPoint(21, 21));
    const CNorvastID b = Objects().Stack(kRouteHeretic, kRouteHereticLeader, CKyPoint(19, 20));
    const CNorvastID c = Objects().Stack(kRouteHeretic, kRouteHereticLeader, CKyPoint(10, 10));
    const CNorvastID neutral = Objects().Stack(kRouteNeutral, kRouteNeutralLeader, CKyPoint(30, 20));
    const CKyPoint far(40, 40);
    struct Case {
        const char* what;
        CNorvastID mover;
        CKyPoint cell;
        CNorvastID met;
    };
    const Case cases[] = {
        {"(-1, 0) before (+1, +1)", human, CKyPoint(20, 20), b},
        {"the cell itself last", human, CKyPoint(10, 10), c},
        {"nothing around", human, CKyPoint(5, 30), CNorvastID()},
        {"a neutral stack is the human's enemy", human, CKyPoint(30, 21), neutral},
        {"the neutral player is nobody's ally", heretic, CKyPoint(30, 21), neutral},
        {"its own people", heretic, CKyPoint(20, 20), CNorvastID()},
        {"no such mover", CNorvastID(), CKyPoint(20, 20), CNorvastID()},
    };
    for (const Case& row : cases)
        EXPECT_EQ(FindAdjacentInteraction(Map(), row.mover, row.cell, far, false), row.met) << row.what;
    EXPECT_EQ(FindAdjacentInteraction(Map(), human, CKyPoint(22, 22), far, false), a) << "(-1, -1) first";
}

struct RouteCrowdCase {
    const char* name;
    uint64_t seed;
};
const RouteCrowdCase kRouteCrowdCases[] = {{"seed 3", 3u}, {"seed 17", 17u}, {"seed 2024", 2024u}};
class StackMovePathCrowdTest : public StackMovePathTest,
                               public testing::WithParamInterface<RouteCrowdCase> {};

// On crowded maps, for every mode and option: a route is a chain of 8-adjacent cells the stack may
// enter from its own cell (its last cell aside when that is where it attacks or picks up), the
// stop lies on it, and the route's cells sent back give the same stop and met object.
TEST_P(StackMovePathCrowdTest, EveryRouteIsAChainOfEnterableCellsAndComesBackTheSame) {
    const uint64_t seed = GetParam().seed;
    kytest::KyTestRandom random(seed);
    const CNorvastPlan* plan = GetNorvastPlan(Map());
    auto freeCell = [&]() {
        for (;;) {
            const CKyPoint cell(random.Below(48), random.Below(48));
            const bool lake = cell.x >= 29 && cell.x <= 40 && cell.y >= 29 && cell.y <= 40;
            const bool mountain = cell.x >= 9 && cell.x <= 12 && cell.y >= 39 && cell.y <= 42;
            if (!lake && !mountain && !plan->HasElementAt(cell)) return cell;
        }
    };
    std::vector<CNorvastID> movers;
    const char* leaders[] = {"", kRouteHumanLeader, kRouteHereticLeader, kRouteNeutralLeader};
    for (int i = 0; i < 30; ++i) {
        const int player = 1 + i % 3;
        const CNorvastID stack = Objects().Stack(player, leaders[player], freeCell());
        if (i % 7 == 0) Objects().SetInvisible(stack);
        if (i < 6) movers.push_back(stack);
    }
    for (int i = 0; i < 6; ++i)
        Objects().Bag(freeCell());
    for (const CNorvastID& mover : movers)
        for (int trip = 0; trip < 4; ++trip) {
            const CKyPoint target(random.Below(48), random.Below(48));
            for (int variant = 0; variant < 6; ++variant) {
                RouteOptions o;
                o.mode = variant % 3;
                o.bagsPassable = variant == 3;
                o.attackablePassable = variant == 4;
                o.seeInvisible = variant == 5;
                const auto path = Route(mover, target, o);
                if (!path->HasRoute()) continue;
                const std::string what = "seed " + std::to_string(seed) + ", target " +
                                         RoutePointText(target) + ", variant " + std::to_string(variant);
                // The search passes invisible stacks it cannot see, attackable ones and bags
                // when asked to.
                std::vector<CKyPoint> passable;
                bool passesStack = false;
                const std::vector<CKyPoint> cells = RouteCells(*path);
                for (size_t k = 1; k < cells.size(); ++k) {
                    const CNorvastID other = plan->GetObjectAt(cells[k], kIdTypeStack);
                    const CNorStack* stack = GetStack(Map(), other);
                    const bool hiddenStack = stack && stack->IsInvisible() && !o.seeInvisible;
                    const bool attackable =
                        o.attackablePassable && IsAttackableStack(Map(), mover, other, true, false, false);
                    const bool bag = o.bagsPassable && !plan->GetObjectAt(cells[k], kIdTypeBag).IsEmpty();
                    if (hiddenStack || attackable || bag) passable.push_back(cells[k]);
                    if (stack && k + 1 < cells.size()) passesStack = true;
                }
                EXPECT_EQ(RouteShapeFault(Map(), *path, true, passable), "") << what;
                EXPECT_TRUE(RouteContains(cells, path->GetStopPoint())) << what;
                EXPECT_EQ(cells.back(), path->GetLastPoint()) << what;
                // A route through a stack's cell ends its walk there when sent back.
                if (passesStack) continue;
                const auto given = std::make_unique<CStackMovePath>(Map(), RouteCellList(cells), mover,
                                                                    path->GetTarget(), false, o.seeInvisible);
                if (o.mode == CStackMovePath::kModePlain) {
                    EXPECT_EQ(given->GetStopPoint(), path->GetStopPoint()) << what;
                    EXPECT_EQ(given->metObjectId, path->metObjectId) << what;
                } else {
                    // Keeping away may close the stack's own cell, which the search then walks
                    // out of for nothing; a route sent back pays it and never gets further.
                    const auto at = [&](const CKyPoint& stop) {
                        return std::find(cells.begin(), cells.end(), stop) - cells.begin();
                    };
                    EXPECT_LE(at(given->GetStopPoint()), at(path->GetStopPoint())) << what;
                }
            }
        }
}
INSTANTIATE_TEST_SUITE_P(Cases, StackMovePathCrowdTest, testing::ValuesIn(kRouteCrowdCases),
                         kytest::CaseName());

// Bitmaps: the neighbours of a cell, less those touching the other cell when spared.
TEST_F(StackMovePathTest, MarkingACellSparesTheNeighboursOfTheOtherCell) {
    std::array<uint8_t, CNorPathFinder::kBitmapBytes> bitmap{};
    CStackMovePath::MarkCellAndNeighbours(bitmap.data(), CKyPoint(10, 10), CKyPoint(12, 10), true);
    for (int32_t y = 8; y <= 12; ++y)
        for (int32_t x = 8; x <= 12; ++x) {
            const CKyPoint cell(x, y);
            const bool expected = RouteDistance(cell, CKyPoint(10, 10)) <= 1 &&
                                  (cell == CKyPoint(10, 10) || RouteDistance(cell, CKyPoint(12, 10)) > 1);
            EXPECT_EQ(CNorPathFinder::IsCellInBitmap(bitmap.data(), cell), expected) << RoutePointText(cell);
        }
    std::array<uint8_t, CNorPathFinder::kBitmapBytes> edge{};
    CStackMovePath::MarkCellAndNeighbours(edge.data(), CKyPoint(0, 0), CKyPoint(5, 5), false);
    EXPECT_TRUE(CNorPathFinder::IsCellInBitmap(edge.data(), CKyPoint(1, 1)));
    EXPECT_EQ(std::count_if(edge.begin(), edge.end(), [](uint8_t byte) { return byte != 0; }), 2);
}

// Ids naming nothing, or an object of another class, and targets off the map give no route.
TEST_F(StackMovePathTest, BadIdsAndTargetsGiveNoRoute) {
    const CNorvastID mover = Objects().Stack(kRouteHuman, kRouteHumanLeader, CKyPoint(2, 2));
    const CNorvastID village = Objects().Village(kRouteHuman, CKyPoint(20, 2));
    Objects().Stack(kRouteHeretic, kRouteHereticLeader, CKyPoint(10, 2));
    struct Case {
        const char* what;
        CNorvastID stack;
        CKyPoint target;
    };
    const Case cases[] = {
        {"no id", CNorvastID(), CKyPoint(5, 5)},
        {"a village's id", village, CKyPoint(5, 5)},
        {"a stack id of no object", CNorvastID::FromParts(kIdCategoryScenario, 1, kIdTypeStack, 999),
         CKyPoint(5, 5)},
        {"off the map", mover, CKyPoint(-5, 200)},
        {"far off the map", mover, CKyPoint(100000, -100000)},
        {"at the ends of the coordinates", mover, CKyPoint(2147483647, -2147483647 - 1)},
    };
    for (const Case& c : cases) {
        ExpectNoRoute(*Route(c.stack, c.target), c.what);
        EXPECT_TRUE(FindAdjacentInteraction(Map(), mover, c.target, c.target, true).IsEmpty()) << c.what;
        if (c.stack != mover)
            ExpectNoRoute(*Given({CKyPoint(2, 2), CKyPoint(3, 3)}, c.stack, c.target),
                          std::string(c.what) + ", given");
    }
}

// Routes a client sends: a searched route given back makes the same route, stop and met object;
// a list that does not start at the stack, jumps, leaves the map, or steps onto ground the stack
// cannot enter, or passes a rod (also one under the stack), gives no route.
TEST_F(StackMovePathTest, AGivenRouteIsAcceptedOnlyAsAChainOfEnterableCellsFromTheStack) {
    const CNorvastID mover = Objects().Stack(kRouteHuman, kRouteHumanLeader, CKyPoint(27, 10));
    const CNorvastID village = Objects().Village(kRouteHeretic, CKyPoint(20, 4));
    Objects().StackInside(kRouteHereticLeader, village);
    Objects().SetMove(mover, 7);

    const auto searched = Route(mover, CKyPoint(21, 5));
    ASSERT_TRUE(searched->HasRoute());
    const auto given = Given(RouteCells(*searched), mover, CKyPoint(21, 5));
    EXPECT_EQ(RouteCells(*given), RouteCells(*searched));
    EXPECT_EQ(given->GetStopPoint(), searched->GetStopPoint());
    EXPECT_EQ(given->GetLastPoint(), searched->GetLastPoint());
    EXPECT_EQ(given->metObjectId, searched->metObjectId);
    EXPECT_EQ(given->GetLastNodeValue(), searched->GetLastNodeValue());

    // A full turn onto the city's entrance: the city's last cell is accepted at the list's end, and
    // the stack walks into it.
    Objects().SetMove(mover, 20);
    const auto toCity = Route(mover, CKyPoint(21, 5));
    std::vector<CKyPoint> intoCity = RouteCells(*toCity);
    intoCity.push_back(CKyPoint(23, 7));
    const auto entering = Given(intoCity, mover, CKyPoint(21, 5));
    EXPECT_TRUE(entering->HasRoute());
    EXPECT_EQ(entering->GetStopPoint(), CKyPoint(23, 7));
    EXPECT_EQ(entering->metObjectId, toCity->metObjectId);

    const CNorvastID boat = Objects().WaterStack(kRouteHuman, CKyPoint(34, 34));
    Objects().Rod(kRouteHuman, CKyPoint(5, 12));
    const CNorvastID walker = Objects().Stack(kRouteHuman, kRouteHumanLeader, CKyPoint(4, 12));
    // A stack on a rod's cell: the walk meets the rod at its first cell, which the stack's own cost
    // never refuses.
    const CNorvastID planter = Objects().Stack(kRouteHuman, kRouteHumanLeader, CKyPoint(4, 16));
    Objects().RodUnderStack(kRouteHuman, CKyPoint(4, 16));
    const CNorvastID climber = Objects().Stack(kRouteHuman, kRouteHumanLeader, CKyPoint(9, 39));
    struct Case {
        const char* what;
        CNorvastID stack;
        std::vector<CKyPoint> cells;
        bool strict;
    };
    const Case cases[] = {
        {"a jump across the map", mover, {{27, 10}, {28, 10}, {45, 45}}, false},
        {"a jump over the lake", mover, {{27, 10}, {28, 11}, {29, 12}, {41, 35}}, false},
        {"a step off the map", mover, {{27, 10}, {28, 10}, {48, 10}}, false},
        {"a step to a negative cell", mover, {{27, 10}, {-1, -1}}, false},
        {"a step to the ends of the coordinates", mover, {{27, 10}, {2147483647, -2147483647 - 1}}, false},
        {"not starting at the stack", mover, {{28, 10}, {29, 10}, {30, 10}}, false},
        {"onto the mountain", climber, {{9, 39}, {10, 40}, {10, 41}}, false},
        {"a water-only stack onto the shore",
         boat,
         {{34, 34}, {33, 34}, {32, 34}, {31, 34}, {30, 34}, {29, 34}},
         true},
        {"past a rod", walker, {{4, 12}, {5, 12}, {6, 12}}, false},
        {"from a rod under the stack", planter, {{4, 16}, {5, 16}, {6, 16}}, false},
        {"through the enemy city", mover, {{27, 10}, {26, 9}, {25, 8}, {24, 7}, {23, 6}, {22, 5}}, false},
        {"an empty list", mover, {}, false},
    };
    for (const Case& c : cases)
        ExpectNoRoute(*Given(c.cells, c.stack, c.cells.empty() ? CKyPoint(5, 5) : c.cells.back(), c.strict),
                      c.what);

    // The same walks, each made sound, are accepted.
    EXPECT_TRUE(Given({{27, 10}, {28, 10}, {29, 10}}, mover, CKyPoint(29, 10))->HasRoute());
    EXPECT_TRUE(Given({{34, 34}, {33, 34}, {32, 34}}, boat, CKyPoint(32, 34), true)->HasRoute());
    EXPECT_TRUE(Given({{4, 12}, {4, 13}, {5, 13}}, walker, CKyPoint(5, 13))->HasRoute());
}

// Re-costing a route: every cell walked is paid; a cell of cost 0 the stack walks through makes
// the route refused rather than free.
TEST_F(StackMovePathTest, RecomputedCostsPayEveryCellAndRefuseACellThatCannotBeEntered) {
    const CNorvastID mover = Objects().Stack(kRouteHuman, kRouteHumanLeader, CKyPoint(9, 38));
    const auto searched = Route(mover, CKyPoint(9, 44));
    ASSERT_TRUE(searched->HasRoute());
    KyList<CRoutePoint> again;
    searched->CopyRoutePoints(again, true);
    for (CRoutePoint& point : again)
        point.cost = -1;
    EXPECT_TRUE(RecomputeRouteCosts(Map(), mover, false, again));
    KyList<CRoutePoint> expected;
    searched->CopyRoutePoints(expected, true);
    EXPECT_EQ(again, expected);

    KyList<CRoutePoint> overMountain;
    for (const CKyPoint& cell :
         {CKyPoint(9, 38), CKyPoint(10, 39), CKyPoint(10, 40), CKyPoint(10, 41), CKyPoint(10, 42)})
        overMountain.push_back(CRoutePoint{cell, 0});
    EXPECT_FALSE(RecomputeRouteCosts(Map(), mover, false, overMountain));
    EXPECT_FALSE(
        ValidateGivenRoute(Map(), mover, RouteCellList({{9, 38}, {10, 39}, {10, 40}}), false, false));
    EXPECT_FALSE(RecomputeRouteCosts(Map(), CNorvastID(), false, expected));
}

} // namespace
