#pragma once
// The benchmarks measure a hot path against its simplest baseline in the same run; this reporter
// prints as usual, keeps each benchmark's time per iteration, and prints the ratios at the end. With
// repetitions (--benchmark_repetitions=N) the ratios take the medians, which a busy machine moves
// far less than a single run.
#include <benchmark/benchmark.h>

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
            if (r.error_occurred) continue;
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                m_times[r.run_name.function_name] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                m_medians[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
    }

    // The time per iteration of `name` (its median when the run repeats), or 0 when it did not run.
    double Time(const std::string& name) const {
        auto it = m_medians.find(name);
        if (it != m_medians.end()) return it->second;
        it = m_times.find(name);
        return it == m_times.end() ? 0 : it->second;
    }

    // Prints "ratio <measured> / <baseline>: x" for every measured benchmark that ran.
    void PrintRatios(const char* baseline, const std::vector<std::string>& measured) const {
        const double base = Time(baseline);
        if (base <= 0) return;
        for (const auto& name : measured)
            if (const double t = Time(name); t > 0)
                std::printf("ratio %s / %s: %.2f\n", name.c_str(), baseline, t / base);
    }

    // Prints "ratio <measured> / <baseline>: x (bar b: met|missed)" when both ran.
    void PrintRatio(const std::string& baseline, const std::string& measured, double bar) const {
        const double base = Time(baseline), t = Time(measured);
        if (base <= 0 || t <= 0) return;
        std::printf("ratio %s / %s: %.2f (bar %.2f: %s)\n", measured.c_str(), baseline.c_str(), t / base, bar,
                    t / base <= bar ? "met" : "missed");
    }

private:
    std::map<std::string, double> m_times;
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
