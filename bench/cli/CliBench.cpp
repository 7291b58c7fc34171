// The command-line tool as a user runs it, a new process each time, against the system's own
// programs doing the same job, in pairs (PairedBench):
//
// - `qelfolder copy` of a folder of 4 files (descriptor, company record, a fiscal year's
//   dictionary and a data file of 20 KB) against `cp -r` of it and `sync -f` of the copy: the
//   tool's copy flushes the destination's file system at its commit, so the baseline does too.
//
// The files are few, so this measures what the tool costs around its work. Limit 2, from what
// the tool cannot avoid on top of the baseline's 5 to 6 ms: it is a C++ program that cannot
// start without libstdc++, ICU (names) and SQLite (the user's language is in the settings
// database), about 2 ms more than `cp`; it reads the language from that database (about 1 ms);
// and a copy that survives a crash flushes its journal and its directory before it starts and
// the directory once the journal is gone (three flushes of 0.3 to 1 ms on a disk), besides the
// flush of the file system that the baseline does too; the new descriptor is left to that
// flush. That is about 1.9. What only some commands use (archives, the trash, keys) is loaded
// when first called and counts only for them.
//
// Each run writes a new copy into an empty directory, with write-back settled outside the timing.
//
//   bench_cli [--quick] [--pairs=N] [--benchmark_filter=...]

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/BenchDirectory.h"
#include "bench/support/PairedBench.h"
#include "support/TestFolders.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

BenchDirectory& Root() {
    static BenchDirectory root("qelbench-cli-");
    return root;
}

// Runs the program with its arguments, standard output to /dev/null, and waits for it; true when
// it exited with 0.
bool Run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return error == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The folder "<root>/src/Acme" of 4 files.
fs::path Source() {
    static const fs::path source = [] {
        const fs::path dir = Root().Path() / "src" / "Acme";
        TestFolders::FolderSpec spec;
        spec.directory = Chaine::FromUtf8(dir.string());
        if (TestFolders::Build(spec).IsEmpty()) {
            std::abort();
        }
        BenchDirectory::WriteDataFiles(dir / "Alpha.0", 1, 20 * 1024);
        return dir;
    }();
    return source;
}

// A side that copies the source into a new empty directory each run (so that no side looks up
// names among the runs before), after settling write-back.
PairedBench::Side CopySide(bool tool) {
    auto target = std::make_shared<fs::path>();
    return {.run =
                [tool, target] {
                    if (tool) {
                        return Run({QELFOLDER_BIN, "copy", Source().string(), target->string()});
                    }
                    return Run({"cp", "-r", Source().string(), target->string()}) &&
                           Run({"sync", "-f", target->string()});
                },
            .prepare =
                [tool, target] {
                    const fs::path parent = Root().Next(tool ? "tool-" : "cp-");
                    fs::create_directory(parent);
                    *target = parent / "Acme";
                    ::sync();
                }};
}

}  // namespace

int main(int argc, char** argv) {
    PairedBench bench;
    bench.Add({.what = "qelfolder copy, 4 files",
               .baselineName = "cp -r, then sync -f of the copy",
               .library = CopySide(true),
               .baseline = CopySide(false),
               .limit = 2.0,
               .pairs = 21,
               .quick = true});
    return bench.Main(argc, argv, [] {
        // The tool's settings database of this run, not the user's.
        setenv("QEL_REGISTRY", (Root().Path() / "registry.sqlite3").c_str(), 1);
        return !Source().empty() && fs::exists(Source() / "Acme.qel");
    });
}
