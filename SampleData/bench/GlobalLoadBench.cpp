// The whole global-data load (six steps, every table of the sample set opened from disk) against
// reading the same files' bytes raw, in the same run. The ratio is printed at the end.
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalDataLoader.h"
#include "KyDbf/CDBEnvironmentFactory.h"
#include "SampleData/SampleDataBuilder.h"
#include "TestSupport/KyBenchRatio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string& GameDir() {
    static std::string dir;
    return dir;
}

void BuildGame() {
    char folder[] = "/tmp/bench_globals_XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    GameDir() = folder;
    std::string error;
    if (!BuildSampleGame(SampleDataSourceDir(), GameDir(), "", error)) {
        std::fprintf(stderr, "cannot build the sample data: %s\n", error.c_str());
        std::abort();
    }
}

void BM_GlobalDataLoad(benchmark::State& state) {
    const std::string globals = GameDir() + "/Globals";
    for (auto _ : state) {
        GlobalDataResetForTests();
        // A new environment per load: the last user's going closes the cached tables, so every
        // load opens its tables from disk.
        std::unique_ptr<IDBenvironment> env(CDBEnvironmentFactory(""));
        b_s message;
        int code = 1;
        while (code == 1)
            code = GlobalDataLoad(message, globals.c_str(), env.get());
        if (code != 0) {
            state.SkipWithError(message.c_str());
            break;
        }
        benchmark::DoNotOptimize(GlobalDataGet());
    }
}
BENCHMARK(BM_GlobalDataLoad)->Unit(benchmark::kMillisecond);

void BM_ReadFilesRaw(benchmark::State& state) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(GameDir() + "/Globals"))
        files.push_back(e.path());
    for (auto _ : state) {
        size_t total = 0;
        for (const auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            total += bytes.size();
            benchmark::DoNotOptimize(bytes.data());
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadFilesRaw)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    int rc = kytest::RunRatioBenchmarks(argc, argv, BuildGame, "BM_ReadFilesRaw", {"BM_GlobalDataLoad"});
    std::error_code ec;
    std::filesystem::remove_all(GameDir(), ec);
    return rc;
}
