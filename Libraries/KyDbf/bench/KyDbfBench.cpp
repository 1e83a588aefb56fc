// Scanning a 100,000-row table through the dBASE layer, reading three fields of every row, against
// one read of the same file into memory. The ratio of the two is printed at the end of the run.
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

void RemoveTable() {
    const std::string path = TablePath();
    std::remove(path.c_str());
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

} // namespace

int main(int argc, char** argv) {
    int rc = kytest::RunRatioBenchmarks(argc, argv, MakeTable, "BM_ReadFileIntoMemory", {"BM_ScanThroughCDBTable"});
    RemoveTable();
    return rc;
}
