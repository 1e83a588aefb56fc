// The largest sample scenario (by its objects) saved to and loaded from the scenario tables, against
// the same scenario saved to and loaded from a scenario file, in the same run. Each iteration writes
// and then reads back; the tables hold the other sample scenario beside it, as the game folder's do.
// The last line gives the ratio of the tables to the file.
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "TestSupport/KyBenchRatio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct TablesBench {
    CSampleGameFolder game;
    std::unique_ptr<CNorvastScenarioMap> map;
    std::string filePath;

    void Prepare() {
        std::string error;
        if (!game.Build("bench_sampletables", error)) {
            std::fprintf(stderr, "the sample game cannot be built: %s\n", error.c_str());
            std::abort();
        }
        for (const CSampleScenarioContent& content :
             {CSampleScenarioBuilder::SampleContent(), CSampleScenarioBuilder::SecondContent()}) {
            std::unique_ptr<CNorvastScenarioMap> built = CSampleScenarioBuilder(content).Build(error);
            if (!built) {
                std::fprintf(stderr, "a sample scenario cannot be built: %s\n", error.c_str());
                std::abort();
            }
            if (!map || built->GetObjectCount() > map->GetObjectCount()) map = std::move(built);
        }
        filePath = game.Path() + "/bench.sg";
        std::printf("scenario %s, %d objects\n", map->GetId().ToString().c_str(), map->GetObjectCount());
    }
};

TablesBench& Bench() {
    static TablesBench bench;
    return bench;
}

void BM_TablesWriteRead(benchmark::State& state) {
    TablesBench& b = Bench();
    std::string error;
    for (auto _ : state) {
        if (!WriteScenarioTables(*b.map, b.game.ScensPath(), error)) state.SkipWithError(error.c_str());
        CNorvastScenarioMap read(b.map->GetId());
        if (!LoadScenarioTables(read, b.game.ScensPath(), error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(read.GetObjectCount());
    }
}
BENCHMARK(BM_TablesWriteRead);

void BM_FileWriteRead(benchmark::State& state) {
    TablesBench& b = Bench();
    std::string error;
    for (auto _ : state) {
        if (!WriteScenarioFile(*b.map, b.filePath, error)) state.SkipWithError(error.c_str());
        CNorvastScenarioMap read(b.map->GetId());
        if (!LoadScenarioFile(read, b.filePath, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(read.GetObjectCount());
    }
}
BENCHMARK(BM_FileWriteRead);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Bench().Prepare();
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios("BM_FileWriteRead", {"BM_TablesWriteRead"});
    benchmark::Shutdown();
    return 0;
}
