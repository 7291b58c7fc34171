#pragma once
// PairedBench: a benchmark program that compares the library with a baseline doing the minimal
// work of the same job with plain system calls, in pairs. Each pair runs both sides back to
// back in random order, so that both meet the same load of the machine; the figure is the
// median of the pairs' ratios library / baseline, with their minimum and maximum, against the
// limit the comparison states. A program exits with 1 when a median is above its limit.
//
//     int main(int argc, char** argv) {
//         PairedBench bench;
//         bench.Add({.what = "ReadInfos", .baselineName = "open, page read, close",
//                    .library = {[] { return ReadThroughLibrary(); }},
//                    .baseline = {[] { return ReadPage(); }}, .limit = 2.0, .quick = true});
//         return bench.Main(argc, argv);
//     }
//
// Each comparison is one Google Benchmark whose iterations are the pairs (library time shown,
// ratios as counters). A side's `prepare` runs untimed before each timed `run` (a fresh target,
// write-back settled); a side too short to time alone is timed over as many runs as make the
// baseline last a few milliseconds, the same count for both sides.
//
// Options besides Google Benchmark's:
//   --pairs=N          pairs per comparison (default: each comparison's own)
//   --quick            only the comparisons marked quick (the smallest sizes), one pair each,
//                      with an informational verdict: exits 0 whatever the ratios
//   --informational    verdicts are informational: exits 0 whatever the ratios
// With QEL_BENCH_TABLE set, each result is also appended to that file as one tab-separated
// line (what, baseline, median, min, max, limit, verdict) for scripts/bench.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

class PairedBench {
public:
    struct Side {
        std::function<bool()> run;           // the timed work; false when it failed
        std::function<void()> prepare = {};  // untimed, before each run
    };
    struct Comparison {
        std::string what;          // "ChangesFrom, 10,000 entries, no change"
        std::string baselineName;  // "lock-free loop over entry-sized objects"
        Side library;
        Side baseline;
        double limit = 0;  // the highest median ratio that passes
        int pairs = 15;
        bool quick = false;                // one of the smallest sizes, run by --quick
        std::function<bool()> setup = {};  // once, before the first pair; false: not run
        double scale = 1;                  // of each ratio: the items of the baseline per item of the library
    };

    // Adds a comparison; the benchmark is registered when Main has read the options.
    void Add(Comparison comparison) { m_comparisons.push_back(std::move(comparison)); }

    // Growth of the library's time per item from `smallItems` to `largeItems` items, in pairs:
    // each pair runs the library at both sizes, and the ratio is the time per item at the large
    // size over that at the small one (limit 1.5: linear). `setup` makes both sizes' files.
    void AddGrowth(std::string what, Side small, double smallItems, Side large, double largeItems,
                   std::function<bool()> setup = {}, double limit = 1.5, int pairs = 7) {
        m_comparisons.push_back(
            {.what = std::move(what),
             .baselineName = "the same per item at " + Thousands(static_cast<int>(smallItems)),
             .library = std::move(large),
             .baseline = std::move(small),
             .limit = limit,
             .pairs = pairs,
             .setup = std::move(setup),
             .scale = smallItems / largeItems});
    }

    // A measured value that is no ratio (a size, a memory figure), with its unit and its limit
    // (0: none, reported only). `measure` returns a negative value when it failed.
    void AddMeasure(std::string what, std::string unit, std::function<double()> measure, double limit = 0,
                    bool quick = false) {
        m_measures.push_back({std::move(what), std::move(unit), std::move(measure), limit, quick});
    }

    // "10,000" for 10000: how the comparisons name their sizes.
    static std::string Thousands(int n) {
        std::string text = std::to_string(n);
        for (int at = static_cast<int>(text.size()) - 3; at > 0; at -= 3) {
            text.insert(static_cast<std::size_t>(at), ",");
        }
        return text;
    }

    // Reads the options, runs the selected benchmarks and prints the table. `ready`, asked once
    // the options are read, says whether the program can measure at all.
    int Main(int argc, char** argv, const std::function<bool()>& ready = {}) {
        std::vector<char*> args;
        for (int i = 0; i < argc; ++i) {
            if (std::strcmp(argv[i], "--quick") == 0) {
                m_quick = m_informational = true;
            } else if (std::strcmp(argv[i], "--informational") == 0) {
                m_informational = true;
            } else if (std::strncmp(argv[i], "--pairs=", 8) == 0) {
                m_pairs = std::atoi(argv[i] + 8);
            } else {
                args.push_back(argv[i]);
            }
        }
        int count = static_cast<int>(args.size());
        benchmark::Initialize(&count, args.data());
        if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
            return 2;
        }
        if (ready && !ready()) {
            std::fprintf(stderr, "the benchmark's files could not be built\n");
            return 2;
        }
        Register();
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return Report();
    }

