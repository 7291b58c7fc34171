// The catalogue's costs, each against the minimal work of the same job, in pairs (PairedBench):
//
// - a refresh pass (discovery, then every entry read from disk) over 100, 1,000 and 10,000
//   folders of 3 fiscal years each, against listing the folders directory once and, for each
//   folder, reading its descriptor and company record once, listing its directory once and
//   reading each fiscal year's dictionary once (an entry loads them at every update) with plain
//   system calls (limit 2, and linear);
// - ChangesFrom on 100, 1,000 and 10,000 entries with no change and with one change, against a
//   lock-free loop over as many entry-sized objects that picks those changed (limit 3, linear);
// - the memory of one entry, and what a catalogue of 10,000 folders adds to the peak resident
//   size of a process (limit 10 MB).
//
//   bench_catalogue [--quick] [--pairs=N] [--benchmark_filter=...]

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/PairedBench.h"
#include "catalogue/QelFoldersArray.h"
#include "catalogue/QelFoldersArrayEntry.h"
#include "catalogue/QelFoldersArraySnapshot.h"
#include "catalogue/QelFoldersBrowser.h"
#include "folder/QelFolder.h"
#include "platform/QelDirectoryReader.h"
#include "platform/QelRegistryDatabase.h"
#include "support/TempDir.h"
#include "support/TestFolders.h"

namespace fs = std::filesystem;

namespace {

using Entry = QelFoldersArray::Entry;

constexpr std::array<int, 3> kSizes = {100, 1000, 10000};

QelFoldersArray::CApplications Apps() {
    QelFoldersArray::CApplications apps;
    apps.Add("Alpha", "qel", Chaine::FromUtf8("Alpha Comptabilité"));
    return apps;
}

TempDir& Temp() {
    static TempDir temp;
    return temp;
}

// `count` folders of 3 fiscal years in "folders-<count>", made on first use.
struct Folders {
    explicit Folders(int count) : root("folders-" + std::to_string(count)) {
        for (int i = 0; i < count && ok; ++i) {
            TestFolders::FolderSpec layout;
            layout.directory = Temp().Family(root + "/F" + std::to_string(i));
            layout.raisonSociale = Chaine::FromUtf8("Société ") + Chaine::Format("%05d", i);
            layout.exercices = {{0, "2021"}, {1, "2022"}, {2, "2023"}};
            ok = !TestFolders::Build(layout).IsEmpty();
        }
    }
    fs::path Native() const { return Temp().Path() / root; }

