// The server's two costs that grow with the scenario, on the large scenario: the catch-up of a player
// entering the game (every object in refreshes within the message size, each framed as the server
// sends it) against streaming the same objects into one buffer; and preparing a game from the
// scenario tables against preparing it from the same scenario as a file.
#include "KyBase/CKyStream.h"
#include "Network2/CNetMsg.h"
#include "Protocol/CRefreshInfo.h"
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "Server/CNorServerLogic.h"
#include "Server/ServerRefresh.h"
#include "TestSupport/KyBenchRatio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

struct CatchUpBench {
    CSampleGameFolder game;
    std::unique_ptr<CNorvastScenarioMap> map;
    std::string file;
    std::unique_ptr<uint8_t[]> buffer = std::make_unique<uint8_t[]>(kNetMsgMaxSize);

    void Prepare() {
        std::string error;
        if (!game.Build("bench_servercatchup", error) ||
            !(map = CSampleScenarioBuilder(CSampleScenarioBuilder::LargeContent()).Build(error))) {
            std::fprintf(stderr, "the large scenario cannot be built: %s\n", error.c_str());
            std::abort();
        }
        file = game.Path() + "/Large.sg";
        if (!WriteScenarioFile(*map, file, error) || !WriteScenarioTables(*map, game.ScensPath(), error)) {
            std::fprintf(stderr, "the large scenario cannot be written: %s\n", error.c_str());
            std::abort();
        }
        std::printf("large scenario: %d objects\n", map->GetObjectCount());
    }
};

CatchUpBench& Bench() {
    static CatchUpBench bench;
    return bench;
}

void BM_CatchUp(benchmark::State& state) {
    CatchUpBench& b = Bench();
    for (auto _ : state) {
        int64_t bytes = 0;
        const bool ok = SendScenarioCatchUp(*b.map, [&](CRefreshInfo& refresh) {
            CStreamBits stream(b.buffer.get(), int32_t(kNetMsgMaxSize));
            if (!FrameNetMsg(refresh, stream)) return false;
            bytes += stream.GetSize();
            return true;
        });
        if (!ok) state.SkipWithError("a refresh did not frame");
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_StreamOneBuffer(benchmark::State& state) {
    CatchUpBench& b = Bench();
    std::vector<uint8_t> message;
    std::string error;
    for (auto _ : state) {
        if (!WriteScenarioMessage(*b.map, message, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(message.data());
    }
}

void BM_LoadScenarioFromDb(benchmark::State& state) {
    CatchUpBench& b = Bench();
    for (auto _ : state) {
        CNorServerLogic logic(nullptr, false, false, 3);
        logic.SetGameFolder(b.game.Path());
        if (!logic.LoadScenarioFromDb(b.map->GetId(), CNorvastID(), true))
            state.SkipWithError("the tables do not load");
    }
}

void BM_LoadGameFile(benchmark::State& state) {
    CatchUpBench& b = Bench();
    for (auto _ : state) {
        CNorServerLogic logic(nullptr, false, false, 3);
        logic.SetGameFolder(b.game.Path());
        if (!logic.LoadGame(b.file.c_str(), CNorvastID(), true, false))
            state.SkipWithError("the file does not load");
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Bench().Prepare();
    benchmark::RegisterBenchmark("BM_CatchUp", BM_CatchUp)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_StreamOneBuffer", BM_StreamOneBuffer)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LoadScenarioFromDb", BM_LoadScenarioFromDb)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LoadGameFile", BM_LoadGameFile)->Unit(benchmark::kMillisecond);
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    reporter.PrintRatio("BM_CatchUp", "BM_StreamOneBuffer");
    reporter.PrintRatio("BM_LoadScenarioFromDb", "BM_LoadGameFile");
    benchmark::Shutdown();
    // The map goes before the process's global data, which its units' modifier chains refer to.
    Bench().map.reset();
    return 0;
}
