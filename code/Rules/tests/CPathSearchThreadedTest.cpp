// Two threads search at once, both drawing on the one process-wide node pool: each finds the same
// routes as one thread alone, and the pool holds no block afterwards.
#include "PathTestView.h"

#include "KyBase/PoolHeap.h"
#include "Rules/CPathSearch.h"
#include "Rules/PathNodePool.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

using namespace pathtest;

namespace {

struct PathThreadedPair {
    CKyPoint start;
    CKyPoint goal;
};

// Every route of the pairs, one after another, with an empty entry for a failed search.
std::vector<std::vector<kytest::KyCell>> RunPairs(const kytest::KyCostGrid& grid,
                                                  const std::vector<PathThreadedPair>& pairs) {
    CountingView view(grid);
    std::vector<std::vector<kytest::KyCell>> routes;
    for (const PathThreadedPair& pair : pairs) {
        CPathSearch search;
        KyList<CRoutePoint> route;
        search.FindPath(route, view, pair.start, pair.goal, true, false, false);
        routes.push_back(CellsOf(route));
    }
    return routes;
}

} // namespace

TEST(CPathSearchThreadedTest, TwoThreadsShareTheNodePool) {
    const kytest::KyCostGrid grid = kytest::MakeRandomCostGrid(48, 48, 99, 6, 20);
    kytest::KyTestRandom random(5);
    std::vector<PathThreadedPair> pairs;
    for (int i = 0; i < 60; ++i)
        pairs.push_back({{random.Below(48), random.Below(48)}, {random.Below(48), random.Below(48)}});
    const auto alone = RunPairs(grid, pairs);

    std::vector<std::vector<kytest::KyCell>> results[2];
    std::latch ready(2);
    auto run = [&](int which) {
        ready.arrive_and_wait(); // both begin together
        results[which] = RunPairs(grid, pairs);
    };
    std::thread first(run, 0);
    std::thread second(run, 1);
    first.join();
    second.join();
    EXPECT_EQ(results[0], alone);
    EXPECT_EQ(results[1], alone);
    const PoolHeapStats stats = PathNodePool().GetStats();
    EXPECT_EQ(stats.allocs, 0u);
    EXPECT_EQ(stats.used, 0u);
    EXPECT_GT(stats.size, 0u) << "the searches drew on the pool";
}