    std::string root;
    bool ok = true;
};

Folders& FoldersOf(int count) {
    static std::map<int, std::unique_ptr<Folders>> made;
    std::unique_ptr<Folders>& folders = made[count];
    if (!folders) {
        folders = std::make_unique<Folders>(count);
    }
    return *folders;
}

void UseFolders(int count) {
    setenv("QEL_FOLDERS_DIR", Temp().Family(FoldersOf(count).root).ToUtf8().c_str(), 1);
}

// The catalogue that the passes over `count` folders refresh, its entries found once.
QelFoldersArray& CatalogueOf(int count) {
    static std::map<int, std::unique_ptr<QelFoldersArray>> made;
    std::unique_ptr<QelFoldersArray>& catalogue = made[count];
    if (!catalogue) {
        catalogue = std::make_unique<QelFoldersArray>(Apps(), true, "Alpha.dic");
        UseFolders(count);
        QelFoldersBrowser().Discover(*catalogue);
    }
    return *catalogue;
}

// As the catalogue's refresh thread makes a pass (QelDynFolders::RefreshPass).
bool RefreshPass(int count) {
    QelFoldersArray& catalogue = CatalogueOf(count);
    const QelDirectoryReader::Memo listings;
    QelFoldersBrowser browser;
    browser.Discover(catalogue);
    const QelFoldersArray::CSnapshot items = catalogue.Items(0, Chaine());
    for (unsigned i = 0; i < items.Size(); ++i) {
        items[i]->UpdateFromDisk(false);
    }
    return catalogue.Count() == count && catalogue.IsValid();
}

// Reads the whole file with open, read and close; false when it cannot be opened.
bool ReadFile(const std::string& path, char* buffer, std::size_t size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    while (::read(fd, buffer, size) > 0) {
    }
    ::close(fd);
    return true;
}

int CountEntries(const std::string& dir) {
    DIR* stream = ::opendir(dir.c_str());
    if (stream == nullptr) {
        return -1;
    }
    int entries = 0;
    while (::readdir(stream) != nullptr) {
        ++entries;
    }
    ::closedir(stream);
    return entries;
}

bool ReadEachOnce(int count) {
    const std::string root = FoldersOf(count).Native().string();
    if (CountEntries(root) < count) {
        return false;
    }
    char buffer[8192];
    for (int i = 0; i < count; ++i) {
        const std::string dir = root + "/F" + std::to_string(i);
        if (!ReadFile(dir + "/F" + std::to_string(i) + ".qel", buffer, sizeof buffer)) {
            return false;
        }
        const int fd = ::open((dir + "/Infos.btr").c_str(), O_RDONLY | O_CLOEXEC);
        const ssize_t read = ::pread(fd, buffer, 1536, 4 * 1536);  // the record's data page
        ::close(fd);
        if (read != 1536 || CountEntries(dir) < 5) {
            return false;
        }
        for (int exercice = 0; exercice < 3; ++exercice) {
            if (!ReadFile(dir + "/Alpha." + std::to_string(exercice) + "/Alpha.dic", buffer, sizeof buffer)) {
                return false;
            }
        }
    }
    return true;
}

// A catalogue of `count` entries and the change set taken when they were all made; with
// `changed`, one entry has changed since.
struct Entries {
    Entries(int count, bool changed) {
        for (int i = 0; i < count; ++i) {
            Entry* entry = catalogue.AddEntry(QelFolder(Chaine::Format("/data/F%05d/F%05d.qel", i, i)));
            entry->Validate(Entry::ValidPath);
            entries.push_back(entry);
            entry->Release();
        }
        shown.emplace(catalogue.FirstChangeSet(QelFoldersArray::FilterValidPath));
        if (changed) {
            entries[static_cast<std::size_t>(count / 2)]->SetRaisonSociale("Changed", true);
        }
    }
    QelFoldersArray catalogue{Apps(), true, ""};
    std::vector<Entry*> entries;
    std::optional<QelFoldersArray::CChangeSet> shown;
};

Entries& EntriesOf(int count, bool changed) {
    static std::map<std::pair<int, bool>, std::unique_ptr<Entries>> made;
    std::unique_ptr<Entries>& entries = made[{count, changed}];
    if (!entries) {
        entries = std::make_unique<Entries>(count, changed);
    }
    return *entries;
}

// What the baseline loops over: objects of an entry's size, one allocation each, with a change
// number.
struct PlainEntry {
    unsigned changeNumber = 0;
    char rest[sizeof(Entry) - sizeof(unsigned)] = {};
};

struct PlainEntries {
    PlainEntries(int count, bool changed) {
        for (int i = 0; i < count; ++i) {
            objects.push_back(std::make_unique<PlainEntry>());
        }
        if (changed) {
            objects[static_cast<std::size_t>(count / 2)]->changeNumber = 1;
        }
    }
    std::vector<std::unique_ptr<PlainEntry>> objects;
};

PlainEntries& PlainEntriesOf(int count, bool changed) {
    static std::map<std::pair<int, bool>, std::unique_ptr<PlainEntries>> made;
    std::unique_ptr<PlainEntries>& entries = made[{count, changed}];
    if (!entries) {
        entries = std::make_unique<PlainEntries>(count, changed);
    }
    return *entries;
}

bool ChangesFrom(int count, bool changed) {
    const Entries& entries = EntriesOf(count, changed);
    const QelFoldersArray::CChangeSet changes = entries.catalogue.ChangesFrom(*entries.shown);
    return changes.Size() == (changed ? 1U : 0U);
}

bool PlainLoop(int count, bool changed) {
    std::vector<const PlainEntry*> picked;
    for (const auto& object : PlainEntriesOf(count, changed).objects) {
        if (object->changeNumber > 0) {
            picked.push_back(object.get());
        }
    }
    benchmark::DoNotOptimize(picked.data());
    return picked.size() == (changed ? 1U : 0U);
}

// An entry as a folder of a user fills it: a realistic path, company name and three named
// fiscal years.
void AddFilledEntry(QelFoldersArray& catalogue, const Chaine& path, int i) {
    Entry* entry = catalogue.AddEntry(QelFolder(path));
    entry->SetRaisonSociale(Chaine::FromUtf8("Société Anonyme ") + Chaine::Format("%05d", i), true);
    for (int n = 0; n < 3; ++n) {
        entry->SetExerciceName(n, Chaine::Format("Exercice %d", 2021 + n));
    }
    entry->Release();
}

Chaine UserPath(int i) {
    return Chaine::FromUtf8("/home/user/Dossiers/Société " + std::to_string(i) + "/Société " +
                            std::to_string(i) + ".qel");
}

// Heap bytes in use for one entry, the catalogue's list included.
double EntryBytes() {
    constexpr int kCount = 1000;
    QelFoldersArray catalogue(Apps(), true, "");
    std::vector<Chaine> paths;
    for (int i = 0; i < kCount; ++i) {
        paths.push_back(UserPath(i));
    }
    const std::size_t before = mallinfo2().uordblks;
    for (int i = 0; i < kCount; ++i) {
        AddFilledEntry(catalogue, paths[static_cast<std::size_t>(i)], i);
    }
    return static_cast<double>(mallinfo2().uordblks - before) / kCount;
}

// What a catalogue of 10,000 filled entries and a snapshot of them add to the peak resident
// size, in MB, measured in a child process whose peak is not yet anyone else's.
double PeakGrowthMB() {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::vector<Chaine> paths;
        for (int i = 0; i < 10000; ++i) {
            paths.push_back(UserPath(i));
        }
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        double grown = -1;
        {
            QelFoldersArray catalogue(Apps(), true, "");
            for (int i = 0; i < 10000; ++i) {
                AddFilledEntry(catalogue, paths[static_cast<std::size_t>(i)], i);
            }
            const QelFoldersArray::CSnapshot items = catalogue.Items(0, Chaine());
            rusage after{};
            ::getrusage(RUSAGE_SELF, &after);
            grown =
                items.Size() == 10000 ? static_cast<double>(after.ru_maxrss - before.ru_maxrss) / 1024 : -1;
        }
        const bool written = ::write(pipeFds[1], &grown, sizeof grown) == sizeof grown;
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeFds[1]);
    double grown = -1;
    if (child < 0 || ::read(pipeFds[0], &grown, sizeof grown) != sizeof grown) {
        grown = -1;
    }
    ::close(pipeFds[0]);
    int status = 0;
    if (child > 0) {
        ::waitpid(child, &status, 0);
    }
    return grown;
}

}  // namespace

