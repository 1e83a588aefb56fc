/*
 * Builds a map for route tests, places objects on it, and checks the shape of a computed route.
 * The scenario starts from the sample content, stripped of its objects and lands and given two
 * ground areas. RouteObjects then adds to that map, either through an opened-up sample maker or
 * through game visitors, and answers with ids. The last functions only read: one names the first
 * fault in a path, the others turn cells into plain containers for tests.
 */
#include "RouteWorldFixture.h"

#include "Rules/CStackMovePath.h"
#include "SampleData/CSampleObjectMaker.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/BagVisitors.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CellAdjacency.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/RuinRodVisitors.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The sample's object maker, opened for the tests.
class RouteMaker : public CSampleObjectMaker {
public:
    RouteMaker(CNorvastScenarioMap& map, std::string& error) : CSampleObjectMaker(map, error) {}

    CNorStack* MakeStack(int player, const char* leader, const CKyPoint& cell) {
        return NewStack(player, leader, cell);
    }
    CNorStack* MakeStackInside(const char* leader, const CFortification& fortification) {
        return NewStackInside(leader, fortification);
    }
    CNorVillage* MakeVillage(int player, const CKyPoint& cell) {
        auto* village = new CNorVillage(m_map.CreateId(CFortification::kType));
        // The size is set before the village is handed on. Until then nothing else owns the raw
        // pointer, so a refusal has to delete it here.
        if (!village->ChangeVillageSize(m_visitor, 1)) {
            delete village;
            return nullptr;
        }
        return NewFortification(village, player, cell);
    }
    CNorRuin* MakeRuin(const CKyPoint& cell) {
        auto* ruin = new CNorRuin(m_map.CreateId(CNorRuin::kType));
        ruin->SetPosition(cell);
        ruin->SetTitle("Route ruin");
        return Insert(ruin, true);
    }
    CNorvastID PlayerOf(int counter) const { return Player(counter); }
};

} // namespace

std::unique_ptr<CNorvastScenarioMap> BuildRouteScenario(std::string& error) {
    CSampleScenarioContent content = CSampleScenarioBuilder::SampleContent();
    content.mapObjects = false;
    content.questLog.clear();
    content.map.lands.clear();
    content.map.openings.clear();
    // The right and bottom edges of a rectangle are exclusive: 30 to 40 covers cells 30 to 39, and
    // 10 to 12 covers 10 and 11.
    content.map.grounds = {
        {LGroundCategory::L_WATER, CKyRect(30, 30, 40, 40)},
        {LGroundCategory::L_MOUNTAIN, CKyRect(10, 40, 12, 42)},
    };
    return CSampleScenarioBuilder(content).Build(error);
}

CNorvastID RouteObjects::Stack(int player, const char* leader, const CKyPoint& cell) {
    std::string error;
    RouteMaker maker(m_map, error);
    const CNorStack* stack = maker.MakeStack(player, leader, cell);
    // EXPECT records the failure and carries on, so the null case still needs its own answer
    // below.
    EXPECT_NE(stack, nullptr) << error;
    return stack ? stack->GetId() : CNorvastID();
}

CNorvastID RouteObjects::WaterStack(int player, const CKyPoint& cell) {
    const CNorvastID stack = Stack(player, kRouteHumanLeader, cell);
    // The id is returned even when the leader change fails; the test is already marked as failed
    // by then.
    EXPECT_TRUE(
        VisitorChangeStackLeader(stack, CNorvastID::FromString(kRouteWaterLeader), &m_map, kVisitorApply));
    return stack;
}

CNorvastID RouteObjects::Village(int player, const CKyPoint& cell) {
    std::string error;
    RouteMaker maker(m_map, error);
    const CNorVillage* village = maker.MakeVillage(player, cell);
    EXPECT_NE(village, nullptr) << error;
    return village ? village->GetId() : CNorvastID();
}

CNorvastID RouteObjects::StackInside(const char* leader, const CNorvastID& fortification) {
    std::string error;
    RouteMaker maker(m_map, error);
    const CFortification* fort = GetFortification(&m_map, fortification);
    // With no such fortification the maker is not called, so the failure message carries no error
    // text.
    const CNorStack* stack = fort ? maker.MakeStackInside(leader, *fort) : nullptr;
    EXPECT_NE(stack, nullptr) << error;
    return stack ? stack->GetId() : CNorvastID();
}

CNorvastID RouteObjects::Ruin(const CKyPoint& cell) {
    std::string error;
    RouteMaker maker(m_map, error);
    const CNorRuin* ruin = maker.MakeRuin(cell);
    EXPECT_NE(ruin, nullptr) << error;
    return ruin ? ruin->GetId() : CNorvastID();
}

