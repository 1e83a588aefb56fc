// Saving and loading the sample scenario through the file environment (the save with its summary
// filled), against writing and reading the same bytes raw, in the same run. The last lines give
// the two ratios.
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "TestSupport/KyBenchRatio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

struct SampleBench {
    CSampleGameFolder game;
    std::unique_ptr<CNorvastScenarioMap> map;
    std::string savePath;
    std::string rawPath;
    std::vector<uint8_t> bytes; // the sample file, for the raw baselines

    void Prepare() {
        std::string error;
        if (!game.Build("bench_samplescenario", error) || !(map = CSampleScenarioBuilder().Build(error))) {
            std::fprintf(stderr, "the sample scenario cannot be built: %s\n", error.c_str());
            std::abort();
        }
        savePath = game.Path() + "/saved.sg";
        rawPath = game.Path() + "/raw.sg";
        std::ifstream in(game.SampleFile(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (bytes.empty()) std::abort();
    }
};

SampleBench& Bench() {
    static SampleBench bench;
    return bench;
}

void BM_SaveSample(benchmark::State& state) {
    SampleBench& b = Bench();
    std::string error;
    for (auto _ : state)
        if (!WriteScenarioFile(*b.map, b.savePath, error)) state.SkipWithError(error.c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(b.bytes.size()));
}
BENCHMARK(BM_SaveSample);

void BM_LoadSample(benchmark::State& state) {
    SampleBench& b = Bench();
    std::string error;
    for (auto _ : state) {
        CNorvastScenarioMap map(b.map->GetId());
        if (!LoadScenarioFile(map, b.game.SampleFile(), error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(map.GetObjectCount());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(b.bytes.size()));
}
BENCHMARK(BM_LoadSample);

void BM_WriteSampleRaw(benchmark::State& state) {
    SampleBench& b = Bench();
    for (auto _ : state) {
        std::ofstream out(b.rawPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.bytes.data()),
                  static_cast<std::streamsize>(b.bytes.size()));
        if (!out) state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(b.bytes.size()));
}
BENCHMARK(BM_WriteSampleRaw);

void BM_ReadSampleRaw(benchmark::State& state) {
    SampleBench& b = Bench();
    std::vector<char> buffer(b.bytes.size());
    for (auto _ : state) {
        std::ifstream in(b.game.SampleFile(), std::ios::binary);
        if (!in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(b.bytes.size()));
}
BENCHMARK(BM_ReadSampleRaw);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Bench().Prepare();
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios("BM_WriteSampleRaw", {"BM_SaveSample"});
    reporter.PrintRatios("BM_ReadSampleRaw", {"BM_LoadSample"});
    benchmark::Shutdown();
    return 0;
}
