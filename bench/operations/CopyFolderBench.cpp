// The copy engine against the minimal work of the same job, in pairs (PairedBench), on folders
// of ten fiscal years (the files spread evenly over them):
//
// - Copy of 1,000 files of 200 KB (limit 1.0), of 1,000 and 10,000 files of 20 KB (limit 1.1),
//   against `cp -r` of the folder;
// - Move within one file system of 1,000 and 10,000 files of 20 KB (limit 2, and linear),
//   against a loop that does what locking must per file (open and lock the source, create and
//   remove a placeholder) and renames each file once;
// - Move across file systems of 1,000 files of 20 KB, from tmpfs to the disk and back (limit
//   1.5), against `mv`.
//
// The engine flushes its destination's file system (syncfs) when a run commits, so that a
// power cut afterwards finds every file whole; each baseline ends with the same flush, timed, so
// that both sides leave the same guarantee.
//
// Each run starts from a fresh source or target, with write-back settled outside the timing.
// The other file system is /dev/shm unless QEL_BENCH_OTHER_FS names another; the moves across
// are left out when it is the temporary directory's.
//
//   bench_operations_copy [--quick] [--pairs=N] [--benchmark_filter=...]

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>

#include "bench/support/BenchDirectory.h"
#include "bench/support/PairedBench.h"
#include "foundation/QelAppVariables.h"
#include "operations/QelCopyFolder.h"
#include "platform/window/CDialog.h"
#include "platform/window/HeadlessBackend.h"
#include "support/TestFolders.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExercices = 10;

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

// The other file system's directory, or null when there is none.
BenchDirectory* Other() {
    static std::unique_ptr<BenchDirectory> other = [] {
        const char* set = std::getenv("QEL_BENCH_OTHER_FS");
        const fs::path place = set != nullptr && *set != '\0' ? fs::path(set) : fs::path("/dev/shm");
        struct stat here {
        }, there{};
        if (::stat(Root().Path().c_str(), &here) != 0 || ::stat(place.c_str(), &there) != 0 ||
            here.st_dev == there.st_dev) {
            return std::unique_ptr<BenchDirectory>();
        }
        return std::make_unique<BenchDirectory>((place / "qelbench-other-").c_str());
    }();
    return other.get();
}

// A source folder "<dir>/Acme" of `files` files of `size` bytes, written once per layout.
struct Layout {
    int files;
    std::size_t size;
    bool operator<(const Layout& other) const {
        return files != other.files ? files < other.files : size < other.size;
    }
    std::string Name() const { return std::to_string(files) + "x" + std::to_string(size / 1024) + "k"; }
};

bool WriteFolder(const fs::path& dir, Layout layout) {
    TestFolders::FolderSpec spec;
    spec.directory = Family(dir / "Acme");
    spec.exercices.clear();
    for (int n = 0; n < kExercices; ++n) {
        spec.exercices.emplace_back(n);
    }
    if (TestFolders::Build(spec).IsEmpty()) {
        return false;
    }
    for (int n = 0; n < kExercices; ++n) {
        // each fiscal year's dictionary counts as one of its files
        BenchDirectory::WriteDataFiles(dir / "Acme" / ("Alpha." + std::to_string(n)),
                                       layout.files / kExercices - 1, layout.size);
    }
    return true;
}

// The directory holding the source folder "Acme" of the layout on the temporary directory's
// file system (or on the other one).
const fs::path& Source(Layout layout, bool other = false) {
    static std::map<std::pair<Layout, bool>, fs::path> made;
    fs::path& dir = made[{layout, other}];
    if (dir.empty()) {
        BenchDirectory& root = other ? *Other() : Root();
        dir = root.Path() / ("src-" + layout.Name());
        if (!WriteFolder(dir, layout)) {
            std::abort();
        }
    }
    return dir;
}

