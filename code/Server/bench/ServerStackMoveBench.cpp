// A stack move on the large scenario: the whole "StackMove" chain of a 30-cell path (the move
// builders' walk with event evaluation and the effects applied, rolled back each time) against the
// route alone, checked over the same cells.
#include "KyBase/KyList.h"
#include "Rules/CStackMovePath.h"
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/Common/CChangeBatch.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "Server/EventMgr/EffectList.h"
#include "Server/EventMgr/StackMoveBuilders.h"
#include "Server/INorMsgSender.h"
#include "Server/ServerActionDefaults.h"
#include "TestSupport/KyBenchRatio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Counts steps, not points: the stored path also holds the cell the stack starts from, so a
// 30-cell move has 31 points.
constexpr size_t kMoveCells = 30;

// Tells nobody: the chain's messages are not what is measured.
class SilentSender : public INorMsgSender {
public:
    // This and the other overrides answer true, so an effect never sees a failed send, and a
    // battle reported as started is not fought.
    bool SendRefresh() override { return true; }
    bool SendTo(CCommandMsg&, const CNorvastID&, bool) override { return true; }
    bool SendCommand(CCommandMsg&, bool) override { return true; }
    bool StartBattle(bool, const CNorvastID&, const CNorvastID&) override { return true; }
    bool EndBattle(CBatLogic&, const CBattleState&) override { return true; }
    bool SetDelayedEnd(bool) override { return true; }
    bool ScenarioWon(const CNorvastID&) override { return true; }
    bool CheckScenarioEnd() override { return true; }
};

// State shared by both benchmarks. Prepare fills it once before they run; they then only read
// stack, path and cells, so each iteration repeats the same move.
struct StackMoveBench {
    CSampleGameFolder game;
    std::unique_ptr<CNorvastScenarioMap> map;
    CNorvastID stack;
    KyVector<CRoutePoint> path;
    // The cells of path in the same order, pushed together with it, so that both benchmarks cover
    // one route.
    KyList<CKyPoint> cells;
    ServerEventList events;
    ServerNoEvents evaluator;
    SilentSender sender;

    void Prepare() {
        std::string error;
        if (!game.Build("bench_serverstackmove", error) ||
            !(map = CSampleScenarioBuilder(CSampleScenarioBuilder::LargeContent()).Build(error))) {
            std::fprintf(stderr, "the large scenario cannot be built: %s\n", error.c_str());
            std::abort();
        }
        // The first stack in the open with a route of at least 30 cells towards the map's far side.
        const int32_t side = 144;
        // The path doubles as the found flag: it is filled only from a route that is long enough,
        // and the walk over the stacks then stops.
        for (iterator_omap walk(map.get(), kIdTypeStack); !walk.IsEnd() && path.empty(); walk.Next()) {
            const auto* candidate = dynamic_cast<const CNorStack*>(walk.GetObject());
            if (!candidate || candidate->IsInside()) continue;
            const CKyPoint at = candidate->GetPosition();
            // Tries the stack's position mirrored across x, across y and across both. From (10,
            // 20) the goals are (133, 20), (10, 123) and (133, 123).
            for (const CKyPoint& far : {CKyPoint(side - 1 - at.x, at.y), CKyPoint(at.x, side - 1 - at.y),
                                        CKyPoint(side - 1 - at.x, side - 1 - at.y)}) {
                CStackMovePath route(map.get(), *walk.GetId(), far, false, false, CStackMovePath::kModePlain,
                                     false, false, false, false);
                // A route of 30 points has only 29 steps, so at least 31 points are needed.
                if (route.GetRoute().size() <= kMoveCells) continue;
                for (const CRoutePoint& point : route.GetRoute()) {
                    // Checked before the push, so a longer route is cut after its 31st point and
                    // the move ends there, not at the far goal.
                    if (path.size() > kMoveCells) break;
                    path.push_back(point);
                    cells.push_back(point.cell);
                }
                stack = *walk.GetId();
                break;
            }
        }
        // The benchmarks read the path's first and last points unchecked, so an empty path must
        // not get past here.
        if (path.empty()) {
            std::fprintf(stderr, "no stack of the large scenario has a route of %zu cells\n", kMoveCells);
            std::abort();
        }
        std::printf("large scenario: %d objects; the move: %zu cells\n", map->GetObjectCount(),
                    path.size() - 1);
    }
};

StackMoveBench& Bench() {
    static StackMoveBench bench;
    return bench;
}

void BM_StackMoveChain(benchmark::State& state) {
    StackMoveBench& b = Bench();
    const CKyPoint start = b.path[0].cell;
    const CKyPoint end = b.path.back().cell;
    for (auto _ : state) {
        // Declared before the effects and triggers, so it is destroyed after them; its rollback
        // puts the stack back at the start for the next iteration.
        CChangeBatch batch(b.map.get());
        MoveBuildContext context{*b.map, b.events, b.evaluator, CNorvastID(), true};
        EffectList effects;
        BuildStackMoveEffects(context, effects, b.stack, b.path, start, end);
        EffectTriggerList triggers;
        // Effects are applied in list order, and the first one to return false ends the pass.
        // AfterApply has its own loop, so it starts only when the applying is over.
        for (size_t i = 0; i < effects.Size(); ++i)
            if (!effects.At(i).Apply(*b.map, b.sender, triggers)) break;
        for (size_t i = 0; i < effects.Size(); ++i)
            effects.At(i).AfterApply(*b.map, b.sender, false);
        benchmark::DoNotOptimize(triggers.data());
    }
}

void BM_StackMovePath(benchmark::State& state) {
    StackMoveBench& b = Bench();
    for (auto _ : state) {
        // The route is built anew in each iteration because its construction is the work being
        // timed; reading the last node's value keeps the result in use.
        CStackMovePath route(b.map.get(), b.cells, b.stack, b.path.back().cell, false, true);
        benchmark::DoNotOptimize(route.GetLastNodeValue());
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Comes after the argument check, so a mistyped flag exits before the large scenario is built,
    // and before the run, which needs the path.
    Bench().Prepare();
    benchmark::RegisterBenchmark("BM_StackMoveChain", BM_StackMoveChain)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_StackMovePath", BM_StackMovePath)->Unit(benchmark::kMicrosecond);
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    // The names must match the registered ones, and the reporter has results only after the run.
    reporter.PrintRatio("BM_StackMoveChain", "BM_StackMovePath");
    benchmark::Shutdown();
    // The map goes before the process's global data, which its units' modifier chains refer to.
    Bench().map.reset();
    return 0;
}
