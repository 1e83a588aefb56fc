// Whole seeded battles between the sample's stacks, the computer choosing for both sides, against copying the
// battle record once per step of the same battles, in the same run. Each iteration fights every pair of the
// sample's computer and neutral stacks with seeds 1 to 4 on a fresh scenario (built with the timer paused).
// Before timing, every battle must end; the program stops when one does not. The last line gives the ratio.
#include "Battle/CBatLogic.h"
#include "Battle/CBattleDriver.h"
#include "BattleRecord/CBattleState.h"
#include "KyBase/KyRandom.h"
#include "Rules/BattleStrength.h"
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupHolders.h"
#include "TestSupport/KyBenchRatio.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Takes the driver's results and drops them, so that a fight's time holds no cost of delivering
// them to a receiver.
class BattleBenchSink : public CBatLogic::IResultSender {
public:
    void Send(INorvastObjectMap*, CBattleState*, const CBatActionResult&, const LAttackClass&) override {}
};

struct BattleBenchFight {
    CNorvastID attacker;
    CNorvastID defender;
    uint32_t seed = 0;
};

// Prepare must run once before either benchmark: it fills the fights and the step count that both
// then only read. A second call would append the same fights and add their steps again.
struct BattleBench {
    CSampleGameFolder game;
    std::vector<BattleBenchFight> fights;
    int64_t steps = 0; // the steps of all fights together

    // Each call builds the same default scenario anew, so ids gathered from one map also name the
    // stacks of the next. Stops the program on failure, so callers need no null check.
    static std::unique_ptr<CNorvastScenarioMap> Map() {
        std::string error;
        std::unique_ptr<CNorvastScenarioMap> map = CSampleScenarioBuilder().Build(error);
        if (!map) {
            std::fprintf(stderr, "the sample scenario cannot be built: %s\n", error.c_str());
            std::abort();
        }
        return map;
    }

    // One fight on `map`; the number of steps it took, -1 when it did not end.
    static int Fight(CNorvastScenarioMap& map, const BattleBenchFight& fight) {
        // Seeding comes before the record and the driver are set up, so a fight's random draws do
        // not depend on the fights run before it.
        SeedRandom(fight.seed);
        CBattleState state;
        state.Init(&map, fight.attacker, fight.defender, EstimateBattleSideStrength);
        BattleBenchSink sink;
        CBattleDriver driver(&map, state, sink);
        int steps = 0;
        // The callback runs once per step and only counts. A battle that ends after 37 steps gives
        // 37; one that Run reports as not over gives -1, whatever was counted.
        const bool over = driver.Run(100000, [&] { ++steps; });
        return over ? steps : -1;
    }

    void Prepare() {
        std::string error;
        if (!game.Build("bench_battle", error)) {
            std::fprintf(stderr, "the sample game cannot be built: %s\n", error.c_str());
            std::abort();
        }
        std::unique_ptr<CNorvastScenarioMap> probe = Map();
        std::vector<CNorvastID> stacks;
        for (iterator_omap it(probe.get(), kIdTypeStack); !it.IsEnd(); it.Next()) {
            const CNorvastID id = *it.GetId();
            const CNorUnitGroup* group = GetUnitGroupOf(probe.get(), id);
            const CNorvastID owner = GetOwnerIdOf(probe.get(), id);
            // The null test must stay first, since the count takes the group. Stacks with no
            // living unit or with a human owner are left out.
            if (group && CountLivingUnits(probe.get(), group) > 0 && !IsHumanPlayer(owner, probe.get()))
                stacks.push_back(id);
        }
        // Pairs are ordered, so each stack both attacks and defends against every other: 3 stacks
        // give 3 * 2 * 4 = 24 fights.
        for (uint32_t seed = 1; seed <= 4; ++seed)
            for (const CNorvastID& a : stacks)
                for (const CNorvastID& d : stacks)
                    if (a != d) fights.push_back({a, d, seed});
        for (const BattleBenchFight& fight : fights) {
            // A new map per fight keeps the losses of one battle out of the next, as in the timed
            // loop.
            std::unique_ptr<CNorvastScenarioMap> map = Map();
            const int n = Fight(*map, fight);
            if (n < 0) {
                std::fprintf(stderr, "the battle %s against %s, seed %u, does not end\n",
                             fight.attacker.ToString().c_str(), fight.defender.ToString().c_str(),
                             fight.seed);
                std::abort();
            }
            steps += n;
        }
        std::printf("%zu battles between %zu sample stacks, %lld steps\n", fights.size(), stacks.size(),
                    static_cast<long long>(steps));
    }
};

// Made on the first call and kept until the program exits, so the game folder outlasts every
// benchmark.
BattleBench& Bench() {
    static BattleBench bench;
    return bench;
}

void BM_Battles(benchmark::State& state) {
    const BattleBench& bench = Bench();
    for (auto _ : state)
        for (const BattleBenchFight& fight : bench.fights) {
            state.PauseTiming();
            std::unique_ptr<CNorvastScenarioMap> map = BattleBench::Map();
            state.ResumeTiming();
            benchmark::DoNotOptimize(BattleBench::Fight(*map, fight));
            state.PauseTiming();
            // Freed by hand while the timer is paused; left to the end of the scope, the map would
            // be destroyed after the timer resumes and be counted.
            map.reset();
            state.ResumeTiming();
        }
    // Items are battle steps: 10 iterations over 5000 steps count as 50000, the same measure as
    // the copy benchmark's.
    state.SetItemsProcessed(state.iterations() * bench.steps);
}

void BM_CopyRecordPerStep(benchmark::State& state) {
    const BattleBench& bench = Bench();
    CBattleState record;
    std::unique_ptr<CNorvastScenarioMap> map = BattleBench::Map();
    record.Init(map.get(), bench.fights.front().attacker, bench.fights.front().defender,
                EstimateBattleSideStrength);
    // Made once outside the loop, so only assignment into an existing record is timed.
    CBattleState copy;
    for (auto _ : state)
        for (int64_t i = 0; i < bench.steps; ++i) {
            copy = record;
            // This and the memory clobber keep the compiler from dropping copies that nothing
            // reads.
            benchmark::DoNotOptimize(copy);
            benchmark::ClobberMemory();
        }
    state.SetItemsProcessed(state.iterations() * bench.steps);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Comes before the run because the benchmarks take their fights and step count from it.
    Bench().Prepare();
    benchmark::RegisterBenchmark("BM_Battles", BM_Battles)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_CopyRecordPerStep", BM_CopyRecordPerStep)->Unit(benchmark::kMillisecond);
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios("BM_CopyRecordPerStep", {"BM_Battles"});
    benchmark::Shutdown();
    return 0;
}
