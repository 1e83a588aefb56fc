#pragma once
// The benchmarks measure a hot path against its simplest baseline in the same run; this reporter
// prints as usual, keeps each benchmark's time per iteration, and prints the ratios at the end.
// When the run repeats (--benchmark_repetitions), a benchmark's time is the median of its
// repetitions: on a shared machine one slow repetition should not decide.
//
// A bar that compares two steps takes them timed in turns (RegisterInTurns): on a shared machine a
// core's speed changes from minute to minute and from core to core, so two benchmarks timed one
// after the other may each see another machine, and their ratio swings with it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kytest {

// The median of some values; 0 for none.
inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A step and its baseline to be timed in turns (RegisterInTurns). A step answers false on failure,
// which ends the benchmark with an error. `prepare`, when given, runs once before anything is
// timed. Turns of a fraction of a second keep both within the same moments of the machine, and
// long enough that what one step leaves behind (pages to be written out) weighs little on the
// other's turn.
struct InTurns {
    std::function<bool()> measured;
    std::function<bool()> baseline;
    std::function<bool()> prepare = {};
    int rounds = 9;
    double turnSeconds = 0.2;
};

// A step that cannot fail, as InTurns takes it: calls its own copy of `step` and answers true.
template <class Step>
std::function<bool()> Always(Step step) {
    return [step = std::move(step)]() mutable {
        step();
        return true;
    };
}

