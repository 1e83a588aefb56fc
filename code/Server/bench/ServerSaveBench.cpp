// Saving and loading a running game of the large scenario, computer players in every seat but the
// host's, against the file environment's own save and load of the same map: what the server adds
// (summary block, computer players' state, player table, load checks) over the objects' streaming.
// The computer players' states hold what a turn's play leaves in them: a strategic memory record for
// each foreign stack and fortification, an outcome for each own stack and a blocker record for each.
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "Server/CNorServerLogic.h"
#include "Server/CServerAiHandle.h"
#include "ai/AiLayers.h"
#include "ai/AiPlayer.h"
#include "ai/AiPlayerHandle.h"
#include "ai/AiSavedRecords.h"
#include "ai/CAiBlockingStacks.h"
#include "TestSupport/KyBenchRatio.h"

#include "Network2/CNetMsg.h"
#include "Protocol/LobbyMsgs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSaveBenchHost = 2;

struct SaveBench {
    CSampleGameFolder game;
    std::unique_ptr<CNorvastScenarioMap> map;
    std::unique_ptr<CNorServerLogic> logic;
    std::string scenarioFile;
    std::string saveFile;
    std::string mapFile;

    static void Fail(const char* what, const std::string& error) {
        std::fprintf(stderr, "%s: %s\n", what, error.c_str());
        std::abort();
    }
    template <class Msg>
    bool Send(Msg& msg) {
        CStreamBits stream;
        return FrameNetMsg(msg, stream) && logic->DispatchRequest(stream.GetData(), kSaveBenchHost);
    }
    void Prepare() {
        std::string error;
        if (!game.Build("bench_serversave", error) ||
            !(map = CSampleScenarioBuilder(CSampleScenarioBuilder::LargeContent()).Build(error)))
            Fail("the large scenario cannot be built", error);
        scenarioFile = game.Path() + "/Large.sg";
        mapFile = game.Path() + "/LargeMap.sg";
        if (!WriteScenarioFile(*map, scenarioFile, error))
            Fail("the large scenario cannot be written", error);
        // The host takes the human seat; every other seat is a computer player's.
        logic = std::make_unique<CNorServerLogic>(nullptr, true, false, 3);
        logic->SetGameFolder(game.Path());
        if (!logic->LoadGame(scenarioFile.c_str(), CNorvastID(), true, false))
            Fail("the large scenario does not load", "");
        logic->OnPlayerJoined(kSaveBenchHost);
        CMenusReqRaceMsg human;
        human.race = LRaceCategory::L_HUMAN;
        CMenusReqStartGameMsg start;
        if (!Send(human) || !Send(start)) Fail("the game does not start", "");
        FillComputerPlayers();
        saveFile = logic->GetSaveFolder() + "/Large.sg";
        if (!logic->SaveGame("Large", 0, "", 0, kSaveBenchHost)) Fail("the game does not save", "");
        std::printf("large scenario: %d objects, %zu seats, %zu bytes of computer players' state\n",
                    logic->GetObjectMap()->GetObjectCount(), logic->GetPlayerTable().size(), aiStateBytes);
    }
    // Each computer player remembers every foreign stack (its strength) and fortification, has an
    // outcome of its turn for each own stack against a foreign one, and a blocker record for each.
    void FillComputerPlayers() {
        const INorvastObjectMap* objects = logic->GetObjectMap();
        for (const auto& handle : logic->GetAiHandles()) {
            auto* played = dynamic_cast<CServerAiHandle*>(handle.get());
            if (!played || !played->IsOn()) continue;
            AiPlayer& ai = played->GetAiHandle().GetAiPlayer();
            const CNorvastID& self = played->GetPlayer();
            std::vector<const CNorStack*> own, foreign;
            for (iterator_omap it(objects, kIdTypeStack); !it.IsEnd(); it.Next())
                if (const CNorStack* stack = GetStack(objects, *it.GetId()))
                    (stack->GetOwner() == self ? own : foreign).push_back(stack);
            for (const CNorStack* stack : foreign)
                ai.GetStrategic().GetMemory().Set(stack->GetId(), 100 * stack->GetGroup().GetUnitCount(), 0);
            for (iterator_omap it(objects, kIdTypeFortification); !it.IsEnd(); it.Next())
                if (const CFortification* fort = GetFortification(objects, *it.GetId());
                    fort && fort->GetOwner() != self)
                    ai.GetStrategic().GetMemory().Set(fort->GetId(), 50, 1);
            if (foreign.empty()) continue;
            for (size_t i = 0; i < own.size(); ++i) {
                const CNorStack* target = foreign[i % foreign.size()];
                ai.GetTactic().GetOutcomeHistory().Record(own[i]->GetId(), target->GetId(),
                                                          target->GetPosition(), 1, 2 + int32_t(i % 3));
                ai.GetBlockingStacks().Insert({target->GetId(), own[i]->GetId(), 1 + int32_t(i % 4), 1});
            }
        }
        CStreamBits state;
        for (const auto& handle : logic->GetAiHandles())
            if (!handle->Stream(state, AiPlayerHandle::kSaveVersion))
                Fail("a computer player's state does not stream", "");
        aiStateBytes = size_t(state.GetSize());
    }
    size_t aiStateBytes = 0;
};

SaveBench& Bench() {
    static SaveBench bench;
    return bench;
}

void BM_SaveGame(benchmark::State& state) {
    SaveBench& b = Bench();
    for (auto _ : state)
        if (!b.logic->SaveGame("Large", 0, "", 0, kSaveBenchHost)) state.SkipWithError("the save is refused");
}

void BM_SaveMapFile(benchmark::State& state) {
    SaveBench& b = Bench();
    std::string error;
    for (auto _ : state)
        if (!WriteScenarioFile(*b.logic->GetObjectMap(), b.mapFile, error))
            state.SkipWithError(error.c_str());
}

void BM_LoadGame(benchmark::State& state) {
    SaveBench& b = Bench();
    for (auto _ : state) {
        CNorServerLogic logic(nullptr, true, false, 3);
        logic.SetGameFolder(b.game.Path());
        if (!logic.LoadGame(b.saveFile.c_str(), CNorvastID(), false, false))
            state.SkipWithError("the save does not load");
    }
}

void BM_LoadMapFile(benchmark::State& state) {
    SaveBench& b = Bench();
    std::string error;
    for (auto _ : state) {
        CNorvastScenarioMap map(b.logic->GetObjectMap()->GetId());
        if (!LoadScenarioFile(map, b.saveFile, error)) state.SkipWithError(error.c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Bench().Prepare();
    benchmark::RegisterBenchmark("BM_SaveGame", BM_SaveGame)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SaveMapFile", BM_SaveMapFile)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LoadGame", BM_LoadGame)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LoadMapFile", BM_LoadMapFile)->Unit(benchmark::kMillisecond);
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    reporter.PrintRatio("BM_SaveGame", "BM_SaveMapFile");
    reporter.PrintRatio("BM_LoadGame", "BM_LoadMapFile");
    benchmark::Shutdown();
    // The maps go before the process's global data, which their units' modifier chains refer to.
    Bench().logic.reset();
    Bench().map.reset();
    return 0;
}
