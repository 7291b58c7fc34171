// The family's sorted containers against the standard containers doing the same job, in one
// run. After the usual table the program prints, for each pair, the time of the family's
// container as a ratio of the standard baseline (below 1: faster).
//
//   bench_foundation [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/support/RatioReporter.h"
#include "foundation/Chaine.h"
#include "foundation/FDictionnaryNoCase.h"
#include "foundation/PTableauClefs.h"
#include "foundation/PUniqueT.h"

namespace {

// Folder paths as a catalogue holds them, and the same paths in another case, shuffled: what a
// lookup by a path that the user typed looks like.
struct Paths {
    std::vector<Chaine> stored;
    std::vector<Chaine> queries;
};

const Paths& PathsOf(int count) {
    static std::map<int, Paths> cache;
    Paths& p = cache[count];
    if (p.stored.empty()) {
        std::mt19937 random(42);
        for (int i = 0; i < count; ++i) {
            p.stored.push_back(Chaine::Format("C:\\Dossiers\\Soci\xE9t\xE9 %05u\\Alpha.qel",
                                              static_cast<unsigned>(random() % 100000)));
        }
        for (const Chaine& s : p.stored) {
            Chaine q = s;
            p.queries.push_back(random() % 2 == 0 ? q.MakeUpper() : q.MakeLower());
        }
        std::shuffle(p.queries.begin(), p.queries.end(), random);
    }
    return p;
}

std::vector<std::uint64_t> KeysOf(int count) {
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> keys(static_cast<std::size_t>(count));
    for (auto& k : keys) {
        k = random();
    }
    return keys;
}

int NoCase(const Chaine& a, const Chaine& b) {
    return a.CompareNoCase(b.View());
}

// --- Case-insensitive lookup ---

void LookupNoCase_FDictionnaryNoCase(benchmark::State& state) {
    const Paths& p = PathsOf(static_cast<int>(state.range(0)));
    FDictionnaryNoCase<int> dico;
    for (int i = 0; i < static_cast<int>(p.stored.size()); ++i) {
        dico.Add(p.stored[static_cast<std::size_t>(i)], i);
    }
    for (auto _ : state) {
        for (const Chaine& q : p.queries) {
            benchmark::DoNotOptimize(dico.Find(q));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(p.queries.size()));
}

void LookupNoCase_StdMap(benchmark::State& state) {
    const Paths& p = PathsOf(static_cast<int>(state.range(0)));
    std::map<Chaine, int, ChaineLessNoCase> map;
    for (int i = 0; i < static_cast<int>(p.stored.size()); ++i) {
        map.emplace(p.stored[static_cast<std::size_t>(i)], i);
    }
    for (auto _ : state) {
        for (const Chaine& q : p.queries) {
            benchmark::DoNotOptimize(map.find(q));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(p.queries.size()));
}

void LookupNoCase_PTableauClefs(benchmark::State& state) {
    const Paths& p = PathsOf(static_cast<int>(state.range(0)));
    PTableauClefs<Chaine, StandardNCComp> set;
    for (const Chaine& s : p.stored) {
        set.Add(s);
    }
    for (auto _ : state) {
        for (const Chaine& q : p.queries) {
            benchmark::DoNotOptimize(set.Find(q));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(p.queries.size()));
}

void LookupNoCase_StdSet(benchmark::State& state) {
    const Paths& p = PathsOf(static_cast<int>(state.range(0)));
    const std::set<Chaine, ChaineLessNoCase> set(p.stored.begin(), p.stored.end());
    for (auto _ : state) {
        for (const Chaine& q : p.queries) {
            benchmark::DoNotOptimize(set.find(q));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(p.queries.size()));
}

void LookupNoCase_SortedVector(benchmark::State& state) {
    const Paths& p = PathsOf(static_cast<int>(state.range(0)));
    std::vector<Chaine> v = p.stored;
    std::sort(v.begin(), v.end(), ChaineLessNoCase{});
    for (auto _ : state) {
        for (const Chaine& q : p.queries) {
            const auto it = std::lower_bound(v.begin(), v.end(), q, ChaineLessNoCase{});
            benchmark::DoNotOptimize(it != v.end() && NoCase(*it, q) == 0);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(p.queries.size()));
}

// --- Building a sorted set of folder keys ---

void BuildKeys_PUniqueT(benchmark::State& state) {
    const auto keys = KeysOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PUniqueT<std::uint64_t> set;
        for (auto k : keys) {
            set.Add(k);
        }
        benchmark::DoNotOptimize(set.GetSize());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BuildKeys_StdSet(benchmark::State& state) {
    const auto keys = KeysOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::set<std::uint64_t> set;
        for (auto k : keys) {
            set.insert(k);
        }
        benchmark::DoNotOptimize(set.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BuildKeys_SortedVector(benchmark::State& state) {
    const auto keys = KeysOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::uint64_t> v(keys);
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        benchmark::DoNotOptimize(v.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// --- Looking keys up in order (a merge of two sorted lists), where the last-lookup hint helps ---

void OrderedLookup_PUniqueT(benchmark::State& state) {
    auto keys = KeysOf(static_cast<int>(state.range(0)));
    PUniqueT<std::uint64_t> set;
    for (auto k : keys) {
        set.Add(k);
    }
    std::sort(keys.begin(), keys.end());
    for (auto _ : state) {
        for (auto k : keys) {
            benchmark::DoNotOptimize(set.Find(k));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void OrderedLookup_StdSet(benchmark::State& state) {
    auto keys = KeysOf(static_cast<int>(state.range(0)));
    const std::set<std::uint64_t> set(keys.begin(), keys.end());
    std::sort(keys.begin(), keys.end());
    for (auto _ : state) {
        for (auto k : keys) {
            benchmark::DoNotOptimize(set.find(k));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void OrderedLookup_SortedVector(benchmark::State& state) {
    auto keys = KeysOf(static_cast<int>(state.range(0)));
    std::vector<std::uint64_t> v(keys);
    std::sort(v.begin(), v.end());
    std::sort(keys.begin(), keys.end());
    for (auto _ : state) {
        for (auto k : keys) {
            benchmark::DoNotOptimize(std::lower_bound(v.begin(), v.end(), k));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(LookupNoCase_FDictionnaryNoCase)->Arg(100)->Arg(2000);
BENCHMARK(LookupNoCase_StdMap)->Arg(100)->Arg(2000);
BENCHMARK(LookupNoCase_PTableauClefs)->Arg(100)->Arg(2000);
BENCHMARK(LookupNoCase_StdSet)->Arg(100)->Arg(2000);
BENCHMARK(LookupNoCase_SortedVector)->Arg(100)->Arg(2000);
BENCHMARK(BuildKeys_PUniqueT)->Arg(100)->Arg(5000);
BENCHMARK(BuildKeys_StdSet)->Arg(100)->Arg(5000);
BENCHMARK(BuildKeys_SortedVector)->Arg(100)->Arg(5000);
BENCHMARK(OrderedLookup_PUniqueT)->Arg(100)->Arg(5000);
BENCHMARK(OrderedLookup_StdSet)->Arg(100)->Arg(5000);
BENCHMARK(OrderedLookup_SortedVector)->Arg(100)->Arg(5000);

// For each pair, the time of the family's container as a ratio of the standard baseline's, at
// every argument both ran with.
void PrintRatios(const RatioReporter& reporter) {
    struct Pair {
        const char* family;
        const char* baseline;
    };
    static const Pair kPairs[] = {
        {"LookupNoCase_FDictionnaryNoCase", "LookupNoCase_StdMap"},
        {"LookupNoCase_PTableauClefs", "LookupNoCase_StdSet"},
        {"LookupNoCase_PTableauClefs", "LookupNoCase_SortedVector"},
        {"BuildKeys_PUniqueT", "BuildKeys_StdSet"},
        {"BuildKeys_PUniqueT", "BuildKeys_SortedVector"},
        {"OrderedLookup_PUniqueT", "OrderedLookup_StdSet"},
        {"OrderedLookup_PUniqueT", "OrderedLookup_SortedVector"},
    };
    std::printf("\nTime relative to the standard baseline (below 1: faster)\n");
    for (const Pair& p : kPairs) {
        for (const auto& [name, time] : reporter.Times()) {
            const auto slash = name.find('/');
            if (name.compare(0, slash, p.family) != 0) {
                continue;
            }
            const std::string baseline = p.baseline + (slash == std::string::npos ? "" : name.substr(slash));
            const double ratio = reporter.Ratio(name, baseline);
            if (ratio > 0) {
                std::printf("  %-40s vs %-30s %6.2f\n", name.c_str(), baseline.c_str(), ratio);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    if (!reporter.RunBenchmarks(argc, argv)) {
        return 1;
    }
    PrintRatios(reporter);
    return 0;
}
