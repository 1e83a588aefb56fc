/*
 * Checks that terrain spreading gives the same cells when two threads run it at once as when one
 * thread runs it alone. A single-threaded pass over one map sets the expected lists, then each
 * thread repeats that pass on its own map. Results are compared only after both joins.
 */
#include "Rules/TerrainSpread.h"

#include "ScenLib/CNorvastMap.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <thread>
#include <vector>

namespace {

using SpreadThreadCells = std::vector<std::pair<int32_t, int32_t>>;

// Spreads from every eighth cell of the map, limited and unlimited, each result's cells in order.
std::vector<SpreadThreadCells> SpreadThreadRound(const INorvastObjectMap* map) {
    std::vector<SpreadThreadCells> results;
    const int32_t side = GetNorvastMap(map)->GetSide();
    KyVector<CKyPoint> cells;
    // Starts lie at 1, 9, 17 and so on, below the side; a side of 20 gives 3 x 3 starts and, with
    // two limits each, 18 results.
    for (int32_t y = 1; y < side; y += 8)
        for (int32_t x = 1; x < side; x += 8)
            for (int32_t limit : {0, 9}) {
                RunTerrainSpread(map, cells, CKyPoint(x, y), limit, LTerrainCategory::L_HE);
                SpreadThreadCells out;
                for (const CKyPoint& c : cells)
                    out.emplace_back(c.x, c.y);
                results.push_back(std::move(out));
            }
    return results;
}

} // namespace

TEST(TerrainSpreadThreadedTest, SpreadsOnTwoCopiesInTwoThreadsAtOnce) {
    kytest::TestWorld world;
    std::unique_ptr<CNorvastScenarioMap> server = world.SampleScenario();
    std::unique_ptr<CNorvastScenarioMap> client = world.SampleScenario();
    ASSERT_TRUE(server && client);
    const std::vector<SpreadThreadCells> expected = SpreadThreadRound(server.get());

    // Both threads start together and spread over their own copy, sharing only the pool.
    std::latch ready(2);
    std::vector<SpreadThreadCells> fromServer, fromClient;
    // The output goes in by pointer because std::thread copies its arguments; the latch is
    // captured by reference and must outlive both threads.
    auto run = [&ready](const INorvastObjectMap* map, std::vector<SpreadThreadCells>* out) {
        ready.arrive_and_wait();
        // The second round overwrites the first, so only the last one is compared.
        for (int round = 0; round < 2; ++round)
            *out = SpreadThreadRound(map);
    };
    std::thread a(run, server.get(), &fromServer);
    std::thread b(run, client.get(), &fromClient);
    a.join();
    b.join();
    EXPECT_EQ(fromServer, expected);
    EXPECT_EQ(fromClient, expected);
    EXPECT_EQ(TerrainSpreadPool().GetStats().allocs, 0u);
}
