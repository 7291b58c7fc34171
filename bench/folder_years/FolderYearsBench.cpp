// Listing the fiscal years of a folder with 20 of them: the members an application calls
// (GetExercicesCount, then GetExerciceName for each year) against the minimal work of it, one
// read of the descriptor and one listing of the folder directory, in pairs (PairedBench). Each
// member reads the descriptor again by its contract, so the limit guards against regressions
// rather than asking for one read.
//
//   bench_folder_years [--quick] [--pairs=N] [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/support/PairedBench.h"
#include "folder/QelFolder.h"
#include "support/TempDir.h"
#include "support/TestFolders.h"

namespace {

constexpr int kExercices = 20;

// One folder for the whole run: Acme with Alpha.0 ... Alpha.19, each named.
const Chaine& Descriptor() {
    static TempDir temp;
    static const Chaine descriptor = [] {
        TestFolders::FolderSpec spec;
        spec.directory = temp.Family("Acme");
        spec.exercices.clear();
        for (int n = 0; n < kExercices; ++n) {
            spec.exercices.push_back({n, Chaine::Format("Exercice %d", 2000 + n)});
        }
        return TestFolders::Build(spec);
    }();
    return descriptor;
}

bool NamesThroughLibrary() {
    static const QelFolder folder(Descriptor());
    const int count = folder.GetExercicesCount("Alpha");
    int found = 0;
    Chaine name;
    for (int n = 0; found < count && n < 2 * kExercices; ++n) {
        found += folder.GetExerciceName(name, n);
        benchmark::DoNotOptimize(name);
    }
    return count == kExercices && found == count;
}

bool ReadOnceListOnce() {
    static const std::filesystem::path descriptor(TestFolders::Slashes(Descriptor()).ToUtf8());
    std::ifstream in(descriptor, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    benchmark::DoNotOptimize(text.data());
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(descriptor.parent_path())) {
        entries += entry.is_directory() ? 1 : 0;
    }
    return entries == kExercices && !text.empty();
}

}  // namespace

int main(int argc, char** argv) {
    PairedBench bench;
    bench.Add({
        .what = "fiscal-year names, 20 years",
        .baselineName = "descriptor read once, directory listed once",
        .library = {NamesThroughLibrary},
        .baseline = {ReadOnceListOnce},
        .limit = 40,
        .pairs = 21,
        .quick = true,
    });
    return bench.Main(argc, argv, [] { return !Descriptor().IsEmpty(); });
}
