// The path search against a plain textbook A* over the same grid, for the same fixed start and goal
// pairs, in the same run, on three maps: the sample scenario ("S001SC0000", 48 x 48), the second
// sample ("S002SC0000", 72 x 72) and the large scenario ("S003SC0000", 144 x 144), each with the
// sample programs' plain costs (plain 1, forest 2, water and mountains closed) and its cells that
// hold a map element closed as well, so that the large scenario's objects make the obstacles. Both times and
// their ratio (timed in turns) against its bar, then how the route costs compare (cell costs and diagonal
// surcharges, without turn penalties). The search never pays less than the textbook; it may pay more, since
// it adds turn penalties, never lowers an open node's cost and estimates with the approximate square root. On
// an open field of one cost the two agree for every pair on one row, column or diagonal.
#include "KyBase/KyList.h"
#include "Rules/CPathSearch.h"
#include "Rules/PathNodePool.h"
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleMoveCosts.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/IPathFinder.h"
#include "TestSupport/KyBenchRatio.h"
#include "TestSupport/KyTextbookPath.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using kytest::KyCell;
using kytest::KyCostGrid;

constexpr int kBenchPairs = 200;
// The search may take at most this many times the textbook's time, on every map.
constexpr double kPathSearchBar = 1.5;

class GridView : public IPathFinder {
public:
    explicit GridView(const KyCostGrid& grid) : m_grid(grid) {}
    int32_t GetMoveCost(const CKyPoint& cell) override { return m_grid.At(cell.x, cell.y); }

private:
    const KyCostGrid& m_grid;
};

// The sample global data, loaded once in a game folder of its own.
CSampleGameFolder& BenchGame() {
    static CSampleGameFolder game;
    static const bool built = [] {
        std::string error;
        if (game.Build("bench_pathsearch", error)) return true;
        std::fprintf(stderr, "the sample game cannot be built: %s\n", error.c_str());
        std::abort();
    }();
    (void)built;
    return game;
}

// The costs of the scenario's map, its cells with an element closed.
KyCostGrid MakeBenchMap(const CSampleScenarioContent& content) {
    BenchGame();
    std::string error;
    std::unique_ptr<CNorvastScenarioMap> map = CSampleScenarioBuilder(content).Build(error);
    if (!map) {
        std::fprintf(stderr, "the sample map cannot be built: %s\n", error.c_str());
        std::abort();
    }
    CSampleMoveCosts costs(*map);
    const CNorvastPlan* plan = GetNorvastPlan(map.get());
    KyCostGrid grid(costs.GetSide(), costs.GetSide(), 0);
    for (int32_t y = 0; y < grid.height; ++y)
        for (int32_t x = 0; x < grid.width; ++x)
            grid.Set(x, y,
                     plan && plan->HasElementAt(CKyPoint(x, y)) ? 0 : costs.GetMoveCost(CKyPoint(x, y)));
    return grid;
}

struct BenchPair {
    KyCell start;
    KyCell goal;
};

struct BenchWorld {
    std::string name;
    KyCostGrid map;
    std::vector<BenchPair> pairs;

    BenchWorld(const char* worldName, const CSampleScenarioContent& content)
        : name(worldName), map(MakeBenchMap(content)) {
        kytest::KyTestRandom random(2024);
        while (static_cast<int>(pairs.size()) < kBenchPairs) {
            const KyCell start{random.Below(map.width), random.Below(map.height)};
            const KyCell goal{random.Below(map.width), random.Below(map.height)};
            if (start != goal && map.At(start.first, start.second) && map.At(goal.first, goal.second))
                pairs.push_back({start, goal});
        }
    }
};

std::vector<BenchWorld>& TheWorlds() {
    static std::vector<BenchWorld> worlds = [] {
        BenchGame(); // the contents take their constants from the global data
        std::vector<BenchWorld> made;
        made.reserve(3);
        made.emplace_back("Sample", CSampleScenarioBuilder::SampleContent());
        made.emplace_back("Second", CSampleScenarioBuilder::SecondContent());
        made.emplace_back("Large", CSampleScenarioBuilder::LargeContent());
        return made;
    }();
    return worlds;
}

bool FindRoute(CPathSearch& search, IPathFinder& view, const BenchPair& pair, std::vector<KyCell>& cells) {
    KyList<CRoutePoint> route;
    const bool found = search.FindPath(route, view, {pair.start.first, pair.start.second},
                                       {pair.goal.first, pair.goal.second}, true, true, false);
    cells.clear();
    for (const CRoutePoint& point : route)
        cells.push_back({point.cell.x, point.cell.y});
    return found;
}

// The search's routes between every pair of a world.
struct FindPaths {
    BenchWorld& world;
    GridView view{world.map};
    void operator()() {
        for (const BenchPair& pair : world.pairs) {
            CPathSearch search;
            KyList<CRoutePoint> route;
            benchmark::DoNotOptimize(search.FindPath(route, view, {pair.start.first, pair.start.second},
                                                     {pair.goal.first, pair.goal.second}, true, true, false));
        }
    }
};

