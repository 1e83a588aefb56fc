// Route searches that share their cells' costs find what searches of their own find: the same
// stacks and targets in every mode, one after another on one kept cost store, and again after the
// map changed under it.
#include "RouteWorldFixture.h"

#include "Rules/CMovePathCosts.h"
#include "Rules/CStackMovePath.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Compares pairs of route searches that differ only in whether they are given a shared cost store.
// Each pair takes its mode and passability switches from one KeptCostsSearch, and both results are
// turned into text and compared. The store belongs to the fixture, so it passes from search to
// search within a test and starts new in the next. The first test changes the stack, the search
// and the target between pairs; the second changes the map.
struct KeptCostsSearch {
    int mode = CStackMovePath::kModePlain;
    bool unfitImpassable = false;
    bool bagsPassable = false;
    bool attackablePassable = false;
};

// Neighbouring rows differ in a mode or a switch, so a cost kept for one row and wrongly used for
// the next can show up as another route.
const KeptCostsSearch kKeptCostsSearches[] = {
    {CStackMovePath::kModePlain, false, false, false},   {CStackMovePath::kModePlain, true, false, false},
    {CStackMovePath::kModeKeepAway, true, false, false}, {CStackMovePath::kModeNoAttack, true, false, false},
    {CStackMovePath::kModePlain, true, true, false},     {CStackMovePath::kModePlain, true, true, true},
    {CStackMovePath::kModeKeepAway, false, true, true},
};

// One string holds the cells with their costs, the end points and the object met, so a single
// comparison covers them all and a failure prints both routes. A step to (3,10) at cost 2 reads
// "(3,10:2)". A missing route reads "none", which keeps it apart from a route without points.
std::string KeptCostsText(const CStackMovePath& path) {
    std::string text = path.HasRoute() ? "" : "none";
    for (const CRoutePoint& point : path.GetRoute())
        text += "(" + std::to_string(point.cell.x) + "," + std::to_string(point.cell.y) + ":" +
                std::to_string(point.cost) + ")";
    const auto cell = [](const CKyPoint& c) { return std::to_string(c.x) + "," + std::to_string(c.y); };
    return text + " target " + cell(path.GetTarget()) + " last " + cell(path.GetLastPoint()) + " stop " +
           cell(path.GetStopPoint()) + " met " + std::to_string(path.metObjectId.GetType()) + "/" +
           std::to_string(path.metObjectId.GetCounter());
}

class MovePathCostsTest : public RouteWorldSuite {
public:
    // The route found with and without the kept costs.
    void ExpectSameRoute(const CNorvastID& stack, const CKyPoint& target, const KeptCostsSearch& search,
                         const std::string& what) {
        const CStackMovePath own(m_map.get(), stack, target, search.unfitImpassable, false, search.mode,
                                 false, search.bagsPassable, false, search.attackablePassable);
        // The arguments must stay the same as in the search above, apart from the store at the
        // end; otherwise a difference would say nothing about the kept costs.
        const CStackMovePath kept(m_map.get(), stack, target, search.unfitImpassable, false, search.mode,
                                  false, search.bagsPassable, false, search.attackablePassable, &m_costs);
        EXPECT_EQ(KeptCostsText(kept), KeptCostsText(own)) << what;
    }

    CMovePathCosts m_costs;
};