CNorvastID RouteObjects::Bag(const CKyPoint& cell) {
    EXPECT_TRUE(VisitorCreateBag(cell, 1, &m_map, kVisitorApply));
    const CNorvastPlan* plan = GetNorvastPlan(&m_map);
    // The visitor answers only yes or no, so the id is read back from the plan by cell and object
    // type.
    return plan ? plan->GetObjectAt(cell, kIdTypeBag) : CNorvastID();
}

CNorvastID RouteObjects::Rod(int player, const CKyPoint& cell) {
    std::string error;
    RouteMaker maker(m_map, error);
    EXPECT_TRUE(VisitorCreateRod(maker.PlayerOf(player), cell, &m_map, kVisitorApply));
    const CNorvastPlan* plan = GetNorvastPlan(&m_map);
    return plan ? plan->GetObjectAt(cell, kIdTypeRod) : CNorvastID();
}

CNorvastID RouteObjects::RodUnderStack(int player, const CKyPoint& cell) {
    std::string error;
    RouteMaker maker(m_map, error);
    auto* rod = new CNorRod(m_map.CreateId(CNorRod::kType));
    // Planting, inserting and adding to the plan are done by hand here in place of
    // VisitorCreateRod, whose checks would look at the occupied cell.
    EXPECT_TRUE(rod->Plant(&m_map, maker.PlayerOf(player), cell));
    EXPECT_TRUE(m_map.InsertObject(rod));
    CNorvastPlan* plan = GetNorvastPlanForChange(&m_map);
    EXPECT_TRUE(plan && plan->AddElement(rod, false));
    return rod->GetId();
}

void RouteObjects::SetMove(const CNorvastID& stack, int32_t move) {
    const CNorStack* object = GetStack(&m_map, stack);
    ASSERT_NE(object, nullptr);
    if (object->GetMove() != move) {
        // The visitor takes the amount to spend, not the target: going from 20 to 5 passes 15, and
        // going from 5 to 20 passes -15. An equal value skips the call.
        ASSERT_TRUE(VisitorChangeStackMoveAllowance(stack, object->GetMove() - move, &m_map, kVisitorApply));
    }
    // Looks the stack up again and confirms the result, so a change that was accepted but ended at
    // another value still fails the test.
    ASSERT_EQ(GetStack(&m_map, stack)->GetMove(), move);
}

void RouteObjects::SetInvisible(const CNorvastID& stack) {
    ASSERT_TRUE(VisitorInvisibleStack(stack, true, &m_map, kVisitorApply));
}

// Returns at the first fault, with the index and cell of the point where there is one. The order
// matters: an empty route must be ruled out before its front is read, and a cell must be on the
// map before it is tested for entry.
std::string RouteShapeFault(const INorvastObjectMap* map, const CStackMovePath& path, bool lastMayBeBlocked,
                            const std::vector<CKyPoint>& passable) {
    const CNorvastMap* grid = GetNorvastMap(map);
    if (!path.HasRoute()) return "no route";
    if (path.GetRoute().front().cell != GetStackPosition(map, path.GetStackId()))
        return "the route does not start at the stack";
    const CKyPoint* previous = nullptr;
    size_t index = 0;
    const size_t count = path.GetRoute().size();
    for (const CRoutePoint& point : path.GetRoute()) {
        const std::string where = " at point " + std::to_string(index) + " (" + std::to_string(point.cell.x) +
                                  ", " + std::to_string(point.cell.y) + ")";
        if (!grid || !grid->IsInside(point.cell)) return "off the map" + where;
        // The equality test rejects a route that stays on one cell for two points, whatever
        // IsAdjacentCell answers for a cell and itself.
        if (previous && (!IsAdjacentCell(*previous, point.cell) || *previous == point.cell))
            return "a step that is no step to a neighbour" + where;
        const bool last = index + 1 == count;
        const bool allowed = std::find(passable.begin(), passable.end(), point.cell) != passable.end();
        // The first point is exempt because the stack already stands there. In a route of four
        // points with lastMayBeBlocked set, index 3 is exempt too, so only 1 and 2 must be
        // enterable or listed in passable.
        if (index > 0 && !(last && lastMayBeBlocked) && !allowed &&
            !IsCellEnterable(point.cell, path.GetStackId(), map, false))
            return "a cell the stack cannot enter" + where;
        previous = &point.cell;
        ++index;
    }
    return "";
}

// Keeps order and repeated cells, so a test can compare the result with an expected list directly;
// a path with no points gives an empty vector.
std::vector<CKyPoint> RouteCells(const CStackMovePath& path) {
    std::vector<CKyPoint> cells;
    for (const CRoutePoint& point : path)
        cells.push_back(point.cell);
    return cells;
}

KyList<CKyPoint> RouteCellList(const std::vector<CKyPoint>& cells) {
    KyList<CKyPoint> list;
    for (const CKyPoint& cell : cells)
        list.push_back(cell);
    return list;
}