// "tmpfs" or "disk", for the names of the moves across.
std::string Kind(const BenchDirectory& root) {
    struct statfs fs {};
    return ::statfs(root.Path().c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC ? "tmpfs" : "disk";
}

bool Shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// What the engine does at its commit: the file system that holds `dir` flushed to the disk.
bool FlushFileSystemOf(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool flushed = fd >= 0 && ::syncfs(fd) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return flushed;
}

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

bool Engine(const fs::path& sourceDir, const fs::path& destDir, bool move) {
    QelCopyFolder engine;
    if (!engine.SetSource(QelFolder(Family(sourceDir / "Acme" / "Acme.qel")), "Alpha")) {
        return false;
    }
    engine.SetDest(QelFolder(Family(destDir / "Acme" / "Acme.qel")), false, "Alpha", "");
    if (!(move ? engine.Move() : engine.Copy())) {
        std::fprintf(stderr, "the engine failed: error %d on %s\n", engine.GetLastError(),
                     engine.GetLastErrorFile().ToUtf8().c_str());
        return false;
    }
    return true;
}

// One side's places: before each run the last one's output goes, a fresh one is made (by
// `make`, from the source), and write-back is settled; the run then goes from `from` to `to`.
class Places {
public:
    Places(BenchDirectory& fromRoot, BenchDirectory& toRoot, const char* prefix)
        : m_fromRoot(fromRoot), m_toRoot(toRoot), m_prefix(prefix) {}

    void Next(const std::function<bool(const fs::path& from)>& make) {
        std::error_code ec;
        fs::remove_all(m_from, ec);
        fs::remove_all(m_to, ec);
        m_from = m_fromRoot.Next(m_prefix);
        m_to = m_toRoot.Next(m_prefix);
        fs::create_directories(m_from);
        fs::create_directories(m_to);
        if (!make(m_from)) {
            std::abort();
        }
        ::sync();
    }
    const fs::path& From() const { return m_from; }
    const fs::path& To() const { return m_to; }

private:
    BenchDirectory& m_fromRoot;
    BenchDirectory& m_toRoot;
    const char* m_prefix;
    fs::path m_from;
    fs::path m_to;
};

// What locking must do per file of a move, and one rename: open and lock the source, create and
// remove the placeholder, rename; each directory is made once and the source's removed after.
bool LockAndRename(const std::string& from, const std::string& to) {
    if (::mkdir(to.c_str(), 0755) != 0) {
        return false;
    }
    DIR* dir = ::opendir(from.c_str());
    if (dir == nullptr) {
        return false;
    }
    bool ok = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string source = from + "/" + name;
        const std::string target = to + "/" + name;
        if (entry->d_type == DT_DIR) {
            ok = ok && LockAndRename(source, target);
            continue;
        }
        const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        ok = ok && fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        const int placeholder = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ok = ok && placeholder >= 0 && ::close(placeholder) == 0 && ::unlink(target.c_str()) == 0;
        ok = ok && ::rename(source.c_str(), target.c_str()) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
    }
    ::closedir(dir);
    return ok && ::rmdir(from.c_str()) == 0;
}

void AddCopy(PairedBench& bench, Layout layout, double limit, bool quick) {
    auto engine = std::make_shared<Places>(Root(), Root(), "copy-");
    auto cp = std::make_shared<Places>(Root(), Root(), "cp-");
    auto none = [](const fs::path&) { return true; };
    bench.Add({.what = "Copy, " + PairedBench::Thousands(layout.files) + " x " +
                       std::to_string(layout.size / 1024) + " KB",
               .baselineName = "cp -r",
               .library = {[engine, layout] { return Engine(Source(layout), engine->To(), false); },
                           [engine, none] { engine->Next(none); }},
               .baseline = {[cp, layout] {
                                return Shell("cp -r " + Quoted(Source(layout) / "Acme") + " " +
                                             Quoted(cp->To())) &&
                                       FlushFileSystemOf(cp->To());
                            },
                            [cp, none] { cp->Next(none); }},
               .limit = limit,
               .pairs = 7,
               .quick = quick,
               .setup = [layout] { return !Source(layout).empty(); }});
}

