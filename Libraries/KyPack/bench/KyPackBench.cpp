// Reading 10,000 records by name from a generated pack, against positioned reads (pread) of the
// same byte ranges from one file descriptor in the same run. Reading through a handle of the
// record's own is also set against the simplest code that does that job: open the file, seek,
// read and close, for the same ranges. The last lines give the ratios: timed apart, and the two of
// each pair timed in turns.
#include "KyPack/CNamedRecordDb.h"
#include "PlatformBase/KyByteOrder.h"
#include "KyPack/KyPackFile.h"

#include "TestSupport/KyBenchRatio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRecords = 10000;

struct Pack {
    std::string path;
    std::vector<std::string> names;                    // in the order they are read
    std::vector<std::pair<uint64_t, uint32_t>> ranges; // data offset and size, same order
    std::unique_ptr<CNamedRecordDb> db;
    int fd = -1;
    std::vector<uint8_t> buffer;

    Pack() {
        path = "/tmp/kypack_bench_" + std::to_string(getpid()) + ".ff";
        if (!CNamedRecordDb::Create(path.c_str())) std::abort();
        std::mt19937 rng(11);
        std::vector<std::pair<std::string, uint32_t>> index;
        {
            // Data records through the container, then the whole index at once: adding 10,000
            // names one by one would rewrite the growing index every time.
            CKyDb raw;
            if (!raw.Open(path.c_str())) std::abort();
            std::vector<uint8_t> data(4096);
            for (auto& b : data)
                b = static_cast<uint8_t>(rng());
            for (int i = 0; i < kRecords; ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "REC%05d.DAT", i);
                const uint32_t size = 64 + rng() % (4096 - 64);
                const uint32_t key = raw.Add(data.data(), size);
                if (key == 0 || key == CKyDb::kFailedKey) std::abort();
                index.emplace_back(name, key);
            }
            std::vector<uint8_t> record(4 + 260 * index.size(), 0);
            ky::PutLe32(record.data(), static_cast<uint32_t>(index.size()));
            for (size_t i = 0; i < index.size(); ++i) {
                std::copy(index[i].first.begin(), index[i].first.end(), record.begin() + 4 + 260 * i);
                ky::PutLe32(record.data() + 4 + 260 * i + 256, index[i].second);
            }
            if (!raw.Rewrite(CNamedRecordDb::kIndexKey, record.data(), static_cast<uint32_t>(record.size())))
                std::abort();
        }
        db.reset(CNamedRecordDb::Open(path.c_str()));
        if (!db) std::abort();
        for (const auto& [name, key] : index)
            names.push_back(name);
        std::shuffle(names.begin(), names.end(), rng);
        for (const std::string& name : names)
            ranges.emplace_back(db->GetRecordOffset(name.c_str()), db->GetRecordSize(name.c_str()));
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        buffer.resize(4096);
    }
    ~Pack() {
        if (fd >= 0) ::close(fd);
        db.reset();
        unlink(path.c_str());
    }
};

Pack& ThePack() {
    static Pack pack;
    return pack;
}

// Every record read by name; false when a read fails.
bool ReadByName() {
    Pack& p = ThePack();
    bool read = true;
    for (const std::string& name : p.names) {
        const uint32_t size = p.db->GetRecordSize(name.c_str());
        read = p.db->ReadRecord(name.c_str(), p.buffer.data(), size) && read;
        benchmark::DoNotOptimize(p.buffer.data());
    }
    return read;
}

// The way image and video readers stream a record: a handle of its own per record.
bool ReadByNameOwnHandle() {
    Pack& p = ThePack();
    bool read = true;
    for (const std::string& name : p.names) {
        const uint32_t size = p.db->GetRecordSize(name.c_str());
        const int fd = p.db->OpenRecordFile(name.c_str());
        read = fd >= 0 && ::read(fd, p.buffer.data(), size) == static_cast<ssize_t>(size) && read;
        close(fd);
        benchmark::DoNotOptimize(p.buffer.data());
    }
    return read;
}

bool PreadBaseline() {
    Pack& p = ThePack();
    bool read = true;
    for (const auto& [offset, size] : p.ranges) {
        read = pread(p.fd, p.buffer.data(), size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size) &&
               read;
        benchmark::DoNotOptimize(p.buffer.data());
    }
    return read;
}

// A descriptor of its own per record: open, seek, read, close.
bool OpenReadBaseline() {
    Pack& p = ThePack();
    bool read = true;
    for (const auto& [offset, size] : p.ranges) {
        const int fd = ::open(p.path.c_str(), O_RDONLY | O_CLOEXEC);
        read = fd >= 0 && lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset) &&
               ::read(fd, p.buffer.data(), size) == static_cast<ssize_t>(size) && read;
        close(fd);
        benchmark::DoNotOptimize(p.buffer.data());
    }
    return read;
}

// A benchmark's iterations of `step`, each over every record.
void TimeRecords(benchmark::State& state, bool (*step)()) {
    for (auto _ : state)
        if (!step()) state.SkipWithError("read failed");
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_ReadByName(benchmark::State& state) {
    TimeRecords(state, ReadByName);
}

void BM_ReadByNameOwnHandle(benchmark::State& state) {
    TimeRecords(state, ReadByNameOwnHandle);
}

void BM_PreadBaseline(benchmark::State& state) {
    TimeRecords(state, PreadBaseline);
}

void BM_OpenReadBaseline(benchmark::State& state) {
    TimeRecords(state, OpenReadBaseline);
}

BENCHMARK(BM_ReadByName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadByNameOwnHandle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreadBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenReadBaseline)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ThePack();
    kytest::RegisterInTurns("BM_ReadByName", "BM_PreadBaseline",
                            {.measured = ReadByName, .baseline = PreadBaseline});
    kytest::RegisterInTurns("BM_ReadByNameOwnHandle", "BM_OpenReadBaseline",
                            {.measured = ReadByNameOwnHandle, .baseline = OpenReadBaseline});
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios("BM_PreadBaseline", {"BM_ReadByName", "BM_ReadByNameOwnHandle"});
    reporter.PrintRatios("BM_OpenReadBaseline", {"BM_ReadByNameOwnHandle"});
    reporter.PrintRatioInTurns(kytest::InTurnsName("BM_ReadByName", "BM_PreadBaseline"), "BM_ReadByName",
                               "BM_PreadBaseline");
    reporter.PrintRatioInTurns(kytest::InTurnsName("BM_ReadByNameOwnHandle", "BM_OpenReadBaseline"),
                               "BM_ReadByNameOwnHandle", "BM_OpenReadBaseline");
    benchmark::Shutdown();
    return 0;
}
