// Copying a folder-sized tree (1,000 files of 200 KB, and of 20 KB, in 10 directories) through
// the layer, one directory level at a time and file by file as the copy engine does, against
// `cp -r` of the same tree, in pairs (PairedBench; limit 1.2). Each run writes a new target,
// the last one removed and write-back settled outside the timing.
//
//   bench_platform [--quick] [--pairs=N] [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>

#include "bench/support/BenchDirectory.h"
#include "bench/support/PairedBench.h"
#include "platform/QelDirectorySearch.h"
#include "platform/QelFileSystem.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDirectories = 10;
constexpr int kFiles = 1000;

BenchDirectory& Root() {
    static BenchDirectory root("qelbench-");
    return root;
}

// The source tree of files of `size` bytes, written once: <root>/src-<size>/Alpha.0 .. Alpha.9.
const fs::path& Source(std::size_t size) {
    static std::map<std::size_t, fs::path> made;
    fs::path& source = made[size];
    if (source.empty()) {
        source = Root().Path() / ("src-" + std::to_string(size));
        for (int d = 0; d < kDirectories; ++d) {
            const fs::path dir = source / ("Alpha." + std::to_string(d));
            fs::create_directories(dir);
            BenchDirectory::WriteDataFiles(dir, kFiles / kDirectories, size);
        }
    }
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

// One side's targets: the last one goes before each run, and write-back is settled.
class Targets {
public:
    explicit Targets(const char* prefix) : m_prefix(prefix) {}
    void Next() {
        std::error_code ec;
        fs::remove_all(m_last, ec);
        m_last = Root().Next(m_prefix);
        ::sync();
    }
    const fs::path& Last() const { return m_last; }

private:
    const char* m_prefix;
    fs::path m_last;
};

void AddCopy(PairedBench& bench, std::size_t size, bool quick) {
    auto layer = std::make_shared<Targets>("layer-");
    auto cp = std::make_shared<Targets>("cp-");
    bench.Add({.what = "layer tree copy, 1,000 x " + std::to_string(size / 1024) + " KB",
               .baselineName = "cp -r",
               .library = {[layer, size] {
                               return CopyTree(Chaine::FromUtf8(Source(size).string()),
                                               Chaine::FromUtf8(layer->Last().string()));
                           },
                           [layer] { layer->Next(); }},
               .baseline = {[cp, size] {
                                const std::string command =
                                    "cp -r '" + Source(size).string() + "' '" + cp->Last().string() + "'";
                                return std::system(command.c_str()) == 0;
                            },
                            [cp] { cp->Next(); }},
               .limit = 1.2,
               .pairs = 7,
               .quick = quick,
               .setup = [size] { return !Source(size).empty(); }});
}

}  // namespace

int main(int argc, char** argv) {
    PairedBench bench;
    AddCopy(bench, 200 * 1024, false);
    AddCopy(bench, 20 * 1024, true);
    return bench.Main(argc, argv);
}
