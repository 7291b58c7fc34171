// The family's sorted containers against the standard containers doing the same job, in pairs
// (PairedBench). The limits keep each family container within a small factor of the standard
// one (below 1: faster).
//
//   bench_foundation [--quick] [--pairs=N] [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/support/PairedBench.h"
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

// --- Case-insensitive lookup: every query once, in a container of the stored paths ---

template <class Container, class Find>
bool LookUpAll(int count, const Container& container, Find find) {
    for (const Chaine& q : PathsOf(count).queries) {
        benchmark::DoNotOptimize(find(container, q));
    }
    return true;
}

const FDictionnaryNoCase<int>& DictionaryOf(int count) {
    static std::map<int, FDictionnaryNoCase<int>> made;
    FDictionnaryNoCase<int>& dico = made[count];
    if (dico.GetSize() == 0) {
        for (int i = 0; i < count; ++i) {
            dico.Add(PathsOf(count).stored[static_cast<std::size_t>(i)], i);
        }
    }
    return dico;
}

const std::map<Chaine, int, ChaineLessNoCase>& StdMapOf(int count) {
    static std::map<int, std::map<Chaine, int, ChaineLessNoCase>> made;
    auto& map = made[count];
    if (map.empty()) {
        for (int i = 0; i < count; ++i) {
            map.emplace(PathsOf(count).stored[static_cast<std::size_t>(i)], i);
        }
    }
    return map;
}

const PTableauClefs<Chaine, StandardNCComp>& TableauOf(int count) {
    static std::map<int, PTableauClefs<Chaine, StandardNCComp>> made;
    auto& set = made[count];
    if (set.GetSize() == 0) {
        for (const Chaine& s : PathsOf(count).stored) {
            set.Add(s);
        }
    }
    return set;
}

const std::set<Chaine, ChaineLessNoCase>& StdSetOf(int count) {
    static std::map<int, std::set<Chaine, ChaineLessNoCase>> made;
    auto& set = made[count];
    if (set.empty()) {
        set.insert(PathsOf(count).stored.begin(), PathsOf(count).stored.end());
    }
    return set;
}

const std::vector<Chaine>& SortedPathsOf(int count) {
    static std::map<int, std::vector<Chaine>> made;
    auto& v = made[count];
    if (v.empty()) {
        v = PathsOf(count).stored;
        std::sort(v.begin(), v.end(), ChaineLessNoCase{});
    }
    return v;
}

bool LookupDictionary(int count) {
    return LookUpAll(count, DictionaryOf(count), [](const auto& c, const Chaine& q) { return c.Find(q); });
}
bool LookupStdMap(int count) {
    return LookUpAll(count, StdMapOf(count), [](const auto& c, const Chaine& q) { return c.find(q); });
}
bool LookupTableau(int count) {
    return LookUpAll(count, TableauOf(count), [](const auto& c, const Chaine& q) { return c.Find(q); });
}
bool LookupStdSet(int count) {
    return LookUpAll(count, StdSetOf(count), [](const auto& c, const Chaine& q) { return c.find(q); });
}
bool LookupSortedVector(int count) {
    return LookUpAll(count, SortedPathsOf(count), [](const auto& v, const Chaine& q) {
        const auto it = std::lower_bound(v.begin(), v.end(), q, ChaineLessNoCase{});
        return it != v.end() && NoCase(*it, q) == 0;
    });
}

// --- Building a sorted set of folder keys ---

const std::vector<std::uint64_t>& KeysFor(int count) {
    static std::map<int, std::vector<std::uint64_t>> made;
    auto& keys = made[count];
    if (keys.empty()) {
        keys = KeysOf(count);
    }
    return keys;
}

bool BuildUnique(int count) {
    PUniqueT<std::uint64_t> set;
    for (auto k : KeysFor(count)) {
        set.Add(k);
    }
    return set.GetSize() == count;
}
bool BuildStdSet(int count) {
    std::set<std::uint64_t> set;
    for (auto k : KeysFor(count)) {
        set.insert(k);
    }
    return static_cast<int>(set.size()) == count;
}
bool BuildSortedVector(int count) {
    std::vector<std::uint64_t> v(KeysFor(count));
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return static_cast<int>(v.size()) == count;
}

// --- Looking keys up in order (a merge of two sorted lists), where the last-lookup hint helps ---

const std::vector<std::uint64_t>& SortedKeysFor(int count) {
    static std::map<int, std::vector<std::uint64_t>> made;
    auto& keys = made[count];
    if (keys.empty()) {
        keys = KeysOf(count);
        std::sort(keys.begin(), keys.end());
    }
    return keys;
}

bool OrderedUnique(int count) {
    static std::map<int, PUniqueT<std::uint64_t>> made;
    PUniqueT<std::uint64_t>& set = made[count];
    if (set.GetSize() == 0) {
        for (auto k : KeysFor(count)) {
            set.Add(k);
        }
    }
    for (auto k : SortedKeysFor(count)) {
        benchmark::DoNotOptimize(set.Find(k));
    }
    return true;
}
bool OrderedStdSet(int count) {
    static std::map<int, std::set<std::uint64_t>> made;
    std::set<std::uint64_t>& set = made[count];
    if (set.empty()) {
        set.insert(KeysFor(count).begin(), KeysFor(count).end());
    }
    for (auto k : SortedKeysFor(count)) {
        benchmark::DoNotOptimize(set.find(k));
    }
    return true;
}
bool OrderedSortedVector(int count) {
    const std::vector<std::uint64_t>& v = SortedKeysFor(count);
    for (auto k : v) {
        benchmark::DoNotOptimize(std::lower_bound(v.begin(), v.end(), k));
    }
    return true;
}

struct Pair {
    const char* what;
    bool (*family)(int);
    const char* baselineName;
    bool (*baseline)(int);
    int small;
    int large;
    double limit;
};

}  // namespace

int main(int argc, char** argv) {
    static const Pair kPairs[] = {
        {"case-insensitive lookup, FDictionnaryNoCase", LookupDictionary, "std::map", LookupStdMap, 100, 2000,
         1.5},
        {"case-insensitive lookup, PTableauClefs", LookupTableau, "std::set", LookupStdSet, 100, 2000, 1.5},
        {"case-insensitive lookup, PTableauClefs", LookupTableau, "sorted std::vector", LookupSortedVector,
         100, 2000, 1.5},
        {"building a key set, PUniqueT", BuildUnique, "std::set", BuildStdSet, 100, 5000, 2.5},
        {"building a key set, PUniqueT", BuildUnique, "sorted std::vector", BuildSortedVector, 100, 5000,
         5.0},
        {"ordered key lookup, PUniqueT", OrderedUnique, "std::set", OrderedStdSet, 100, 5000, 1.5},
        {"ordered key lookup, PUniqueT", OrderedUnique, "sorted std::vector", OrderedSortedVector, 100, 5000,
         1.5},
    };
    PairedBench bench;
    for (const Pair& p : kPairs) {
        for (const int n : {p.small, p.large}) {
            bench.Add({
                .what = std::string(p.what) + ", " + PairedBench::Thousands(n),
                .baselineName = p.baselineName,
                .library = {[p, n] { return p.family(n); }},
                .baseline = {[p, n] { return p.baseline(n); }},
                .limit = p.limit,
                .quick = n == p.small,
            });
        }
    }
    return bench.Main(argc, argv);
}
