// Saving and loading the sample scenario and the large scenario through the file environment (the
// save with its summary filled), against writing and reading the same bytes raw through the system's calls,
// in the same run. Before timing, the large scenario must come back from a file, the tables and a message
// with the records it was written with; the program stops with the difference when it does not. The last
// lines give the ratios of each scenario with their bars (on the large scenario: the load at most
// 40 times the raw read, the save at most 6 times the raw write), and how far the sample's ratios
// lie from the large one's (bar 1.5). The bars take each step and its baseline timed in turns
// (kytest::RegisterInTurns), the lines without a bar the benchmarks timed apart. The files timed lie on a
// memory file system where the machine has one (/dev/shm): on a disk, replacing a file by a rename makes the
// kernel write the new one out at once, a wait of milliseconds that both the save and the raw write pay
// whatever their size, which would hide the program's own cost on the small file.
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleRoundTrip.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "TestSupport/KyBenchRatio.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct ScenarioCase {
    std::string name; // "Sample" or "Large"
    std::unique_ptr<CNorvastScenarioMap> map;
    std::string filePath; // the scenario written once, which the loads read
    std::string savePath;
    std::string rawPath;
    std::vector<uint8_t> bytes; // the file, for the raw baselines
};

struct SampleBench {
    CSampleGameFolder game;
    ScenarioCase cases[2];
    std::string timedFolder; // made on the memory file system, removed at the end; else empty

    ~SampleBench() {
        std::error_code ignored;
        if (!timedFolder.empty()) std::filesystem::remove_all(timedFolder, ignored);
    }

    // The folder of the files timed: a new one on the memory file system, or the game folder.
    std::string TimedFolder() {
        std::string pattern = "/dev/shm/bench_samplescenario_XXXXXX";
        std::error_code ignored;
        if (std::filesystem::is_directory("/dev/shm", ignored) && mkdtemp(pattern.data()))
            return timedFolder = pattern;
        return game.Path();
    }

    void Prepare() {
        std::string error;
        if (!game.Build("bench_samplescenario", error)) {
            std::fprintf(stderr, "the sample game cannot be built: %s\n", error.c_str());
            std::abort();
        }
        const CSampleScenarioContent contents[2] = {CSampleScenarioBuilder::SampleContent(),
                                                    CSampleScenarioBuilder::LargeContent()};
        const char* names[2] = {"Sample", "Large"};
        const std::string folder = TimedFolder();
        std::printf("the files timed lie in %s\n", folder.c_str());
        for (int i = 0; i < 2; ++i) {
            ScenarioCase& c = cases[i];
            c.name = names[i];
            c.filePath = folder + "/" + c.name + ".sg";
            c.savePath = folder + "/saved" + c.name + ".sg";
            c.rawPath = folder + "/raw" + c.name + ".sg";
            if (!(c.map = CSampleScenarioBuilder(contents[i]).Build(error)) ||
                !WriteScenarioFile(*c.map, c.filePath, error)) {
                std::fprintf(stderr, "the %s scenario cannot be built: %s\n", names[i], error.c_str());
                std::abort();
            }
            std::ifstream in(c.filePath, std::ios::binary);
            c.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (c.bytes.empty()) std::abort();
            std::printf("%s scenario: %d objects, %zu bytes\n", names[i], c.map->GetObjectCount(),
                        c.bytes.size());
        }
        if (!CheckRoundTrips(*cases[1].map, game.ScensPath(), error)) {
            std::fprintf(stderr, "the large scenario does not round-trip: %s\n", error.c_str());
            std::abort();
        }
        std::printf("the large scenario round-trips through the file, the tables and a message\n");
    }
};

// The raw write's whole write, through the system's calls.
bool WriteAll(int fd, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= size_t(n);
    }
    return true;
}

SampleBench& Bench() {
    static SampleBench bench;
    return bench;
}

// The steps timed, each once: the benchmarks timed apart and those timed in turns call them.
bool SaveOnce(ScenarioCase& c) {
    std::string error;
    return WriteScenarioFile(*c.map, c.savePath, error);
}

bool LoadOnce(ScenarioCase& c) {
    std::string error;
    CNorvastScenarioMap map(c.map->GetId());
    const bool ok = LoadScenarioFile(map, c.filePath, error);
    benchmark::DoNotOptimize(map.GetObjectCount());
    return ok;
}

