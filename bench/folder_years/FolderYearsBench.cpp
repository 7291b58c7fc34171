// Listing the fiscal years of a folder with 20 of them: the members an application calls
// (GetExercicesCount, then GetExerciceName for each year) against the floor of that work, one
// read of the descriptor and one listing of the folder directory. After the table the program
// prints the library's time as a multiple of that floor.
//
//   bench_folder_years [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/support/RatioReporter.h"
#include "folder/QelFolder.h"
#include "tests/support/TempDir.h"
#include "tests/support/folders/TestFolders.h"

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

void ExerciceNames_QelFolder(benchmark::State& state) {
    const QelFolder folder(Descriptor());
    for (auto _ : state) {
        const int count = folder.GetExercicesCount("Alpha");
        int found = 0;
        Chaine name;
        for (int n = 0; found < count; ++n) {
            found += folder.GetExerciceName(name, n);
            benchmark::DoNotOptimize(name);
        }
    }
    state.SetItemsProcessed(state.iterations() * kExercices);
}
BENCHMARK(ExerciceNames_QelFolder);

void ExerciceNames_ReadOnceListOnce(benchmark::State& state) {
    const std::filesystem::path descriptor(Descriptor().ToUtf8());
    for (auto _ : state) {
        std::ifstream in(descriptor, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(text.data());
        int entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(descriptor.parent_path())) {
            entries += entry.is_directory() ? 1 : 0;
        }
        benchmark::DoNotOptimize(entries);
    }
    state.SetItemsProcessed(state.iterations() * kExercices);
}
BENCHMARK(ExerciceNames_ReadOnceListOnce);

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    if (!reporter.RunBenchmarks(
            argc, argv, [] { return !Descriptor().IsEmpty(); }, "the folder could not be built")) {
        return 1;
    }
    std::printf("\nQelFolder time / one read and one listing: %.1f\n",
                reporter.Ratio("ExerciceNames_QelFolder", "ExerciceNames_ReadOnceListOnce"));
    return 0;
}