// A fresh copy of the layout's source folder into a directory on the file system of `fromRoot`
// ("cp -al" on one file system, "cp -r" across).
std::function<bool(const fs::path&)> FreshSource(Layout layout, BenchDirectory& fromRoot, bool across) {
    const bool other = &fromRoot != &Root();
    return [layout, other, across](const fs::path& from) {
        return Shell(std::string(across ? "cp -r " : "cp -al ") + Quoted(Source(layout, other) / "Acme") +
                     " " + Quoted(from / "Acme"));
    };
}

// The engine's move of a fresh copy of the layout's folder from `fromRoot` to `toRoot`.
PairedBench::Side EngineMove(Layout layout, BenchDirectory& fromRoot, BenchDirectory& toRoot, bool across) {
    auto places = std::make_shared<Places>(fromRoot, toRoot, "move-");
    auto fresh = FreshSource(layout, fromRoot, across);
    return {[places] { return Engine(places->From(), places->To(), true); },
            [places, fresh] { places->Next(fresh); }};
}

// The engine's move against `mv` (across file systems) or against LockAndRename, each followed
// by the flush of the destination.
void AddMove(PairedBench& bench, const std::string& what, Layout layout, BenchDirectory& fromRoot,
             BenchDirectory& toRoot, bool across, const char* baselineName, double limit, bool quick) {
    auto plain = std::make_shared<Places>(fromRoot, toRoot, "plain-");
    PairedBench::Side baseline;
    if (across) {
        baseline.run = [plain] {
            return Shell("mv " + Quoted(plain->From() / "Acme") + " " + Quoted(plain->To())) &&
                   FlushFileSystemOf(plain->To());
        };
    } else {
        baseline.run = [plain] {
            return LockAndRename((plain->From() / "Acme").string(), (plain->To() / "Acme").string()) &&
                   FlushFileSystemOf(plain->To());
        };
    }
    baseline.prepare = [plain, fresh = FreshSource(layout, fromRoot, across)] { plain->Next(fresh); };
    const bool other = &fromRoot != &Root();
    bench.Add({.what = what,
               .baselineName = baselineName,
               .library = EngineMove(layout, fromRoot, toRoot, across),
               .baseline = baseline,
               .limit = limit,
               .pairs = 7,
               .quick = quick,
               .setup = [layout, other] { return !Source(layout, other).empty(); }});
}

}  // namespace

int main(int argc, char** argv) {
    QelAppVariables::Set("App.ShortName", "Alpha");
    QelAppVariables::Set("App.Name", "Alpha");
    SilentUser user;
    ScopedHeadlessBackend backend(user);
    PairedBench bench;
    AddCopy(bench, {1000, 200 * 1024}, 1.0, false);
    AddCopy(bench, {1000, 20 * 1024}, 1.1, true);
    AddCopy(bench, {10000, 20 * 1024}, 1.1, false);
    const char* lockMinimum = "per file: open, lock, placeholder, rename";
    AddMove(bench, "Move, one file system, 1,000 files", {1000, 20 * 1024}, Root(), Root(), false,
            lockMinimum, 2.0, true);
    AddMove(bench, "Move, one file system, 10,000 files", {10000, 20 * 1024}, Root(), Root(), false,
            lockMinimum, 2.0, false);
    bench.AddGrowth("Move, one file system, growth 1,000 to 10,000",
                    EngineMove({1000, 20 * 1024}, Root(), Root(), false), 1000,
                    EngineMove({10000, 20 * 1024}, Root(), Root(), false), 10000, [] {
                        return !Source({1000, 20 * 1024}).empty() && !Source({10000, 20 * 1024}).empty();
                    });
    if (BenchDirectory* other = Other()) {
        const std::string across = "Move across file systems, 1,000 files, ";
        AddMove(bench, across + Kind(*other) + " to " + Kind(Root()), {1000, 20 * 1024}, *other, Root(), true,
                "mv", 1.5, true);
        AddMove(bench, across + Kind(Root()) + " to " + Kind(*other), {1000, 20 * 1024}, Root(), *other, true,
                "mv", 1.5, false);
    }
    return bench.Main(argc, argv);
}