private:
    struct Result {
        std::vector<double> ratios;
        bool failed = false;
    };
    struct Measure {
        std::string what, unit;
        std::function<double()> measure;
        double limit;
        bool quick;
        double value = -1;
        bool ran = false;
    };
    struct Row {
        std::string what, baseline, median, min, max, limit;
        bool over;
    };

    static double Median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

    static std::string Name(const std::string& what) {
        std::string name;
        for (const char c : what) {
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (plain) {
                name += c;
            } else if (c != ',' && !name.empty() && name.back() != '_') {
                name += '_';
            }
        }
        while (!name.empty() && name.back() == '_') {
            name.pop_back();
        }
        return name;
    }

    // Seconds of `runs` runs of the side, each after its untimed prepare; negative on failure.
    static double Time(const Side& side, int runs) {
        double seconds = 0;
        if (!side.prepare) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < runs; ++i) {
                if (!side.run()) {
                    return -1;
                }
            }
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        for (int i = 0; i < runs; ++i) {
            side.prepare();
            const auto start = std::chrono::steady_clock::now();
            if (!side.run()) {
                return -1;
            }
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        return seconds;
    }

    void Run(benchmark::State& state, const Comparison& c, Result& result) {
        if (c.setup && !c.setup()) {
            result.failed = true;
            state.SkipWithError("the comparison's files could not be built");
            return;
        }
        // A warm-up pair, not counted, which also sets how many runs make one timing.
        const double base = Time(c.baseline, 1);
        if (base < 0 || Time(c.library, 1) < 0) {
            result.failed = true;
            state.SkipWithError("a side failed");
            return;
        }
        constexpr double kLeast = 0.005;
        const int runs =
            base >= kLeast ? 1 : static_cast<int>(std::min(1e6, std::ceil(kLeast / std::max(base, 1e-9))));
        std::mt19937 random(std::random_device{}());
        for (auto _ : state) {
            const bool libraryFirst = random() % 2 == 0;
            const double first = Time(libraryFirst ? c.library : c.baseline, runs);
            const double second = Time(libraryFirst ? c.baseline : c.library, runs);
            const double library = libraryFirst ? first : second;
            const double baseline = libraryFirst ? second : first;
            if (library < 0 || baseline <= 0) {
                result.failed = true;
                state.SkipWithError("a side failed");
                break;
            }
            state.SetIterationTime(library / runs);
            result.ratios.push_back(library / baseline * c.scale);
        }
        if (!result.ratios.empty()) {
            state.counters["ratio"] = Median(result.ratios);
            state.counters["min"] = *std::min_element(result.ratios.begin(), result.ratios.end());
            state.counters["max"] = *std::max_element(result.ratios.begin(), result.ratios.end());
            state.counters["limit"] = c.limit;
        }
    }

    void Register() {
        m_results.resize(m_comparisons.size());
        for (std::size_t i = 0; i < m_comparisons.size(); ++i) {
            const Comparison& c = m_comparisons[i];
            if (m_quick && !c.quick) {
                continue;
            }
            const int pairs = m_quick ? 1 : m_pairs > 0 ? m_pairs : c.pairs;
            benchmark::RegisterBenchmark(Name(c.what + " vs " + c.baselineName).c_str(),
                                         [this, i](benchmark::State& state) {
                                             m_results[i] = Result{};
                                             Run(state, m_comparisons[i], m_results[i]);
                                         })
                ->Iterations(pairs)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
        for (Measure& m : m_measures) {
            if (m_quick && !m.quick) {
                continue;
            }
            benchmark::RegisterBenchmark(Name(m.what).c_str(), [&m](benchmark::State& state) {
                for (auto _ : state) {
                    m.value = m.measure();
                }
                m.ran = true;
                state.counters[m.unit] = m.value;
                if (m.value < 0) {
                    state.SkipWithError("the measure failed");
                }
            })->Iterations(1);
        }
    }

    static std::string Figure(double value) {
        char text[32];
        std::snprintf(text, sizeof text, value >= 100 ? "%.0f" : value >= 10 ? "%.1f" : "%.2f", value);
        return text;
    }

    int Report() const {
        std::vector<Row> rows;
        bool failed = false;
        for (std::size_t i = 0; i < m_comparisons.size(); ++i) {
            const Comparison& c = m_comparisons[i];
            const Result& r = m_results[i];
            if (r.failed) {
                rows.push_back({c.what, c.baselineName, "failed", "-", "-", Figure(c.limit), true});
                failed = true;
            } else if (!r.ratios.empty()) {
                const double median = Median(r.ratios);
                rows.push_back({c.what, c.baselineName, Figure(median),
                                Figure(*std::min_element(r.ratios.begin(), r.ratios.end())),
                                Figure(*std::max_element(r.ratios.begin(), r.ratios.end())), Figure(c.limit),
                                median > c.limit});
            }
        }
        for (const Measure& m : m_measures) {
            if (m.ran) {
                rows.push_back({m.what, m.unit, m.value < 0 ? "failed" : Figure(m.value), "-", "-",
                                m.limit > 0 ? Figure(m.limit) : "-",
                                m.value < 0 || (m.limit > 0 && m.value > m.limit)});
                failed = failed || m.value < 0;
            }
        }
        std::FILE* table = nullptr;
        if (const char* path = std::getenv("QEL_BENCH_TABLE"); path != nullptr && *path != '\0') {
            table = std::fopen(path, "a");
        }
        std::printf("\n%-56s %-44s %7s %7s %7s %7s  %s\n", "what", "baseline", "median", "min", "max",
                    "limit", "verdict");
        bool over = false;
        for (const Row& row : rows) {
            const char* verdict = row.over ? (m_informational ? "over (info)" : "OVER") : "ok";
            over = over || row.over;
            std::printf("%-56s %-44s %7s %7s %7s %7s  %s\n", row.what.c_str(), row.baseline.c_str(),
                        row.median.c_str(), row.min.c_str(), row.max.c_str(), row.limit.c_str(), verdict);
            if (table != nullptr) {
                std::fprintf(table, "%s\t%s\t%s\t%s\t%s\t%s\t%s\n", row.what.c_str(), row.baseline.c_str(),
                             row.median.c_str(), row.min.c_str(), row.max.c_str(), row.limit.c_str(),
                             verdict);
            }
        }
        if (table != nullptr) {
            std::fclose(table);
        }
        if (failed) {
            return 1;
        }
        return over && !m_informational ? 1 : 0;
    }

    std::vector<Comparison> m_comparisons;
    std::vector<Result> m_results;
    std::vector<Measure> m_measures;
    int m_pairs = 0;
    bool m_quick = false;
    bool m_informational = false;
};