TEST_F(MovePathCostsTest, KeptCostsFindTheRoutesOfFreshSearches) {
    RouteObjects& objects = *m_objects;
    const CNorvastID human = objects.Stack(kRouteHuman, kRouteHumanLeader, CKyPoint(2, 10));
    const CNorvastID other = objects.Stack(kRouteHuman, kRouteHumanLeader, CKyPoint(20, 25));
    const CNorvastID water = objects.WaterStack(kRouteHuman, CKyPoint(34, 34));
    const CNorvastID enemy = objects.Stack(kRouteHeretic, kRouteHereticLeader, CKyPoint(6, 10));
    objects.Stack(kRouteHeretic, kRouteHereticLeader, CKyPoint(24, 20));
    objects.Stack(kRouteNeutral, kRouteNeutralLeader, CKyPoint(14, 30));
    objects.Bag(CKyPoint(10, 12));
    objects.Bag(CKyPoint(20, 22));
    objects.Ruin(CKyPoint(16, 16));
    const CNorvastID village = objects.Village(kRouteHeretic, CKyPoint(40, 4));
    objects.StackInside(kRouteHereticLeader, village);
    // The first stack comes again at the end, after the store has served two others, so costs left
    // from those would show.
    const std::vector<CNorvastID> stacks = {human, other, water, human};
    // Besides plain cells, the targets include those where the enemies, the neutral stack, the
    // bags and the ruin were placed, so that searches ending at an object are compared as well.
    const std::vector<CKyPoint> targets = {
        CKyPoint(11, 10), CKyPoint(6, 10), CKyPoint(10, 12), CKyPoint(24, 20), CKyPoint(14, 30),
        CKyPoint(16, 16), CKyPoint(41, 5), CKyPoint(35, 32), CKyPoint(10, 41), CKyPoint(45, 45)};
    // Stacks and searches change from one search to the next: the store serves each in turn.
    for (size_t s = 0; s < stacks.size(); ++s)
        for (size_t k = 0; k < std::size(kKeptCostsSearches); ++k)
            for (const CKyPoint& target : targets)
                ExpectSameRoute(stacks[s], target, kKeptCostsSearches[k],
                                "stack " + std::to_string(s) + " search " + std::to_string(k) + " to " +
                                    std::to_string(target.x) + "," + std::to_string(target.y));
    // Had this stack not been placed, the target (6, 10) would be a cell without an enemy.
    ASSERT_FALSE(enemy.IsEmpty());
}

// Costs kept before a change are not used after it: a bag, a stack, an enemy and a ruin put on the
// route, in the plain and the keep-away search.
TEST_F(MovePathCostsTest, ACostKeptBeforeTheMapChangedIsNotUsedAfter) {
    RouteObjects& objects = *m_objects;
    const CNorvastID mover = objects.Stack(kRouteHuman, kRouteHumanLeader, CKyPoint(2, 20));
    const CKyPoint target(20, 20);
    const KeptCostsSearch searches[] = {{CStackMovePath::kModePlain, true, false, false},
                                        {CStackMovePath::kModeKeepAway, true, false, false}};
    std::vector<std::string> first;
    // Fills the store in both modes while the way is still free, and keeps the routes as text for
    // the check at the end.
    for (const KeptCostsSearch& search : searches) {
        const CStackMovePath before(m_map.get(), mover, target, true, false, search.mode, false, false, false,
                                    false, &m_costs);
        ASSERT_TRUE(before.HasRoute());
        first.push_back(KeptCostsText(before));
    }
    // Runs after each single change, so the message names the change after which an old cost was
    // still used.
    const auto expectSame = [&](const std::string& what) {
        for (const KeptCostsSearch& search : searches)
            ExpectSameRoute(mover, target, search, what + ", mode " + std::to_string(search.mode));
    };
    objects.Bag(CKyPoint(10, 20));
    expectSame("after a bag");
    objects.Stack(kRouteHuman, kRouteHumanLeader, CKyPoint(11, 20));
    expectSame("after a stack");
    // One row beside the straight line from (2, 20) to (20, 20), so it can affect the route
    // without standing on that line.
    objects.Stack(kRouteHeretic, kRouteHereticLeader, CKyPoint(14, 21));
    expectSame("after an enemy");
    objects.Ruin(CKyPoint(8, 18));
    expectSame("after a ruin");
    // The index ties each search to its text in first, which was filled in the same order.
    for (size_t i = 0; i < std::size(searches); ++i) {
        const CStackMovePath after(m_map.get(), mover, target, true, false, searches[i].mode, false, false,
                                   false, false, &m_costs);
        // Shows that the changes mattered: if the routes had stayed as they were, old costs would
        // have passed the comparisons above unnoticed.
        EXPECT_NE(KeptCostsText(after), first[i]) << "the route goes round what was put on it";
    }
    // Forgotten costs are computed again.
    m_costs.Forget();
    // The map is the same as at the last check, so this tests that an emptied store fills again
    // and still gives the fresh search's routes.
    expectSame("after Forget");
}

} // namespace
