// Copying a folder-sized tree (1,000 files of 200 KB in 10 directories) through the layer, against
// `cp -r` of the same tree in the same run. The ratio layer / cp is printed at the end.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/RatioReporter.h"
#include "platform/QelDirectorySearch.h"
#include "platform/QelFileSystem.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDirectories = 10;
constexpr int kFilesPerDirectory = 100;
constexpr std::size_t kFileSize = 200 * 1024;

const fs::path& Root() {
    static const fs::path root = [] {
        std::string tmpl = (fs::temp_directory_path() / "qelbench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            std::abort();
        }
        const fs::path r = tmpl;
        std::string data(kFileSize, '\0');
        for (std::size_t i = 0; i < data.size(); ++i) {
            data[i] = static_cast<char>(i * 31 + i / 4096);
        }
        for (int d = 0; d < kDirectories; ++d) {
            const fs::path dir = r / "src" / ("Alpha." + std::to_string(d));
            fs::create_directories(dir);
            for (int f = 0; f < kFilesPerDirectory; ++f) {
                std::ofstream(dir / ("data" + std::to_string(f) + ".btr"), std::ios::binary) << data;
            }
        }
        return r;
    }();
    return root;
}

struct RootCleanup {
    ~RootCleanup() {
        std::error_code ec;
        fs::remove_all(Root(), ec);
    }
};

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

// Every run copies to a new directory and nothing is deleted before the end: file systems make
// creations slower after many deletions, which would favour whichever benchmark runs first.
fs::path NextTarget(const char* prefix) {
    static int count = 0;
    return Root() / (prefix + std::to_string(++count));
}

// Each run starts with nothing waiting to be written, so that neither pays for the other's
// write-back.
void Settle(benchmark::State& state) {
    state.PauseTiming();
    ::sync();
    state.ResumeTiming();
}

void BM_LayerCopy(benchmark::State& state) {
    for (auto _ : state) {
        Settle(state);
        const fs::path dst = NextTarget("dst-layer-");
        if (!CopyTree(Chaine::FromUtf8((Root() / "src").string()), Chaine::FromUtf8(dst.string()))) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kDirectories * kFilesPerDirectory *
                            static_cast<long>(kFileSize));
}

void BM_CpRecursive(benchmark::State& state) {
    for (auto _ : state) {
        Settle(state);
        const std::string command =
            "cp -r '" + (Root() / "src").string() + "' '" + NextTarget("dst-cp-").string() + "'";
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
    RootCleanup cleanup;
    Root();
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
