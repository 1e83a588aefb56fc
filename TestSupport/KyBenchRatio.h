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

    // Prints "ratio <measured> / <baseline>: x" for every measured benchmark that ran.
    void PrintRatios(const char* baseline, const std::vector<std::string>& measured) const {
        const auto& times = m_medians.count(baseline) ? m_medians : m_times;
        auto base = times.find(baseline);
        if (base == times.end() || base->second <= 0) return;
        for (const auto& name : measured) {
            auto it = times.find(name);
            if (it != times.end())
                std::printf("ratio %s / %s: %.2f\n", name.c_str(), baseline, it->second / base->second);
        }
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
