// Seeded computer battles of the sample scenario through the server, from the start to the end
// ("EndBattle"), every message going to a recording sink, against the battle driver's run of the
// same battles with the same draws; each battle is rolled back after it.
#include "Battle/CBatLogic.h"
#include "Battle/CBattleDriver.h"
#include "BattleRecord/BattleRandom.h"
#include "BattleRecord/CBattleState.h"
#include "Protocol/CCommandMsg.h"
#include "Rules/BattleStrength.h"
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/Common/CChangeBatch.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupHolders.h"
#include "Server/CServerBattles.h"
#include "Server/INorMsgSender.h"
#include "TestSupport/KyBenchRatio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The same draws for both runs of a battle.
class SeededBattleRandom : public IBattleRandom {
public:
    explicit SeededBattleRandom(uint32_t seed) : m_state(seed) {}
    uint32_t Draw(uint32_t n, bool) override {
        m_state = m_state * 1664525u + 1013904223u;
        return n ? (m_state >> 8) % n : 0;
    }

private:
    uint32_t m_state;
};

// Keeps the type of every command sent and counts the ends; the driver's results go here too.
class RecordingSink : public INorMsgSender, public CBatLogic::IResultSender {
public:
    bool SendRefresh() override { return true; }
    bool SendTo(CCommandMsg& command, const CNorvastID& player, bool refreshAfter) override {
        command.SetPlayer(player);
        return SendCommand(command, refreshAfter);
    }
    bool SendCommand(CCommandMsg& command, bool) override {
        types.push_back(command.GetType());
        return true;
    }
    bool StartBattle(bool, const CNorvastID&, const CNorvastID&) override { return true; }
    bool EndBattle(CBatLogic&, const CBattleState&) override {
        ++ends;
        return true;
    }
    bool SetDelayedEnd(bool) override { return true; }
    bool ScenarioWon(const CNorvastID&) override { return true; }
    bool CheckScenarioEnd() override { return true; }
    void Send(INorvastObjectMap*, CBattleState*, const CBatActionResult&, const LAttackClass&) override {
        types.push_back(-1);
    }

    std::vector<int32_t> types;
    int ends = 0;
};

struct ServerBattleBench {
    CSampleGameFolder game;
    std::unique_ptr<CNorvastScenarioMap> map;
    std::vector<std::pair<CNorvastID, CNorvastID>> battles;

    void Prepare() {
        std::string error;
        if (!game.Build("bench_serverbattle", error) || !(map = CSampleScenarioBuilder().Build(error))) {
            std::fprintf(stderr, "the sample scenario cannot be built: %s\n", error.c_str());
            std::abort();
        }
        // Every side is the computer's, so that no battle waits for a choice.
        std::vector<CNorvastID> players;
        for (iterator_omap walk(map.get(), kIdTypePlayer); !walk.IsEnd(); walk.Next())
            players.push_back(*walk.GetId());
        for (const CNorvastID& player : players)
            VisitorChangePlayerType(player, false, map.get(), kVisitorApply);
        std::vector<CNorvastID> stacks;
        for (iterator_omap walk(map.get(), kIdTypeStack); !walk.IsEnd(); walk.Next())
            if (const CNorStack* stack = GetStack(map.get(), *walk.GetId());
                stack && !stack->IsInside() && QueryUnitGroupOf(map.get(), *walk.GetId()) > 0)
                stacks.push_back(*walk.GetId());
        for (size_t i = 0; i + 1 < stacks.size(); i += 2)
            battles.emplace_back(stacks[i], stacks[i + 1]);
        if (battles.empty()) {
            std::fprintf(stderr, "the sample scenario has no two stacks to fight\n");
            std::abort();
        }
        std::printf("sample scenario: %zu battles\n", battles.size());
    }
};

ServerBattleBench& Bench() {
    static ServerBattleBench bench;
    return bench;
}

// Every battle of the bench once per iteration, each with its own draws, rolled back after it.
template <class Fight>
void RunEveryBattle(benchmark::State& state, Fight fight) {
    ServerBattleBench& b = Bench();
    for (auto _ : state) {
        uint32_t seed = 1;
        for (const auto& [attacker, defender] : b.battles) {
            SeededBattleRandom random(seed++);
            CBattleRandomScope scope(random);
            CChangeBatch batch(b.map.get());
            RecordingSink sink;
            fight(*b.map, attacker, defender, sink);
            benchmark::DoNotOptimize(sink.types.data());
        }
    }
}

void BM_ServerBattles(benchmark::State& state) {
    RunEveryBattle(state, [](CNorvastScenarioMap& map, const CNorvastID& attacker, const CNorvastID& defender,
                             RecordingSink& sink) {
        CServerBattles(sink).StartBattle(map, false, attacker, defender, false);
    });
}

void BM_DriverBattles(benchmark::State& state) {
    RunEveryBattle(state, [](CNorvastScenarioMap& map, const CNorvastID& attacker, const CNorvastID& defender,
                             RecordingSink& sink) {
        CBattleState battle;
        battle.Init(&map, attacker, defender, &EstimateBattleSideStrength);
        CBattleDriver(&map, battle, sink).Run(100000);
    });
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Bench().Prepare();
    benchmark::RegisterBenchmark("BM_ServerBattles", BM_ServerBattles)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_DriverBattles", BM_DriverBattles)->Unit(benchmark::kMicrosecond);
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    reporter.PrintRatio("BM_ServerBattles", "BM_DriverBattles");
    benchmark::Shutdown();
    // The map goes before the process's global data, which its units' modifier chains refer to.
    Bench().map.reset();
    return 0;
}