// Registers the benchmark `name` that times a step and its baseline in turns: each iteration is a
// round of the step and then the baseline, each called as often as takes about `turnSeconds` (the
// counts found once, from a call of each after one call of each that is not timed), and the round's
// ratio is that of their times per call. The benchmark's time is the step's per call; its counters
// are the baseline's per call ("baseline_ms") and the median of the rounds' ratios ("ratio").
inline benchmark::internal::Benchmark* RegisterInTurns(const std::string& name, InTurns turns) {
    const auto run = [turns](benchmark::State& state) {
        using Clock = std::chrono::steady_clock;
        if (turns.prepare && !turns.prepare()) {
            state.SkipWithError("the preparation failed");
            return;
        }
        // The time per call of `count` calls of a step; below 0 when it failed.
        const auto timed = [&](const std::function<bool()>& step, int count) {
            const auto start = Clock::now();
            for (int i = 0; i < count; ++i)
                if (!step()) {
                    state.SkipWithError(&step == &turns.measured ? "the step failed" : "the baseline failed");
                    return -1.0;
                }
            return std::chrono::duration<double>(Clock::now() - start).count() / count;
        };
        const auto countFor = [&turns](double perCall) {
            return perCall > 0 ? std::max(1, int(std::ceil(turns.turnSeconds / perCall))) : 1;
        };
        if (timed(turns.measured, 1) < 0 || timed(turns.baseline, 1) < 0) return;
        const double firstMeasured = timed(turns.measured, 1);
        const double firstBaseline = firstMeasured < 0 ? -1 : timed(turns.baseline, 1);
        if (firstMeasured < 0 || firstBaseline < 0) return;
        const int measuredCount = countFor(firstMeasured), baselineCount = countFor(firstBaseline);
        std::vector<double> ratios, baselines;
        for (auto _ : state) {
            const double step = timed(turns.measured, measuredCount);
            const double base = step < 0 ? -1 : timed(turns.baseline, baselineCount);
            if (step < 0 || base < 0) return;
            state.SetIterationTime(step);
            ratios.push_back(base > 0 ? step / base : 0);
            baselines.push_back(base);
        }
        state.counters["baseline_ms"] = Median(baselines) * 1e3;
        state.counters["ratio"] = Median(ratios);
    };
    return benchmark::RegisterBenchmark(name.c_str(), run)
        ->Iterations(turns.rounds)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

// The name of the benchmark that times `measured` against `baseline` in turns: "BM_A_vs_B" for
// "BM_A" and "BM_B".
inline std::string InTurnsName(const std::string& measured, const std::string& baseline) {
    return measured + "_vs_" + (baseline.rfind("BM_", 0) == 0 ? baseline.substr(3) : baseline);
}

// RegisterInTurns under the name InTurnsName(measured, baseline).
inline benchmark::internal::Benchmark* RegisterInTurns(const std::string& measured,
                                                       const std::string& baseline, InTurns turns) {
    return RegisterInTurns(InTurnsName(measured, baseline), std::move(turns));
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.iterations <= 0 || r.error_occurred) continue;
            if (r.run_type == Run::RT_Iteration) {
                m_times[r.run_name.function_name].push_back(r.GetAdjustedRealTime());
                if (auto ratio = r.counters.find("ratio"); ratio != r.counters.end())
                    m_turnRatios[r.run_name.function_name].push_back(ratio->second.value);
            } else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                m_medians[r.run_name.function_name] = r.GetAdjustedRealTime();
            }
        }
    }

    // The ratio of a benchmark registered by RegisterInTurns (the median of its repetitions'); 0
    // when it did not run.
    double RatioInTurns(const std::string& name) const {
        auto it = m_turnRatios.find(name);
        return it == m_turnRatios.end() ? 0 : Median(it->second);
    }

    // Prints "ratio <measured> / <baseline>, in turns: x (bar b: met)" (or "missed"; without a bar
    // above 0, the ratio alone) for the benchmark `turns` that timed them in turns, and answers the
    // ratio; 0, printing nothing, when it did not run.
    double PrintRatioInTurns(const std::string& turns, const std::string& measured,
                             const std::string& baseline, double bar = 0) const {
        const double ratio = RatioInTurns(turns);
        if (ratio <= 0) return 0;
        std::printf("ratio %s / %s, in turns: %.2f", measured.c_str(), baseline.c_str(), ratio);
        if (bar > 0) std::printf(" (bar %.2f: %s)", bar, ratio <= bar ? "met" : "missed");
        std::printf("\n");
        return ratio;
    }

    // A bar on `measured` against `baseline`: prints their ratio timed apart, without a bar, and
    // their ratio timed in turns (by the benchmark InTurnsName names) against `bar`; answers the
    // latter, 0 when it did not run.
    double PrintBar(const std::string& measured, const std::string& baseline, double bar) const {
        PrintRatio(measured, baseline);
        return PrintRatioInTurns(InTurnsName(measured, baseline), measured, baseline, bar);
    }

    // The time per iteration of a benchmark (the median of its repetitions); 0 when it did not run.
    double Time(const std::string& name) const {
        if (auto median = m_medians.find(name); median != m_medians.end()) return median->second;
        auto it = m_times.find(name);
        return it == m_times.end() ? 0 : Median(it->second);
    }

    // Prints "ratio <measured> / <baseline>: x" for every measured benchmark that ran.
    void PrintRatios(const char* baseline, const std::vector<std::string>& measured) const {
        const double base = Time(baseline);
        if (base <= 0) return;
        for (const auto& name : measured)
            if (const double time = Time(name); time > 0)
                std::printf("ratio %s / %s: %.2f\n", name.c_str(), baseline, time / base);
    }

    // Prints "ratio <measured> / <baseline>: x (bar b: met)" (or "missed"; without a bar above 0, the
    // ratio alone) and answers the ratio; 0, printing nothing, when either did not run.
    double PrintRatio(const std::string& measured, const std::string& baseline, double bar = 0) const {
        const double base = Time(baseline), time = Time(measured);
        if (base <= 0 || time <= 0) return 0;
        const double ratio = time / base;
        std::printf("ratio %s / %s: %.2f", measured.c_str(), baseline.c_str(), ratio);
        if (bar > 0) std::printf(" (bar %.2f: %s)", bar, ratio <= bar ? "met" : "missed");
        std::printf("\n");
        return ratio;
    }

    // Prints how far two ratios of the same measure on two inputs lie apart, the larger over the
    // smaller, against a bar: "agreement <what>: a and b, x (bar b: met)". Nothing when one is 0.
    static void PrintAgreement(const std::string& what, const char* firstName, double first,
                               const char* secondName, double second, double bar) {
        if (first <= 0 || second <= 0) return;
        const double apart = std::max(first, second) / std::min(first, second);
        std::printf("agreement %s: %s %.2f, %s %.2f, apart %.2f (bar %.2f: %s)\n", what.c_str(), firstName,
                    first, secondName, second, apart, bar, apart <= bar ? "met" : "missed");
    }

private:
    std::map<std::string, std::vector<double>> m_times;
    std::map<std::string, double> m_medians;
    std::map<std::string, std::vector<double>> m_turnRatios;
};

// The usual main of a ratio benchmark: `prepare` runs before any timing.
template <class Prepare>
int RunRatioBenchmarks(int argc, char** argv, Prepare&& prepare, const char* baseline,
                       const std::vector<std::string>& measured) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    prepare();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(baseline, measured);
    benchmark::Shutdown();
    return 0;
}

} // namespace kytest
