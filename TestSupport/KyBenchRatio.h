#pragma once
// The benchmarks measure a hot path against its simplest baseline in the same run; this reporter
// prints as usual, keeps each benchmark's time per iteration, and prints the ratios at the end.
// When the run repeats (--benchmark_repetitions), a benchmark's time is the median of its
// repetitions: on a shared machine one slow repetition should not decide.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kytest {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.iterations <= 0 || r.error_occurred) continue;
            if (r.run_type == Run::RT_Iteration)
                m_times[r.run_name.function_name].push_back(r.GetAdjustedRealTime());
            else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                m_medians[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
    }

    // The time per iteration of a benchmark (the median of its repetitions); 0 when it did not run.
    double Time(const std::string& name) const {
        if (auto median = m_medians.find(name); median != m_medians.end()) return median->second;
        auto it = m_times.find(name);
        if (it == m_times.end() || it->second.empty()) return 0;
        std::vector<double> times = it->second;
        std::sort(times.begin(), times.end());
        const size_t n = times.size();
        return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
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
