// The sample scenario and the large scenario saved to and loaded from the scenario tables and a
// message, against the same scenario saved to and loaded from a scenario file, in the same run.
// Each iteration writes and then reads back; the tables hold the other sample scenarios beside it,
// as the game folder's do. Before timing, the large scenario must come back from each with the
// records it was written with; the program stops with the difference when it does not. The last
// lines give the ratios of the tables and of the message to the file.
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleRoundTrip.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "TestSupport/KyBenchRatio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TablesBench {
    CSampleGameFolder game;
    std::unique_ptr<CNorvastScenarioMap> maps[2]; // the sample and the large scenario
    std::string filePath;

    void Prepare() {
        std::string error;
        if (!game.Build("bench_sampletables", error)) {
            std::fprintf(stderr, "the sample game cannot be built: %s\n", error.c_str());
            std::abort();
        }
        const CSampleScenarioContent contents[2] = {CSampleScenarioBuilder::SampleContent(),
                                                    CSampleScenarioBuilder::LargeContent()};
        for (int i = 0; i < 2; ++i) {
            if (!(maps[i] = CSampleScenarioBuilder(contents[i]).Build(error))) {
                std::fprintf(stderr, "a scenario cannot be built: %s\n", error.c_str());
                std::abort();
            }
            std::printf("scenario %s, %d objects\n", maps[i]->GetId().ToString().c_str(),
                        maps[i]->GetObjectCount());
        }
        if (!CheckRoundTrips(*maps[1], game.ScensPath(), error)) {
            std::fprintf(stderr, "the large scenario does not round-trip: %s\n", error.c_str());
            std::abort();
        }
        std::printf("the large scenario round-trips through the file, the tables and a message\n");
        filePath = game.Path() + "/bench.sg";
    }
};

TablesBench& Bench() {
    static TablesBench bench;
    return bench;
}

void BM_TablesWriteRead(benchmark::State& state, int which) {
    TablesBench& b = Bench();
    CNorvastScenarioMap& map = *b.maps[which];
    std::string error;
    for (auto _ : state) {
        if (!WriteScenarioTables(map, b.game.ScensPath(), error)) state.SkipWithError(error.c_str());
        CNorvastScenarioMap read(map.GetId());
        if (!LoadScenarioTables(read, b.game.ScensPath(), error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(read.GetObjectCount());
    }
}

void BM_MessageWriteRead(benchmark::State& state, int which) {
    CNorvastScenarioMap& map = *Bench().maps[which];
    std::string error;
    std::vector<uint8_t> message;
    for (auto _ : state) {
        message.clear();
        if (!WriteScenarioMessage(map, message, error)) state.SkipWithError(error.c_str());
        CNorvastScenarioMap read(map.GetId());
        if (!LoadScenarioMessage(read, message.data(), message.size(), error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(read.GetObjectCount());
    }
}

void BM_FileWriteRead(benchmark::State& state, int which) {
    TablesBench& b = Bench();
    CNorvastScenarioMap& map = *b.maps[which];
    std::string error;
    for (auto _ : state) {
        if (!WriteScenarioFile(map, b.filePath, error)) state.SkipWithError(error.c_str());
        CNorvastScenarioMap read(map.GetId());
        if (!LoadScenarioFile(read, b.filePath, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(read.GetObjectCount());
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Bench().Prepare();
    const char* names[2] = {"Sample", "Large"};
    for (int i = 0; i < 2; ++i) {
        const std::string n = names[i];
        benchmark::RegisterBenchmark(("BM_TablesWriteRead" + n).c_str(), BM_TablesWriteRead, i);
        benchmark::RegisterBenchmark(("BM_MessageWriteRead" + n).c_str(), BM_MessageWriteRead, i);
        benchmark::RegisterBenchmark(("BM_FileWriteRead" + n).c_str(), BM_FileWriteRead, i);
    }
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : names) {
        const std::string n = name;
        reporter.PrintRatios(("BM_FileWriteRead" + n).c_str(),
                             {"BM_TablesWriteRead" + n, "BM_MessageWriteRead" + n});
    }
    benchmark::Shutdown();
    // The maps go before the process's global data, which their units' modifier chains refer to.
    for (auto& map : Bench().maps)
        map.reset();
    return 0;
}