// The textbook's routes between the same pairs.
struct TextbookPaths {
    BenchWorld& world;
    kytest::KyTextbookPathSearch textbook{};
    void operator()() {
        for (const BenchPair& pair : world.pairs)
            benchmark::DoNotOptimize(textbook.Find(world.map, pair.start, pair.goal).found);
    }
};

void BM_FindPath(benchmark::State& state, int which) {
    FindPaths paths{TheWorlds()[which]};
    for (auto _ : state)
        paths();
    state.SetItemsProcessed(state.iterations() * kBenchPairs);
}

void BM_TextbookAStar(benchmark::State& state, int which) {
    TextbookPaths paths{TheWorlds()[which]};
    for (auto _ : state)
        paths();
    state.SetItemsProcessed(state.iterations() * kBenchPairs);
}

// Prints the comparison of route costs; false when the search ever pays less than the textbook,
// fails where it finds a route, or disagrees on an open field where both rules give the optimum.
bool CompareRouteCosts(BenchWorld& world) {
    GridView view(world.map);
    CPathSearch search;
    kytest::KyTextbookPathSearch textbook;
    std::vector<KyCell> cells;
    int bothFound = 0, differ = 0, below = 0, foundMismatch = 0;
    double total = 0.0, largest = 0.0, largestShare = 0.0;
    for (const BenchPair& pair : world.pairs) {
        const bool found = FindRoute(search, view, pair, cells);
        const kytest::KyTextbookRoute oracle = textbook.Find(world.map, pair.start, pair.goal);
        if (found != oracle.found) ++foundMismatch;
        if (!found || !oracle.found) continue;
        ++bothFound;
        const double difference = kytest::KyRouteStepCost(world.map, cells) - oracle.cost;
        if (difference < -1e-9) ++below;
        if (difference > 1e-9) {
            ++differ;
            total += difference;
            largest = std::max(largest, difference);
            largestShare = std::max(largestShare, difference / oracle.cost);
        }
    }
    std::printf(
        "route costs on the %d x %d map of %s: %d pairs, %d with a route, %d differ (the search dearer by "
        "%.4f "
        "on average, at most %.4f or %.2f %%), %d below the textbook, %d where only one finds a route\n",
        world.map.width, world.map.height, world.name.c_str(), kBenchPairs, bothFound, differ,
        differ ? total / differ : 0.0, largest, 100.0 * largestShare, below, foundMismatch);

    // An open field: pairs on one row, column or diagonal through its middle.
    const int32_t side = world.map.width;
    const KyCostGrid field(side, side, 1);
    GridView fieldView(field);
    int lines = 0, agree = 0;
    const int32_t mid = side / 2;
    for (int32_t d = -mid; d < side - mid; d += 5) {
        for (const BenchPair& pair :
             {BenchPair{{mid, mid}, {mid + d, mid}}, BenchPair{{mid, mid}, {mid, mid + d}},
              BenchPair{{mid, mid}, {mid + d, mid + d}}, BenchPair{{mid, mid}, {mid + d, mid - d}}}) {
            if (pair.start == pair.goal || !field.Inside(pair.goal.first, pair.goal.second)) continue;
            ++lines;
            const bool found = FindRoute(search, fieldView, pair, cells);
            const kytest::KyTextbookRoute oracle = textbook.Find(field, pair.start, pair.goal);
            if (found && oracle.found && std::abs(kytest::KyRouteStepCost(field, cells) - oracle.cost) < 1e-9)
                ++agree;
        }
    }
    std::printf("open field of cost 1 and side %d: %d of %d pairs on one row, column or diagonal agree\n",
                side, agree, lines);
    return below == 0 && foundMismatch == 0 && agree == lines;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    PathNodePool(); // made at start, as the program does
    bool sound = true;
    std::vector<BenchWorld>& worlds = TheWorlds();
    for (int i = 0; i < static_cast<int>(worlds.size()); ++i) {
        sound = CompareRouteCosts(worlds[i]) && sound;
        benchmark::RegisterBenchmark(("BM_FindPath" + worlds[i].name).c_str(), BM_FindPath, i)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_TextbookAStar" + worlds[i].name).c_str(), BM_TextbookAStar, i)
            ->Unit(benchmark::kMillisecond);
    }
    for (BenchWorld& world : worlds) {
        kytest::RegisterInTurns(
            "BM_FindPath" + world.name, "BM_TextbookAStar" + world.name,
            {.measured = kytest::Always(FindPaths{world}), .baseline = kytest::Always(TextbookPaths{world})});
    }
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const BenchWorld& world : worlds)
        reporter.PrintBar("BM_FindPath" + world.name, "BM_TextbookAStar" + world.name, kPathSearchBar);
    benchmark::Shutdown();
    if (!sound) std::printf("the search paid less than the textbook, or they disagree where they must not\n");
    return sound ? 0 : 1;
}
