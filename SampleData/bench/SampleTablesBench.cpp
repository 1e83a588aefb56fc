// The sample scenario and the large scenario saved to and loaded from the scenario tables, against
// the same scenario saved to and loaded from a scenario file, in the same run; and written to and
// read from a message against the file's write and read. The tables hold the other sample scenarios
// beside it, as the game folder's do; each save overwrites the rows of the one before, and each load reads
// tables saved a while before, as a game does. Before
// timing, the large scenario must come back from each with the records it was written with; the
// program stops with the difference when it does not. The last lines give the ratios: the tables'
// save and load against the file's (bar 3 each), and how far the sample's ratio and the large
// scenario's lie apart (bar 1.5): the tables' cost grows as the file's does. The bars take the two
// timed in turns (kytest::RegisterInTurns), the lines without a bar the benchmarks timed apart.
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleRoundTrip.h"
#include "SampleData/SampleScenarioFile.h"
#include "PlatformDbf/KyDbfFile.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "TestSupport/KyBenchRatio.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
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
        // The check writes the large scenario into a copy of the tables, so that the sample is
        // timed on tables that hold the sample scenarios only, as the game folder's do.
        const std::string checkFolder = game.Path() + "/CheckScens";
        std::error_code copyError;
        std::filesystem::copy(game.ScensPath(), checkFolder, std::filesystem::copy_options::recursive,
                              copyError);
        if (copyError) {
            std::fprintf(stderr, "the tables cannot be copied: %s\n", copyError.message().c_str());
            std::abort();
        }
        if (!CheckRoundTrips(*maps[1], checkFolder, error)) {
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

void BM_TablesSave(benchmark::State& state, int which) {
    TablesBench& b = Bench();
    CNorvastScenarioMap& map = *b.maps[which];
    std::string error;
    // Written once before timing, so that every timed save overwrites the rows of the one before.
    if (!WriteScenarioTables(map, b.game.ScensPath(), error)) state.SkipWithError(error.c_str());
    for (auto _ : state)
        if (!WriteScenarioTables(map, b.game.ScensPath(), error)) state.SkipWithError(error.c_str());
}

// Waits until every table of `folder` has settled: its last change lies the engine's settling time
// before the clock that stamps changes, so that a read from then on may keep what it read.
void WaitTablesSettled(const std::string& folder) {
    int64_t last = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        struct stat st;
        if (::stat(entry.path().c_str(), &st) == 0)
            last = std::max(last, int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec);
    }
    const int64_t settled = last + ky::DbfFile::SnapshotSettle();
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec > settled) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void BM_TablesLoad(benchmark::State& state, int which) {
    TablesBench& b = Bench();
    CNorvastScenarioMap& map = *b.maps[which];
    std::string error;
    // The scenario is loaded from tables saved some time before, as a game loads them: an open of a
    // table that has settled takes what the open before it read.
    if (!WriteScenarioTables(map, b.game.ScensPath(), error)) state.SkipWithError(error.c_str());
    WaitTablesSettled(b.game.ScensPath());
    for (auto _ : state) {
        CNorvastScenarioMap read(map.GetId());
        if (!LoadScenarioTables(read, b.game.ScensPath(), error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(read.GetObjectCount());
    }
}

void BM_FileSave(benchmark::State& state, int which) {
    TablesBench& b = Bench();
    CNorvastScenarioMap& map = *b.maps[which];
    std::string error;
    for (auto _ : state)
        if (!WriteScenarioFile(map, b.filePath, error)) state.SkipWithError(error.c_str());
}

void BM_FileLoad(benchmark::State& state, int which) {
    TablesBench& b = Bench();
    CNorvastScenarioMap& map = *b.maps[which];
    std::string error;
    if (!WriteScenarioFile(map, b.filePath, error)) state.SkipWithError(error.c_str());
    for (auto _ : state) {
        CNorvastScenarioMap read(map.GetId());
        if (!LoadScenarioFile(read, b.filePath, error)) state.SkipWithError(error.c_str());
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

// The steps the bars compare, each once, for the benchmarks timed in turns.
bool TablesSave(int which) {
    std::string error;
    return WriteScenarioTables(*Bench().maps[which], Bench().game.ScensPath(), error);
}

bool TablesLoad(int which) {
    std::string error;
    CNorvastScenarioMap read(Bench().maps[which]->GetId());
    return LoadScenarioTables(read, Bench().game.ScensPath(), error) && read.GetObjectCount() > 0;
}

bool FileSave(int which) {
    std::string error;
    return WriteScenarioFile(*Bench().maps[which], Bench().filePath, error);
}

bool FileLoad(int which) {
    std::string error;
    CNorvastScenarioMap read(Bench().maps[which]->GetId());
    return LoadScenarioFile(read, Bench().filePath, error) && read.GetObjectCount() > 0;
}

// The name of the benchmark that times a tables step against the file's in turns.
std::string InTurns(const char* step, const std::string& scenario) {
    return std::string("BM_Tables") + step + scenario + "_vs_File" + step + scenario;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Bench().Prepare();
    const char* names[2] = {"Sample", "Large"};
    for (int i = 0; i < 2; ++i) {
        const std::string n = names[i];
        using Run = void (*)(benchmark::State&, int);
        const std::pair<const char*, Run> runs[] = {{"BM_TablesSave", BM_TablesSave},
                                                    {"BM_FileSave", BM_FileSave},
                                                    {"BM_TablesLoad", BM_TablesLoad},
                                                    {"BM_FileLoad", BM_FileLoad},
                                                    {"BM_MessageWriteRead", BM_MessageWriteRead},
                                                    {"BM_FileWriteRead", BM_FileWriteRead}};
        for (const auto& [name, run] : runs)
            benchmark::RegisterBenchmark((name + n).c_str(), run, i)->Unit(benchmark::kMillisecond);
        kytest::RegisterInTurns(InTurns("Save", n), {.measured = [i] { return TablesSave(i); },
                                                     .baseline = [i] { return FileSave(i); }});
        // Loads read tables saved a while before and the file written once, as the loads timed apart.
        kytest::RegisterInTurns(InTurns("Load", n), {.measured = [i] { return TablesLoad(i); },
                                                     .baseline = [i] { return FileLoad(i); },
                                                     .prepare =
                                                         [i] {
                                                             if (!TablesSave(i) || !FileSave(i)) return false;
                                                             WaitTablesSettled(Bench().game.ScensPath());
                                                             return true;
                                                         }});
    }
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    // Bars on the large scenario; the sample's ratio is to lie within 1.5 of the large one's, so
    // that the tables' cost grows with the objects as the file's does.
    constexpr double kTablesBar = 3.0;
    constexpr double kAgreementBar = 1.5;
    for (const char* step : {"Save", "Load"}) {
        double ratios[2] = {};
        for (int i = 0; i < 2; ++i) {
            const std::string n = names[i];
            const std::string tables = std::string("BM_Tables") + step + n,
                              file = std::string("BM_File") + step + n;
            reporter.PrintRatio(tables, file);
            ratios[i] = reporter.PrintRatioInTurns(InTurns(step, n), tables, file, i == 1 ? kTablesBar : 0);
        }
        kytest::RatioReporter::PrintAgreement(std::string("tables/file ") + step, names[0], ratios[0],
                                              names[1], ratios[1], kAgreementBar);
    }
    for (const char* name : names) {
        const std::string n = name;
        reporter.PrintRatios(("BM_FileWriteRead" + n).c_str(), {"BM_MessageWriteRead" + n});
    }
    benchmark::Shutdown();
    // The maps go before the process's global data, which their units' modifier chains refer to.
    for (auto& map : Bench().maps)
        map.reset();
    return 0;
}
