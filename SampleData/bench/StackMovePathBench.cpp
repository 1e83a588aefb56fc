// A stack's whole route computation (target adjustment, blocking bitmaps over every stack of the
// scenario, the cost view, the path search, the split by turns) against the path search alone over
// a plain grid of the same cell costs, for the same movers and targets, in the same run. The map is
// the large sample scenario's (144 x 144) with enough plots for about a hundred stacks; the movers
// are human stacks of the first plots, the targets cells across the map. Both times and their ratio.
#include "KyBase/KyList.h"
#include "Rules/CPathSearch.h"
#include "Rules/CStackMovePath.h"
#include "Rules/PathNodePool.h"
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/CNorPathFinder.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/IPathFinder.h"
#include "TestSupport/KyBenchRatio.h"
#include "TestSupport/KyTextbookPath.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Plots of the large scenario: three stacks on the map in each, and some in its cities.
constexpr int kMoveBenchPlots = 32;

class MoveBenchGridView : public IPathFinder {
public:
    explicit MoveBenchGridView(const kytest::KyCostGrid& grid) : m_grid(grid) {}
    int32_t GetMoveCost(const CKyPoint& cell) override { return m_grid.At(cell.x, cell.y); }

private:
    const kytest::KyCostGrid& m_grid;
};

struct MoveBenchPair {
    CNorvastID mover;
    CKyPoint target;   // as asked
    CKyPoint start;    // the mover's cell
    CKyPoint goal;     // the adjusted target
    bool goalPassable; // the goal may be entered
    kytest::KyCostGrid grid{0, 0, 0};
};

struct MoveBenchWorld {
    CSampleGameFolder game;
    std::unique_ptr<CNorvastScenarioMap> map;
    std::vector<MoveBenchPair> pairs;
    int stacks = 0;
};

MoveBenchWorld& TheMoveBenchWorld() {
    static MoveBenchWorld world;
    static const bool built = [] {
        std::string error;
        if (!world.game.Build("bench_stackmovepath", error)) {
            std::fprintf(stderr, "the sample game cannot be built: %s\n", error.c_str());
            std::abort();
        }
        world.map =
            CSampleScenarioBuilder(CSampleScenarioBuilder::LargeContent(kMoveBenchPlots)).Build(error);
        if (!world.map) {
            std::fprintf(stderr, "the large scenario cannot be built: %s\n", error.c_str());
            std::abort();
        }
        const INorvastObjectMap* map = world.map.get();
        const CNorvastID human = CSampleScenarioBuilder::PlayerId(map->GetId(), 1);
        std::vector<CNorvastID> movers;
        for (iterator_omap it(map, kIdTypeStack); !it.IsEnd(); it.Next()) {
            ++world.stacks;
            const CNorStack* stack = GetStack(map, *it.GetId());
            if (stack && !stack->IsInside() && stack->GetOwner() == human && movers.size() < 4)
                movers.push_back(stack->GetId());
        }
        const CKyPoint targets[] = {{140, 140}, {4, 138}, {138, 60}, {72, 100}, {100, 20}};
        for (const CNorvastID& mover : movers)
            for (const CKyPoint& target : targets) {
                MoveBenchPair pair;
                pair.mover = mover;
                pair.target = target;
                pair.start = GetStackPosition(map, mover);
                pair.goal = AdjustTarget(map, mover, target, false);
                pair.goalPassable = IsCellEnterable(pair.goal, mover, map, false);
                // The grid of the mover's own costs, without the bitmaps the route adds.
                CNorPathFinder view(map, mover, nullptr, nullptr, false);
                pair.grid = kytest::KyCostGrid(CNorPathFinder::kMaxSide, CNorPathFinder::kMaxSide, 0);
                for (int32_t y = 0; y < CNorPathFinder::kMaxSide; ++y)
                    for (int32_t x = 0; x < CNorPathFinder::kMaxSide; ++x)
                        pair.grid.Set(x, y, view.GetMoveCost(CKyPoint(x, y)));
                world.pairs.push_back(std::move(pair));
            }
        return true;
    }();
    (void)built;
    return world;
}

void BM_StackMovePath(benchmark::State& state) {
    MoveBenchWorld& world = TheMoveBenchWorld();
    for (auto _ : state)
        for (const MoveBenchPair& pair : world.pairs) {
            const CStackMovePath path(world.map.get(), pair.mover, pair.target, false, false,
                                      CStackMovePath::kModePlain, false, false, false, false);
            benchmark::DoNotOptimize(path.GetStopPoint());
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(world.pairs.size()));
}

void BM_PathSearchOnGrid(benchmark::State& state) {
    MoveBenchWorld& world = TheMoveBenchWorld();
    for (auto _ : state)
        for (const MoveBenchPair& pair : world.pairs) {
            MoveBenchGridView view(pair.grid);
            CPathSearch search;
            KyList<CRoutePoint> route;
            benchmark::DoNotOptimize(
                search.FindPath(route, view, pair.start, pair.goal, true, pair.goalPassable, false));
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(world.pairs.size()));
}

} // namespace

int main(int argc, char** argv) {
    PathNodePool(); // made at start, as the program does
    const int result = kytest::RunRatioBenchmarks(
        argc, argv,
        [] {
            MoveBenchWorld& world = TheMoveBenchWorld();
            int routes = 0;
            for (const MoveBenchPair& pair : world.pairs) {
                const CStackMovePath path(world.map.get(), pair.mover, pair.target, false, false,
                                          CStackMovePath::kModePlain, false, false, false, false);
                if (path.HasRoute()) ++routes;
            }
            std::printf("%d stacks on the 144 x 144 map; %zu routes asked, %d found\n", world.stacks,
                        world.pairs.size(), routes);
            benchmark::RegisterBenchmark("BM_StackMovePath", BM_StackMovePath)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_PathSearchOnGrid", BM_PathSearchOnGrid)
                ->Unit(benchmark::kMillisecond);
        },
        "BM_PathSearchOnGrid", {"BM_StackMovePath"});
    // The scenario goes while the global data it points into is still there.
    TheMoveBenchWorld().map.reset();
    return result;
}
