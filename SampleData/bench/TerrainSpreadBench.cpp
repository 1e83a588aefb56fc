// An unlimited terrain spread over the large scenario ("S003SC0000", 144 x 144, its objects the
// obstacles) against a plain breadth-first search over arrays of the same cells (which cells may be
// entered and which are of the target terrain already, read from the map beforehand), from the same
// starts, in the same run (the bar's ratio from the two timed in turns). Before timing, both must collect the
// same cells from every start. The last line gives the ratio and the bar it is held to.
#include "Rules/TerrainSpread.h"
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastPlan.h"
#include "TestSupport/KyBenchRatio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSpreadStarts = 8;
// The spread may take at most this many times the plain search's time.
constexpr double kTerrainSpreadBar = 10.0;

CSampleGameFolder& SpreadBenchGame() {
    static CSampleGameFolder game;
    static const bool built = [] {
        std::string error;
        if (game.Build("bench_terrainspread", error)) return true;
        std::fprintf(stderr, "the sample game cannot be built: %s\n", error.c_str());
        std::abort();
    }();
    (void)built;
    return game;
}

struct SpreadBenchWorld {
    std::unique_ptr<CNorvastScenarioMap> map;
    int32_t side = 0;
    LTerrainCategory terrain = LTerrainCategory::L_UN;
    std::vector<CKyPoint> starts;
    // Per cell (y * side + x): the spread may enter it; it is of the target terrain already.
    std::vector<char> open;
    std::vector<char> done;
};

SpreadBenchWorld& TheSpreadWorld() {
    static SpreadBenchWorld world = [] {
        SpreadBenchGame(); // the content takes its constants from the global data
        SpreadBenchWorld made;
        std::string error;
        made.map = CSampleScenarioBuilder(CSampleScenarioBuilder::LargeContent()).Build(error);
        const CNorvastMap* grid = made.map ? GetNorvastMap(made.map.get()) : nullptr;
        const CNorvastPlan* plan = made.map ? GetNorvastPlan(made.map.get()) : nullptr;
        if (!grid || !plan) {
            std::fprintf(stderr, "the large scenario cannot be built: %s\n", error.c_str());
            std::abort();
        }
        made.side = grid->GetSide();
        // Starts on cells no element covers, so that no start is a source and one array serves all.
        for (int32_t i = 0; static_cast<int>(made.starts.size()) < kSpreadStarts; ++i) {
            const CKyPoint cell((i * 37 + 11) % made.side, (i * 53 + 29) % made.side);
            if (!plan->HasElementAt(cell)) made.starts.push_back(cell);
        }
        const CTerrainSpread probe(made.map.get(), made.starts.front(), 0, made.terrain);
        made.open.resize(static_cast<size_t>(made.side) * made.side);
        made.done.resize(made.open.size());
        for (int32_t y = 0; y < made.side; ++y)
            for (int32_t x = 0; x < made.side; ++x) {
                LTerrainCategory terrain;
                grid->GetTerrain(terrain, CKyPoint(x, y), made.map.get());
                made.open[y * made.side + x] = probe.IsEligible(CKyPoint(x, y));
                made.done[y * made.side + x] = terrain == made.terrain;
            }
        return made;
    }();
    return world;
}

// The baseline: a queue in an array, a visited array, four neighbours.
void PlainSpread(const SpreadBenchWorld& world, const CKyPoint& start, std::vector<int32_t>& queue,
                 std::vector<char>& seen, std::vector<CKyPoint>& cells) {
    const int32_t side = world.side;
    std::fill(seen.begin(), seen.end(), 0);
    queue.clear();
    cells.clear();
    seen[start.y * side + start.x] = 1;
    queue.push_back(start.y * side + start.x);
    for (size_t head = 0; head < queue.size(); ++head) {
        const int32_t x = queue[head] % side;
        const int32_t y = queue[head] / side;
        const int32_t next[4][2] = {{x, y + 1}, {x, y - 1}, {x + 1, y}, {x - 1, y}};
        for (const auto& n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= side || n[1] >= side) continue;
            const int32_t at = n[1] * side + n[0];
            if (seen[at] || !world.open[at]) continue;
            seen[at] = 1;
            queue.push_back(at);
            if (!world.done[at]) cells.push_back(CKyPoint(n[0], n[1]));
        }
    }
}

bool SpreadBenchAgree() {
    SpreadBenchWorld& world = TheSpreadWorld();
    std::vector<int32_t> queue;
    std::vector<char> seen(world.open.size());
    std::vector<CKyPoint> plain;
    KyVector<CKyPoint> spread;
    size_t total = 0;
    bool agree = true;
    auto key = [&](const CKyPoint& c) { return c.y * world.side + c.x; };
    for (const CKyPoint& start : world.starts) {
        RunTerrainSpread(world.map.get(), spread, start, 0, world.terrain);
        PlainSpread(world, start, queue, seen, plain);
        std::vector<int32_t> a, b;
        for (const CKyPoint& c : spread)
            a.push_back(key(c));
        for (const CKyPoint& c : plain)
            b.push_back(key(c));
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        agree = agree && a == b;
        total += a.size();
    }
    std::printf("%d starts on the %d x %d map: %zu cells collected in all, the two %s\n", kSpreadStarts,
                world.side, world.side, total, agree ? "agree" : "DISAGREE");
    return agree;
}

// The spread run from every start.
struct TerrainSpreads {
    KyVector<CKyPoint> cells;
    void operator()() {
        SpreadBenchWorld& world = TheSpreadWorld();
        for (const CKyPoint& start : world.starts) {
            RunTerrainSpread(world.map.get(), cells, start, 0, world.terrain);
            benchmark::DoNotOptimize(cells.data());
        }
    }
};

// The plain breadth-first search from every start.
struct PlainSpreads {
    std::vector<int32_t> queue;
    std::vector<char> seen = std::vector<char>(TheSpreadWorld().open.size());
    std::vector<CKyPoint> cells;
    void operator()() {
        SpreadBenchWorld& world = TheSpreadWorld();
        for (const CKyPoint& start : world.starts) {
            PlainSpread(world, start, queue, seen, cells);
            benchmark::DoNotOptimize(cells.data());
        }
    }
};

void BM_RunTerrainSpread(benchmark::State& state) {
    TerrainSpreads spreads;
    for (auto _ : state)
        spreads();
    state.SetItemsProcessed(state.iterations() * kSpreadStarts);
}

void BM_PlainArraySpread(benchmark::State& state) {
    PlainSpreads spreads;
    for (auto _ : state)
        spreads();
    state.SetItemsProcessed(state.iterations() * kSpreadStarts);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TerrainSpreadPool(); // made at start, as the program does
    const bool agree = SpreadBenchAgree();
    benchmark::RegisterBenchmark("BM_RunTerrainSpread", BM_RunTerrainSpread)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PlainArraySpread", BM_PlainArraySpread)->Unit(benchmark::kMillisecond);
    kytest::RegisterInTurns(
        "BM_RunTerrainSpread", "BM_PlainArraySpread",
        {.measured = kytest::Always(TerrainSpreads{}), .baseline = kytest::Always(PlainSpreads{})});
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintBar("BM_RunTerrainSpread", "BM_PlainArraySpread", kTerrainSpreadBar);
    benchmark::Shutdown();
    return agree ? 0 : 1;
}
