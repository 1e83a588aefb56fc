// Scanning a 100,000-row table through the dBASE layer, reading three fields of every row, against
// one read of the same file into memory; and opening, reading and closing a small table of a few
// rows and many columns, as a scenario load does for each of its tables, against opening, reading
// and closing the same file raw. The ratios are printed at the end of the run.
#include "KyDbf/CDBEnvironmentFactory.h"
#include "PlatformDbf/KyDbfTable.h"

#include "TestSupport/KyBenchRatio.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRows = 100000;

const std::string& TablePath() {
    static const std::string path = [] {
        char folder[] = "/tmp/bench_kydbf_XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        return std::string(folder) + "/scan.dbf";
    }();
    return path;
}

void MakeTable() {
    ky::DbfTable t;
    if (!t.Create(TablePath(),
                  {{"ID", 'N', 8, 0}, {"NAME", 'C', 20, 0}, {"FLAG", 'L', 1, 0}, {"EXTRA", 'C', 30, 0}},
                  true))
        std::abort();
    for (int i = 0; i < kRows; ++i) {
        std::string name = "N";
        name += std::to_string(i * 7);
        if (!t.AppendBlank() || !t.SetInteger("ID", i) || !t.SetString("NAME", name) ||
            !t.SetLogical("FLAG", i % 3 == 0) || !t.SetString("EXTRA", "padding"))
            std::abort();
    }
    if (!t.Close()) std::abort();
}

// A table of a scenario's kind: the scenario and a key first, then 30 columns, 4 rows of two
// scenarios.
constexpr int kSmallColumns = 30;
constexpr int kSmallRows = 4;

std::string SmallTablePath() {
    return TablePath().substr(0, TablePath().rfind('/')) + "/small.dbf";
}

std::string ColumnName(int i) {
    return "COLUMN_" + std::to_string(i);
}

void MakeSmallTable() {
    std::vector<ky::DbfField> fields = {{"SCEN", 'C', 12, 0}, {"KEY", 'C', 10, 0}};
    for (int i = 0; i < kSmallColumns; ++i)
        fields.push_back({ColumnName(i), i % 2 ? 'N' : 'C', i % 2 ? 8 : 16, 0});
    ky::DbfTable t;
    if (!t.Create(SmallTablePath(), fields, true)) std::abort();
    for (int row = 0; row < kSmallRows; ++row) {
        if (!t.AppendBlank() || !t.SetString("SCEN", row % 2 ? "S_OTHER" : "S_BENCH") ||
            !t.SetString("KEY", std::to_string(row)))
            std::abort();
        for (int i = 0; i < kSmallColumns; ++i)
            if (!(i % 2 ? t.SetInteger(ColumnName(i), row * i) : t.SetString(ColumnName(i), "text")))
                std::abort();
    }
    if (!t.Close()) std::abort();
}

void MakeTables() {
    MakeTable();
    MakeSmallTable();
}

void RemoveTable() {
    const std::string path = TablePath();
    std::remove(path.c_str());
    std::remove(SmallTablePath().c_str());
    std::remove(path.substr(0, path.rfind('/')).c_str());
}

void BM_ScanThroughCDBTable(benchmark::State& state) {
    std::unique_ptr<CProxyCodeBaseEnv> env(CDBEnvironmentFactory());
    for (auto _ : state) {
        CDBTable t = env->OpenTable(TablePath().c_str(), env->TrueLiteral());
        int64_t sum = 0;
        char name[256];
        for (; !t.Eof(); t.Next()) {
            int32_t id = 0;
            bool flag = false;
            t.ReadInt("ID", id);
            t.ReadString("NAME", name);
            t.ReadBool("FLAG", flag);
            sum += id + name[1] + flag;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ScanThroughCDBTable)->Unit(benchmark::kMillisecond);

void BM_ReadFileIntoMemory(benchmark::State& state) {
    std::vector<char> bytes;
    for (auto _ : state) {
        int fd = ::open(TablePath().c_str(), O_RDONLY);
        if (fd < 0) std::abort();
        bytes.resize(size_t(::lseek(fd, 0, SEEK_END)));
        if (::pread(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size())) std::abort();
        ::close(fd);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ReadFileIntoMemory)->Unit(benchmark::kMillisecond);

// The small table opened with a scenario's filter, every column of its rows read, and closed: the
// environment closes its tables when its last user goes.
void BM_OpenSmallTable(benchmark::State& state) {
    const std::string path = SmallTablePath();
    std::vector<std::string> names;
    for (int i = 0; i < kSmallColumns; ++i)
        names.push_back(ColumnName(i));
    for (auto _ : state) {
        std::unique_ptr<CProxyCodeBaseEnv> env(CDBEnvironmentFactory());
        CDBTable t = env->OpenTable(path.c_str(), "UPPER(SCEN) = \"S_BENCH\"");
        int64_t sum = 0;
        char text[64];
        for (; !t.Eof(); t.Next())
            for (int i = 0; i < kSmallColumns; ++i) {
                int32_t value = 0;
                if (i % 2 ? t.ReadInt(names[size_t(i)].c_str(), value)
                          : t.ReadString(names[size_t(i)].c_str(), text))
                    sum += value + text[0];
            }
        t.Close();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_OpenSmallTable)->Unit(benchmark::kMicrosecond);

void BM_ReadSmallFile(benchmark::State& state) {
    const std::string path = SmallTablePath();
    std::vector<char> bytes(64 * 1024);
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0) std::abort();
        benchmark::DoNotOptimize(::pread(fd, bytes.data(), bytes.size(), 0));
        ::close(fd);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_ReadSmallFile)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MakeTables();
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios("BM_ReadFileIntoMemory", {"BM_ScanThroughCDBTable"});
    reporter.PrintRatios("BM_ReadSmallFile", {"BM_OpenSmallTable"});
    benchmark::Shutdown();
    RemoveTable();
    return 0;
}
