// The network transport between two processes against a plain TCP stream between two processes:
// the same bytes (1 KiB and 64 KiB messages) go from one process to the other and back. The
// transport's pair is a hosting session peer that echoes each message and a client peer that sends
// and counts the echoes; the baseline's pair is a plain TCP echo and a client that writes the same
// bytes and reads them back. Both run in the same run, and the ratio per size is printed at the end,
// from the medians when the run repeats (--benchmark_repetitions); the bar is held to the ratio of
// the two timed in turns: the machine may be shared, and its speed changes from minute to minute.
#include "TestSupport/KyChildProcess.h"

#include "TestSupport/KyBenchRatio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using kytest::ChildProcess;
using kytest::LineField;

std::string BenchPeerProgram() {
    return std::string(KY_NET_PROGRAM_DIR) + "/NetSessionPeer";
}

// Messages per iteration: about 1 MiB (1 KiB) and 4 MiB (64 KiB) a round.
uint32_t BenchCount(uint32_t size) {
    return size <= 1024 ? 1000 : 64;
}

// One pair of processes per benchmark run, started outside the timing.
struct BenchPair {
    std::unique_ptr<ChildProcess> server, client;
    uint64_t total = 0;
    bool Ok() const { return server && client; }
};

BenchPair StartTransport() {
    BenchPair pair;
    auto host = std::make_unique<ChildProcess>(
        BenchPeerProgram(), std::vector<std::string>{"host", "quiet=1", "echo=1", "max=1"});
    std::string ready;
    if (!host->WaitFor("READY", &ready)) return {};
    std::string at = "127.0.0.1:" + std::to_string(LineField(ready, "listing"));
    auto client = std::make_unique<ChildProcess>(
        BenchPeerProgram(),
        std::vector<std::string>{"client", "quiet=1", "at=" + at,
                                 "listing=" + std::to_string(LineField(ready, "listing"))});
    if (!client->WaitFor("JOINED")) return {};
    pair.server = std::move(host);
    pair.client = std::move(client);
    return pair;
}

BenchPair StartRaw() {
    BenchPair pair;
    auto echo = std::make_unique<ChildProcess>(BenchPeerProgram(), std::vector<std::string>{"rawecho"});
    std::string ready;
    if (!echo->WaitFor("READY", &ready)) return {};
    auto client = std::make_unique<ChildProcess>(
        BenchPeerProgram(),
        std::vector<std::string>{"rawclient", "port=" + std::to_string(LineField(ready, "port"))});
    if (!client->WaitFor("READY")) return {};
    pair.server = std::move(echo);
    pair.client = std::move(client);
    return pair;
}

// One round: `BenchCount(size)` messages there and back; false when the echoes did not come back.
bool Round(BenchPair& pair, bool transport, uint32_t size) {
    const uint32_t count = BenchCount(size);
    if (transport) {
        pair.client->Command("send 1 " + std::to_string(count) + " " + std::to_string(size));
        pair.total += count;
        pair.client->Command("expect " + std::to_string(pair.total));
    } else {
        pair.client->Command("send " + std::to_string(count) + " " + std::to_string(size));
    }
    return pair.client->WaitFor("RECEIVED");
}

void BenchPairRun(benchmark::State& state, bool transport, uint32_t size) {
    BenchPair pair = transport ? StartTransport() : StartRaw();
    if (!pair.Ok()) return state.SkipWithError("the pair of processes did not start");
    for (auto _ : state)
        if (!Round(pair, transport, size)) return state.SkipWithError("the echo did not come back");
    state.SetBytesProcessed(int64_t(state.iterations()) * BenchCount(size) * size * 2);
}

// The transport's rounds against the baseline's, timed in turns; both pairs start before.
void RegisterRoundsInTurns(const char* transport, const char* raw, uint32_t size) {
    auto pairs = std::make_shared<std::pair<BenchPair, BenchPair>>();
    kytest::RegisterInTurns(transport, raw,
                            {.measured = [pairs, size] { return Round(pairs->first, true, size); },
                             .baseline = [pairs, size] { return Round(pairs->second, false, size); },
                             .prepare =
                                 [pairs] {
                                     pairs->first = StartTransport();
                                     pairs->second = StartRaw();
                                     return pairs->first.Ok() && pairs->second.Ok();
                                 }});
}

} // namespace

// One name per size and kind: the ratio reporter keys its times by name.
int main(int argc, char** argv) {
    struct {
        const char* raw;
        const char* transport;
        uint32_t size;
        double bar; // the transport's time against the baseline's, at most
    } const sizes[] = {{"BM_RawEcho_1KiB", "BM_Transport_1KiB", 1024, 1.2},
                       {"BM_RawEcho_64KiB", "BM_Transport_64KiB", 65536, 1.5}};
    for (const auto& s : sizes) {
        const uint32_t size = s.size;
        benchmark::RegisterBenchmark(s.raw, [size](benchmark::State& st) { BenchPairRun(st, false, size); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(s.transport,
                                     [size](benchmark::State& st) { BenchPairRun(st, true, size); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        RegisterRoundsInTurns(s.transport, s.raw, size);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    kytest::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    for (const auto& s : sizes)
        reporter.PrintBar(s.transport, s.raw, s.bar);
    benchmark::Shutdown();
    return 0;
}
