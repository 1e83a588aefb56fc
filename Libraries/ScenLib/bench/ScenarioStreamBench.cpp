// Saving and loading a large scenario through the file environment, against writing and reading
// the same bytes raw, in the same run. The last lines give the two ratios.
#include "GlobalData/CCurrency.h"
#include "PlatformBase/KyFileIo.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorStreamEnvFile.h"
#include "ScenLib/CStreamRegistry.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/SaveSummary.h"
#include "ScenLib/ScenarioText.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"
#include "TestSupport/KyBenchRatio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Objects of about the size and field mix of a stack or a city: texts, integers, flags, an amount
// and identifiers. The scenario holds one information only, so a bench-only class stands in.
class CBenchRecord : public INorScenarioObject {
public:
    explicit CBenchRecord(const CNorvastID& id)
        : INorScenarioObject(id), m_bank("G0100:R0000:Y0020:E0000:W0003"), m_title(id) {}

    // The seed alone decides the contents, so every run saves the same data. Seed 2 gives the
    // values 62 to 73 and a false flag; seeds 0, 3 and 6 give a true one. Owners repeat in a cycle
    // of four ids.
    void Fill(int seed) {
        m_name = ("Object number " + std::to_string(seed)).c_str();
        m_title.SetText("A title of moderate length for the object");
        for (int i = 0; i < 12; ++i)
            m_values[i] = seed * 31 + i;
        m_flag = seed % 3 == 0;
        m_owner = CNorvastID::FromParts(2, 1, 30, seed % 4);
    }

    // One routine serves saving and loading: the environment settles the direction, and the fields
    // go by pointer so that they can be read or filled.
    void Stream(INorvastObjectMap*, INorvastStreamEnv* env) override {
        static const char* const kNames[12] = {"POS_X",  "POS_Y", "HP",    "XP",  "MOVE",     "ORDER",
                                               "AIPRIO", "LEVEL", "CREAT", "UPG", "NBBATTLE", "FACING"};
        StreamOpener opener(env, "SBench.dbf", CStreamKeys());
        if (opener.HasFailed()) ThrowInvalidStream("");
        INorvastStream& s = *opener;
        s.BegRecord();
        // A local copy is streamed, so loading cannot overwrite the identity the object was
        // constructed with.
        CNorvastID id = m_id;
        s.StreamId("OBJ_ID", &id);
        StreamString(s, "NAME", &m_name);
        for (int i = 0; i < 12; ++i)
            s.StreamInt(kNames[i], &m_values[i]);
        s.StreamBool("FLAG", &m_flag);
        s.StreamId("OWNER", &m_owner);
        s.StreamCurrency("BANK", &m_bank);
        s.StreamText("TITLE", &m_title);
        s.EndRecord();
    }

private:
    b_s m_name;
    int32_t m_values[12] = {};
    bool m_flag = false;
    CNorvastID m_owner;
    CCurrency m_bank;
    ScenarioText m_title;
};

// The load benchmark compares its object count with this number, so a partly loaded map does not
// pass as a fast one.
constexpr int kObjects = 20000;

// The shared data of the four benchmarks: the filled map, the paths of its two files and the saved
// bytes. The constructor leaves a complete save on disk, which the load and raw read benchmarks
// depend on.
struct Scenario {
    CNorvastID id = CNorvastID::FromString("S001SC0000");
    std::unique_ptr<CNorvastScenarioMap> map;
    std::string path;
    std::string rawPath;
    std::vector<uint8_t> bytes; // the saved file, for the raw baselines