// As the save does: the bytes go to a new file, which then replaces the one before; through the
// system's calls, as the file environment writes them.
bool WriteRawOnce(ScenarioCase& c) {
    const std::string newPath = c.rawPath + ".tmp";
    const int fd = ::open(newPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = WriteAll(fd, c.bytes.data(), c.bytes.size());
    return ::close(fd) == 0 && written && std::rename(newPath.c_str(), c.rawPath.c_str()) == 0;
}

// The file read as a reader of a file of any size reads it: piece by piece into one buffer of the
// size the file environment reads ahead. A buffer of the file's size would time the memory past the
// caches for the large file and not for the small one, and the two ratios would part for that alone.
bool ReadRawOnce(ScenarioCase& c, std::vector<uint8_t>& buffer) {
    buffer.resize(256 * 1024);
    const int fd = ::open(c.filePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    size_t total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return n == 0 && total == c.bytes.size();
        }
        total += size_t(n);
        benchmark::DoNotOptimize(buffer.data());
    }
}

void BM_Save(benchmark::State& state, int which) {
    ScenarioCase& c = Bench().cases[which];
    for (auto _ : state)
        if (!SaveOnce(c)) state.SkipWithError("the save failed");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(c.bytes.size()));
}

void BM_Load(benchmark::State& state, int which) {
    ScenarioCase& c = Bench().cases[which];
    for (auto _ : state)
        if (!LoadOnce(c)) state.SkipWithError("the load failed");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(c.bytes.size()));
}

void BM_WriteRaw(benchmark::State& state, int which) {
    ScenarioCase& c = Bench().cases[which];
    for (auto _ : state)
        if (!WriteRawOnce(c)) state.SkipWithError("write failed");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(c.bytes.size()));
}

void BM_ReadRaw(benchmark::State& state, int which) {
    ScenarioCase& c = Bench().cases[which];
    std::vector<uint8_t> buffer;
    for (auto _ : state)
        if (!ReadRawOnce(c, buffer)) state.SkipWithError("read failed");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(c.bytes.size()));
}

// The name of the benchmark that times a step against its raw baseline in turns.
std::string InTurns(const char* step, const char* raw, const std::string& scenario) {
    return std::string("BM_") + step + scenario + "_vs_" + raw + scenario + "Raw";
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Bench().Prepare();
    for (int i = 0; i < 2; ++i) {
        const std::string& name = Bench().cases[i].name;
        benchmark::RegisterBenchmark(("BM_Save" + name).c_str(), BM_Save, i);
        benchmark::RegisterBenchmark(("BM_Load" + name).c_str(), BM_Load, i);
        benchmark::RegisterBenchmark(("BM_Write" + name + "Raw").c_str(), BM_WriteRaw, i);
        benchmark::RegisterBenchmark(("BM_Read" + name + "Raw").c_str(), BM_ReadRaw, i);
        ScenarioCase* c = &Bench().cases[i];
        kytest::RegisterInTurns(
            InTurns("Save", "Write", name),
            {.measured = [c] { return SaveOnce(*c); }, .baseline = [c] { return WriteRawOnce(*c); }});
        auto buffer = std::make_shared<std::vector<uint8_t>>();
        kytest::RegisterInTurns(InTurns("Load", "Read", name),
                                {.measured = [c] { return LoadOnce(*c); },
                                 .baseline = [c, buffer] { return ReadRawOnce(*c, *buffer); }});
    }
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    // Bars on the large scenario; the sample's ratio is to lie within 1.5 of the large one's, so
    // that the cost grows with the file and no faster.
    constexpr double kSaveBar = 6.0;
    constexpr double kLoadBar = 40.0;
    constexpr double kAgreementBar = 1.5;
    for (auto [step, raw, bar] : {std::tuple{"Save", "Write", kSaveBar}, {"Load", "Read", kLoadBar}}) {
        double ratios[2] = {};
        for (int i = 0; i < 2; ++i) {
            const std::string& n = Bench().cases[i].name;
            const std::string measured = std::string("BM_") + step + n,
                              baseline = std::string("BM_") + raw + n + "Raw";
            reporter.PrintRatio(measured, baseline);
            ratios[i] =
                reporter.PrintRatioInTurns(InTurns(step, raw, n), measured, baseline, i == 1 ? bar : 0);
        }
        kytest::RatioReporter::PrintAgreement(std::string(step) + "/raw", "Sample", ratios[0], "Large",
                                              ratios[1], kAgreementBar);
    }
    benchmark::Shutdown();
    // The maps go before the process's global data, which their units' modifier chains refer to.
    for (ScenarioCase& c : Bench().cases)
        c.map.reset();
    return 0;
}