int main(int argc, char** argv) {
    PairedBench bench;
    for (const int n : kSizes) {
        bench.Add({.what = "refresh pass, " + PairedBench::Thousands(n) + " folders",
                   .baselineName = "each descriptor, record, listing, dictionary read once",
                   .library = {[n] { return RefreshPass(n); }, [n] { UseFolders(n); }},
                   .baseline = {[n] { return ReadEachOnce(n); }},
                   .limit = 2.0,
                   .pairs = n >= 10000 ? 5 : 11,
                   .quick = n == kSizes.front(),
                   .setup = [n] {
                       UseFolders(n);
                       return FoldersOf(n).ok && CatalogueOf(n).Count() == n;
                   }});
    }
    for (const bool changed : {false, true}) {
        for (const int n : kSizes) {
            bench.Add({.what = std::string("ChangesFrom, ") + PairedBench::Thousands(n) +
                               (changed ? " entries, one change" : " entries, no change"),
                       .baselineName = "lock-free loop over entry-sized objects",
                       .library = {[n, changed] { return ChangesFrom(n, changed); }},
                       .baseline = {[n, changed] { return PlainLoop(n, changed); }},
                       .limit = 3.0,
                       .quick = n == kSizes.front()});
        }
    }
    const auto refresh = [](int n) {
        return PairedBench::Side{[n] { return RefreshPass(n); }, [n] { UseFolders(n); }};
    };
    bench.AddGrowth(
        "refresh pass, growth 1,000 to 10,000", refresh(1000), 1000, refresh(10000), 10000,
        [] {
            UseFolders(1000);
            const bool small = FoldersOf(1000).ok && CatalogueOf(1000).Count() == 1000;
            UseFolders(10000);
            return small && FoldersOf(10000).ok && CatalogueOf(10000).Count() == 10000;
        },
        1.5, 5);
    for (const bool changed : {false, true}) {
        const auto changes = [changed](int n) {
            return PairedBench::Side{[n, changed] { return ChangesFrom(n, changed); }};
        };
        bench.AddGrowth(changed ? "ChangesFrom one change, growth 1,000 to 10,000"
                                : "ChangesFrom no change, growth 1,000 to 10,000",
                        changes(1000), 1000, changes(10000), 10000);
    }
    bench.AddMeasure(
        "catalogue entry, sizeof", "bytes", [] { return static_cast<double>(sizeof(Entry)); }, 0, true);
    bench.AddMeasure("catalogue entry, heap with its names", "bytes", EntryBytes, 0, true);
    bench.AddMeasure("catalogue of 10,000 folders, peak RSS added", "MB (getrusage)", PeakGrowthMB, 10.0,
                     true);
    return bench.Main(argc, argv, [] {
        setenv("QEL_REGISTRY", (Temp().Path() / "registry.sqlite3").c_str(), 1);
        QelRegistryDatabase::Reset();
        setenv("QEL_DEMO_FOLDERS_DIR", Temp().Family("demo").ToUtf8().c_str(), 1);
        setenv("QEL_DICTIONARY_DIR", Temp().Family("dico").ToUtf8().c_str(), 1);
        return !TestFolders::WriteDictionary(Temp().Family("dico"), "Alpha.dic", 100).IsEmpty();
    });
}
