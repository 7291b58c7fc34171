#pragma once
// RatioReporter: the console report of a benchmark program that compares one benchmark of the
// library with a baseline doing the floor of the same work, in the same run. It remembers both
// times so that the program can print the library's time as a multiple of the baseline's.
//
//     RatioReporter reporter("ReadInfos_QelFolder");
//     benchmark::RunSpecifiedBenchmarks(&reporter);
//     std::printf("library / baseline: %.1f\n", reporter.Ratio());

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // `library` names the library's benchmark; every other one is the baseline.
    explicit RatioReporter(std::string library) : m_libraryName(std::move(library)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                (run.benchmark_name() == m_libraryName ? m_library : m_baseline) = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // 0 when either benchmark did not run.
    double Ratio() const { return m_library > 0 && m_baseline > 0 ? m_library / m_baseline : 0; }

private:
    std::string m_libraryName;
    double m_library = 0;
    double m_baseline = 0;
};
