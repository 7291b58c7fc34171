// Copying a folder-sized tree (1,000 files of 200 KB in 10 directories) through the layer, against
// `cp -r` of the same tree in the same run. The ratio layer / cp is printed at the end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/BenchDirectory.h"
#include "bench/support/RatioReporter.h"
#include "platform/QelDirectorySearch.h"
#include "platform/QelFileSystem.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDirectories = 10;
constexpr int kFilesPerDirectory = 100;
constexpr std::size_t kFileSize = 200 * 1024;

BenchDirectory& Root() {
    static BenchDirectory root("qelbench-");
    return root;
}

// The source tree, written once: <root>/src/Alpha.0 .. Alpha.9.
const fs::path& Source() {
    static const fs::path source = [] {
        const fs::path src = Root().Path() / "src";
        for (int d = 0; d < kDirectories; ++d) {
            const fs::path dir = src / ("Alpha." + std::to_string(d));
            fs::create_directories(dir);
            BenchDirectory::WriteDataFiles(dir, kFilesPerDirectory, kFileSize);
        }
        return src;
    }();
    return source;
}

// The tree copy as the copy engine does it: one directory level at a time, file by file.
bool CopyTree(const Chaine& from, const Chaine& to) {
    if (!QelFileSystem::CreateDirectory(to)) {
        return false;
    }
    QelDirectorySearch search;
    for (bool more = search.FindFirst(from + "/*"); more; more = search.FindNext()) {
        const Chaine source = from + "/" + search.Name();
        const Chaine target = to + "/" + search.Name();
        if (!(search.IsDirectory() ? CopyTree(source, target)
                                   : QelFileSystem::CopyFile(source, target, true))) {
            return false;
        }
    }
    return true;
}

void BM_LayerCopy(benchmark::State& state) {
    for (auto _ : state) {
        BenchDirectory::Settle(state);
        const fs::path dst = Root().Next("dst-layer-");
        if (!CopyTree(Chaine::FromUtf8(Source().string()), Chaine::FromUtf8(dst.string()))) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kDirectories * kFilesPerDirectory *
                            static_cast<long>(kFileSize));
}

void BM_CpRecursive(benchmark::State& state) {
    for (auto _ : state) {
        BenchDirectory::Settle(state);
        const std::string command =
            "cp -r '" + Source().string() + "' '" + Root().Next("dst-cp-").string() + "'";
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("cp failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kDirectories * kFilesPerDirectory *
                            static_cast<long>(kFileSize));
}

// Repetitions in random order (see main), so that both meet the same state of the disk.
BENCHMARK(BM_CpRecursive)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->UseRealTime();
BENCHMARK(BM_LayerCopy)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    Source();
    RatioReporter reporter({"--benchmark_enable_random_interleaving=true"});
    if (!reporter.RunBenchmarks(argc, argv)) {
        return 1;
    }
    const double ratio = reporter.Ratio("BM_LayerCopy", "BM_CpRecursive");
    if (ratio > 0) {
        std::printf("ratio layer / cp -r: %.2f (goal: at most 1.2)\n", ratio);
    }
    return 0;
}
