// Routes are built on the server thread and the client's UI thread at once, each on its own copy of
// the scenario, both drawing on the one process-wide node pool: each thread finds what one thread
// alone finds, and the pool holds no block afterwards.
#include "RouteWorldFixture.h"

#include "GlobalData/CGlobalData.h"
#include "KyBase/PoolHeap.h"
#include "Rules/CStackMovePath.h"
#include "Rules/PathNodePool.h"

#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// What one route came to.
struct RouteThreadedResult {
    std::vector<CKyPoint> cells;
    CKyPoint stop;
    CNorvastID met;
    bool operator==(const RouteThreadedResult& other) const {
        return cells == other.cells && stop == other.stop && met == other.met;
    }
};

// The same stacks, city and bag on every copy; the movers' ids.
std::vector<CNorvastID> RouteThreadedPopulate(CNorvastScenarioMap& map) {
    RouteObjects objects(map);
    std::vector<CNorvastID> movers;
    movers.push_back(objects.Stack(kRouteHuman, kRouteHumanLeader, CKyPoint(2, 2)));
    movers.push_back(objects.Stack(kRouteHuman, kRouteHumanLeader, CKyPoint(40, 5)));
    movers.push_back(objects.Stack(kRouteHeretic, kRouteHereticLeader, CKyPoint(5, 44)));
    objects.Stack(kRouteHeretic, kRouteHereticLeader, CKyPoint(12, 12));
    objects.Stack(kRouteHeretic, kRouteHereticLeader, CKyPoint(20, 25));
    objects.Stack(kRouteNeutral, kRouteNeutralLeader, CKyPoint(26, 14));
    objects.Village(kRouteHeretic, CKyPoint(20, 4));
    objects.Bag(CKyPoint(8, 20));
    return movers;
}

std::vector<RouteThreadedResult> RouteThreadedRun(const CNorvastScenarioMap& map,
                                                  const std::vector<CNorvastID>& movers) {
    const CKyPoint targets[] = {{21, 5}, {12, 12}, {45, 45}, {8, 20}, {33, 33}, {20, 25}, {0, 47}, {26, 14}};
    std::vector<RouteThreadedResult> results;
    for (const CNorvastID& mover : movers)
        for (const CKyPoint& target : targets)
            for (int mode = 0; mode <= 2; ++mode) {
                const CStackMovePath path(&map, mover, target, false, false, mode, false, mode == 1, false,
                                          false);
                results.push_back({RouteCells(path), path.GetStopPoint(), path.metObjectId});
            }
    return results;
}

} // namespace

TEST(CStackMovePathThreadedTest, TwoThreadsBuildRoutesOnTheirOwnCopies) {
    kytest::TestWorld world;
    const GlobalLoadResult load = world.LoadAll();
    ASSERT_EQ(load.code, 0) << load.message.c_str();
    std::string error;
    std::unique_ptr<CNorvastScenarioMap> copies[2] = {BuildRouteScenario(error), BuildRouteScenario(error)};
    ASSERT_TRUE(copies[0] && copies[1]) << error;
    const std::vector<CNorvastID> movers = RouteThreadedPopulate(*copies[0]);
    ASSERT_EQ(RouteThreadedPopulate(*copies[1]), movers);
    const std::vector<RouteThreadedResult> alone = RouteThreadedRun(*copies[0], movers);

    std::vector<RouteThreadedResult> results[2];
    std::latch ready(2);
    auto run = [&](int which) {
        ready.arrive_and_wait(); // both begin together
        results[which] = RouteThreadedRun(*copies[which], movers);
    };
    std::thread first(run, 0);
    std::thread second(run, 1);
    first.join();
    second.join();
    EXPECT_TRUE(results[0] == alone);
    EXPECT_TRUE(results[1] == alone);
    const PoolHeapStats stats = PathNodePool().GetStats();
    EXPECT_EQ(stats.allocs, 0u);
    EXPECT_EQ(stats.used, 0u);
    EXPECT_GT(stats.size, 0u) << "the searches drew on the pool";
}
