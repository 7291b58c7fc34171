// The copy engine on a folder of 1,000 files (200 MB in all, in ten fiscal years): Copy against
// `cp -r` of the same tree, and Move within one file system against `mv` of the folder, in one
// run. The ratios engine / baseline are printed at the end; the program exits with 1 when the
// copy's is above 1.2.
//
// The move baseline renames one directory; the engine locks and moves the folder file by file,
// so that a file in use stops it before anything moved and a failure can be moved back.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/BenchDirectory.h"
#include "bench/support/RatioReporter.h"
#include "foundation/QelAppVariables.h"
#include "operations/QelCopyFolder.h"
#include "platform/window/CDialog.h"
#include "platform/window/HeadlessBackend.h"
#include "tests/support/folders/TestFolders.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExercices = 10;
constexpr int kFilesPerExercice = 100;
constexpr std::size_t kFileSize = 200 * 1024;
constexpr long kBytes = static_cast<long>(kExercices) * kFilesPerExercice * static_cast<long>(kFileSize);

// A user who never acts: the progress is not drawn anywhere.
class SilentUser : public Prompter {
public:
    int MessageBox(const Chaine&, const Chaine&, UINT) override { return IDOK; }
    void RunModal(CDialog& dialog) override { dialog.EndDialog(IDCANCEL); }
    void Pump(CDialog&) override {}
    void Beep(UINT) override {}
};

Chaine Family(const fs::path& path) {
    return Chaine::FromUtf8(path.string());
}

BenchDirectory& Root() {
    static BenchDirectory root("qelbench-copy-");
    return root;
}

// The source folder, written once: <root>/src/Acme with Alpha.0 .. Alpha.9.
Chaine Source() {
    static const Chaine descriptor = [] {
        TestFolders::FolderSpec spec;
        spec.directory = Family(Root().Path() / "src" / "Acme");
        spec.exercices.clear();
        for (int n = 0; n < kExercices; ++n) {
            spec.exercices.emplace_back(n);
        }
        const Chaine built = TestFolders::Build(spec);
        if (built.IsEmpty()) {
            std::abort();
        }
        for (int n = 0; n < kExercices; ++n) {
            const fs::path dir = Root().Path() / "src" / "Acme" / ("Alpha." + std::to_string(n));
            // the dictionary is the 100th file
            BenchDirectory::WriteDataFiles(dir, kFilesPerExercice - 1, kFileSize);
        }
        return built;
    }();
    return descriptor;
}

bool Run(const Chaine& source, const fs::path& destDir, bool move) {
    QelCopyFolder engine;
    if (!engine.SetSource(QelFolder(source), "Alpha")) {
        return false;
    }
    engine.SetDest(QelFolder(Family(destDir / "Acme.qel")), false, "Alpha", "");
    return move ? engine.Move() : engine.Copy();
}

void BM_CpRecursive(benchmark::State& state) {
    Source();
    for (auto _ : state) {
        BenchDirectory::Settle(state);
        const fs::path dst = Root().Next("cp-");
        const std::string command =
            "cp -r '" + (Root().Path() / "src" / "Acme").string() + "' '" + dst.string() + "'";
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("cp failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_EngineCopy(benchmark::State& state) {
    const Chaine source = Source();
    for (auto _ : state) {
        BenchDirectory::Settle(state);
        if (!Run(source, Root().Next("copy-") / "Acme", false)) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

// Two places the moved folder goes back and forth between, made of hard links to the source.
fs::path MovePlace(const char* name, bool start) {
    const fs::path place = Root().Path() / name;
    if (start && !fs::exists(place / "A")) {
        fs::create_directories(place / "A");
        fs::create_directories(place / "B");
        const std::string command = "cp -al '" + (Root().Path() / "src" / "Acme").string() + "' '" +
                                    (place / "A" / "Acme").string() + "'";
        if (std::system(command.c_str()) != 0) {
            std::abort();
        }
    }
    return place;
}

// Moves the folder from one place to the other at each iteration with `move` (from, to).
template <class MoveFn>
void BackAndForth(benchmark::State& state, const char* name, MoveFn move) {
    Source();
    const fs::path place = MovePlace(name, true);
    bool atA = true;
    for (auto _ : state) {
        if (!move(place / (atA ? "A" : "B") / "Acme", place / (atA ? "B" : "A") / "Acme")) {
            state.SkipWithError("move failed");
            break;
        }
        atA = !atA;
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Mv(benchmark::State& state) {
    BackAndForth(state, "mv", [](const fs::path& from, const fs::path& to) {
        return std::system(("mv '" + from.string() + "' '" + to.string() + "'").c_str()) == 0;
    });
}

void BM_EngineMove(benchmark::State& state) {
    BackAndForth(state, "move", [](const fs::path& from, const fs::path& to) {
        return Run(Family(from / "Acme.qel"), to, true);
    });
}

// The copies as repetitions in random order (see main), compared by their medians, so that both
// meet the same state of the disk and of the machine.
BENCHMARK(BM_CpRecursive)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->UseRealTime();
BENCHMARK(BM_EngineCopy)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->UseRealTime();
BENCHMARK(BM_Mv)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_EngineMove)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

// Prints engine / baseline; the ratio, or 0 when either did not run.
double PrintRatio(const RatioReporter& reporter, const char* what, const char* engine, const char* baseline,
                  const char* goal) {
    const double ratio = reporter.Ratio(engine, baseline);
    if (ratio > 0) {
        std::printf("ratio %s: %.2f%s\n", what, ratio, goal);
    }
    return ratio;
}

constexpr double kCopyLimit = 1.2;

}  // namespace

int main(int argc, char** argv) {
    QelAppVariables::Set("App.ShortName", "Alpha");
    QelAppVariables::Set("App.Name", "Alpha");
    SilentUser user;
    ScopedHeadlessBackend backend(user);
    RatioReporter reporter({"--benchmark_enable_random_interleaving=true"});
    if (!reporter.RunBenchmarks(argc, argv)) {
        return 1;
    }
    const double copy =
        PrintRatio(reporter, "Copy / cp -r", "BM_EngineCopy", "BM_CpRecursive", " (goal: at most 1.2)");
    PrintRatio(reporter, "Move / mv", "BM_EngineMove", "BM_Mv", "");
    return copy > kCopyLimit ? 1 : 0;
}
