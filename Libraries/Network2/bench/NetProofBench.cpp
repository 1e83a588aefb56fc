// What one guess at the session password costs someone who recorded a join (its challenge and
// proof) and checks guesses offline: before, one HMAC of the nonce keyed by the password; now, the
// key's derivation with the costs a default host asks, then that HMAC. Both in the same run, as
// guesses per second, and the ratio of their times at the end.
#include "Network2/KyNetFactory.h"
#include "Network2/impl/NetDPlayWire.h"
#include "TestSupport/KyBenchRatio.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const KyNetGuid kBenchApplication = {{0x4B, 0x59, 0x42, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};

// A different 8-character guess each time, as a guesser would try them.
std::string BenchGuess(uint64_t n) {
    std::string guess(8, 'a');
    for (char& c : guess) {
        c = char('a' + n % 26);
        n /= 26;
    }
    return guess;
}

void BenchGuesses(benchmark::State& state, bool derived) {
    const auto nonce = netdplay::MakeNonce();
    const netdplay::KdfParams kdf = netdplay::MakeKdfParams(KyNetTransportSettings{}.proofCostLog2);
    uint64_t n = 0;
    for (auto _ : state) {
        const std::string guess = BenchGuess(n++);
        const std::vector<uint8_t> key =
            derived ? netdplay::DeriveProofKey(guess, kdf) : std::vector<uint8_t>(guess.begin(), guess.end());
        auto proof = netdplay::MakeProof(key, nonce.data(), kBenchApplication);
        if (proof.empty()) return state.SkipWithError("no proof");
        benchmark::DoNotOptimize(proof);
    }
    state.counters["guesses/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PasswordHmac(benchmark::State& state) {
    BenchGuesses(state, false);
}
void BM_DerivedKeyHmac(benchmark::State& state) {
    BenchGuesses(state, true);
}

} // namespace

// One unit for both: the ratio is taken of the reported times.
BENCHMARK(BM_PasswordHmac)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DerivedKeyHmac)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return kytest::RunRatioBenchmarks(argc, argv, [] {}, "BM_PasswordHmac", {"BM_DerivedKeyHmac"});
}