    Scenario() {
        // Registered before anything is loaded, because a load starts from an empty map and has to
        // create the records by class. The entry is static since its address is handed on and must
        // outlive this constructor.
        static const CStreamRegister<CBenchRecord> entry(".?AVCBenchRecord@@");
        StreamRegisterClass(&entry, ".?AVCBenchRecord@@");
        map = std::make_unique<CNorvastScenarioMap>(id);
        for (int i = 0; i < kObjects; ++i) {
            auto* record = new CBenchRecord(CNorvastID::FromParts(2, 1, 35, i));
            record->Fill(i);
            map->InsertObject(record);
        }
        // The process id keeps two runs at the same time apart: process 4242 uses
        // scenlib_bench_4242.sg and the same name with .raw added.
        path = "/tmp/scenlib_bench_" + std::to_string(getpid()) + ".sg";
        rawPath = path + ".raw";
        if (!Save()) std::abort();
        const int fd = ky::OpenFile(path.c_str(), O_RDONLY | O_CLOEXEC);
        bytes.resize(static_cast<size_t>(::lseek(fd, 0, SEEK_END)));
        if (fd < 0 || !ky::ReadAt(fd, bytes.data(), bytes.size(), 0)) std::abort();
        ::close(fd);
    }
    // The raw file exists only if the raw write benchmark ran; otherwise its unlink fails without
    // consequence.
    ~Scenario() {
        unlink(path.c_str());
        unlink(rawPath.c_str());
    }
    bool Save() {
        CNorStreamEnvFile env(path.c_str(), id, SaveSummary());
        const bool ok = map->StreamObjects(&env);
        // Close stands on the left so that it is called even when streaming failed; the other
        // order would skip it. Success needs both.
        return env.Close() && ok;
    }
};

Scenario& TheScenario() {
    static Scenario scenario;
    return scenario;
}

// Throughput counts the size of the first save, the same figure the other three benchmarks use, so
// their rates can be compared.
void BM_SaveFileEnv(benchmark::State& state) {
    Scenario& s = TheScenario();
    for (auto _ : state)
        if (!s.Save()) state.SkipWithError("save failed");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.bytes.size()));
}
BENCHMARK(BM_SaveFileEnv)->Unit(benchmark::kMillisecond);

void BM_LoadFileEnv(benchmark::State& state) {
    Scenario& s = TheScenario();
    for (auto _ : state) {
        // The map and the environment are created and destroyed inside the loop, so their
        // construction and release are part of the measured time.
        CNorvastScenarioMap map(s.id);
        CNorStreamEnvFile env(s.path.c_str(), s.id);
        if (!map.StreamObjects(&env) || map.GetObjectCount() != kObjects) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(map.GetObjectCount());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.bytes.size()));
}
BENCHMARK(BM_LoadFileEnv)->Unit(benchmark::kMillisecond);

void BM_WriteRaw(benchmark::State& state) {
    Scenario& s = TheScenario();
    for (auto _ : state) {
        // Writes to its own path, leaving the saved scenario intact for the load benchmark.
        // Truncating makes each pass start from an empty file, as a new save would.
        const int fd = ky::OpenFile(s.rawPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
        if (fd < 0 || ky::WriteFully(fd, s.bytes.data(), s.bytes.size()) != s.bytes.size())
            state.SkipWithError("write failed");
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.bytes.size()));
}
BENCHMARK(BM_WriteRaw)->Unit(benchmark::kMillisecond);

void BM_ReadRaw(benchmark::State& state) {
    Scenario& s = TheScenario();
    // Allocated once outside the loop, so the baseline measures opening and reading, not memory
    // allocation.
    std::vector<uint8_t> buffer(s.bytes.size());
    for (auto _ : state) {
        const int fd = ky::OpenFile(s.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ky::ReadFully(fd, buffer.data(), buffer.size()) != buffer.size())
            state.SkipWithError("read failed");
        ::close(fd);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.bytes.size()));
}
BENCHMARK(BM_ReadRaw)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the library's own flags by now, so a leftover argument is a mistake.
    // It ends the program before the costly scenario is built.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Builds the map and its file ahead of the benchmarks, so a failed first save aborts before a
    // result is printed.
    TheScenario();
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The ratios need the finished results, so they are printed after the run, each against the
    // raw baseline named first.
    reporter.PrintRatios("BM_WriteRaw", {"BM_SaveFileEnv"});
    reporter.PrintRatios("BM_ReadRaw", {"BM_LoadFileEnv"});
    benchmark::Shutdown();
    return 0;
}
