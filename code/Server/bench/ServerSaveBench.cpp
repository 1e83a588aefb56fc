// Saving and loading a running game of the large scenario, computer players in every seat but the
// host's, against the file environment's own save and load of the same map: what the server adds
// (summary block, computer players' state, player table, load checks) over the objects' streaming.
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "Server/CNorServerLogic.h"
#include "TestSupport/KyBenchRatio.h"

#include "Network2/CNetMsg.h"
#include "Protocol/LobbyMsgs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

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
        saveFile = logic->GetSaveFolder() + "/Large.sg";
        if (!logic->SaveGame("Large", 0, "", 0, kSaveBenchHost)) Fail("the game does not save", "");
        std::printf("large scenario: %d objects, %zu seats\n", logic->GetObjectMap()->GetObjectCount(),
                    logic->GetPlayerTable().size());
    }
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
