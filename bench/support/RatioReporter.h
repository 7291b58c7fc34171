#pragma once
// RatioReporter: the console report of a benchmark program that compares benchmarks of the
// library with baselines doing the floor of the same work, in the same run. It remembers the
// real time of one iteration of every benchmark so that the program can print each library
// time as a multiple of its baseline's.
//
//     int main(int argc, char** argv) {
//         RatioReporter reporter;
//         if (!reporter.RunBenchmarks(argc, argv, [] { return !Descriptor().IsEmpty(); })) {
//             return 1;
//         }
//         std::printf("library / baseline: %.1f\n",
//                     reporter.Ratio("ReadInfos_QelFolder", "ReadInfos_PlainPageRead"));
//     }
//
// A benchmark is named by its function and its arguments ("LookupNoCase_StdMap/100"); one that
// runs as repetitions gives the median of its repetitions.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // `defaultOptions` are read before the command line, which can override them.
    explicit RatioReporter(std::vector<std::string> defaultOptions = {})
        : m_defaultOptions(std::move(defaultOptions)) {}

    // Reads the command line and runs the benchmarks it selects into this report. False, with a
    // message, when the command line holds an option the benchmark library does not know or
    // `ready` finds that the benchmarks' files could not be built; `ready` is asked once the
    // command line is read, so that --help builds nothing.
    bool RunBenchmarks(int argc, char** argv, const std::function<bool()>& ready = {},
                       const char* notReady = "the benchmark's files could not be built") {
        std::vector<char*> args(argv, argv + argc);
        for (std::size_t i = 0; i < m_defaultOptions.size(); ++i) {
            args.insert(args.begin() + 1 + static_cast<std::ptrdiff_t>(i), m_defaultOptions[i].data());
        }
        int count = static_cast<int>(args.size());
        benchmark::Initialize(&count, args.data());
        if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
            return false;
        }
        if (ready && !ready()) {
            std::fprintf(stderr, "%s\n", notReady);
            return false;
        }
        benchmark::RunSpecifiedBenchmarks(this);
        benchmark::Shutdown();
        return true;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool kept =
                run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median" : run.repetitions <= 1;
            if (kept && !run.error_occurred) {
                const benchmark::BenchmarkName& name = run.run_name;
                m_times[name.args.empty() ? name.function_name : name.function_name + "/" + name.args] =
                    run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The time of `library` as a multiple of the time of `baseline`; 0 when either did not run.
    double Ratio(const std::string& library, const std::string& baseline) const {
        const auto l = m_times.find(library);
        const auto b = m_times.find(baseline);
        return l == m_times.end() || b == m_times.end() || b->second <= 0 ? 0 : l->second / b->second;
    }
    // Every benchmark's time by name, in the unit of its report.
    const std::map<std::string, double>& Times() const noexcept { return m_times; }

private:
    std::vector<std::string> m_defaultOptions;
    std::map<std::string, double> m_times;
};
