// The catalogue's costs, each against the floor of the same work, in one run:
//
// - a refresh pass (discovery, then every entry read from disk) over 1,000 folders of 3 fiscal
//   years each, against reading each folder's descriptor and company record once and listing
//   its directory once (the pass must stay within 4 times that);
// - ChangesFrom on 10,000 entries of which none changed, against a plain loop over them;
// - the memory of one entry (bytes allocated per entry, its own size included).
//
// After the table the program prints the ratios; it exits with 1 when the refresh pass is over
// its limit.
//
//   bench_catalogue [--benchmark_filter=...]

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/RatioReporter.h"
#include "catalogue/QelFoldersArray.h"
#include "catalogue/QelFoldersBrowser.h"
#include "folder/QelFolder.h"
#include "folder/QelFolderParams.h"
#include "folder/sInfos.h"
#include "foundation/QelPath.h"
#include "platform/QelDirectorySearch.h"
#include "platform/QelRegistryDatabase.h"
#include "tests/support/TempDir.h"
#include "tests/support/folders/TestFolders.h"

namespace {

using Entry = QelFoldersArray::Entry;

constexpr int kFolders = 1000;
constexpr int kEntries = 10000;
constexpr double kPassLimit = 4.0;

QelFoldersArray::CApplications Apps() {
    QelFoldersArray::CApplications apps;
    apps.Add("Alpha", "qel", Chaine::FromUtf8("Alpha Comptabilité"));
    return apps;
}

// 1,000 folders of 3 fiscal years in the default folders directory, made once.
struct Folders {
    Folders() {
        setenv("QEL_REGISTRY", (temp.Path() / "registry.sqlite3").c_str(), 1);
        QelRegistryDatabase::Reset();
        setenv("QEL_DEMO_FOLDERS_DIR", temp.Family("demo").ToUtf8().c_str(), 1);
        setenv("QEL_FOLDERS_DIR", temp.Family("folders").ToUtf8().c_str(), 1);
        setenv("QEL_DICTIONARY_DIR", temp.Family("dico").ToUtf8().c_str(), 1);
        TestFolders::WriteDictionary(temp.Family("dico"), "Alpha.dic", 100);
        for (int i = 0; i < kFolders && ok; ++i) {
            TestFolders::FolderSpec layout;
            layout.directory = temp.Family("folders/F" + std::to_string(i));
            layout.raisonSociale = Chaine::FromUtf8("Société ") + Chaine::Format("%04d", i);
            layout.exercices = {{0, "2021"}, {1, "2022"}, {2, "2023"}};
            const Chaine descriptor = TestFolders::Build(layout);
            ok = !descriptor.IsEmpty();
            descriptors.push_back(descriptor);
        }
    }
    TempDir temp;
    std::vector<Chaine> descriptors;
    bool ok = true;
};

Folders& TheFolders() {
    static Folders folders;
    return folders;
}

void RefreshPass_Catalogue(benchmark::State& state) {
    QelFoldersArray catalogue(Apps(), true, "Alpha.dic");
    QelFoldersBrowser().Discover(catalogue);  // the entries exist, as after the first pass
    for (auto _ : state) {
        QelFoldersBrowser browser;
        browser.Discover(catalogue);
        const QelFoldersArray::CSnapshot items = catalogue.Items(0, Chaine());
        for (unsigned i = 0; i < items.Size(); ++i) {
            items[i]->UpdateFromDisk(false);
        }
    }
    if (!catalogue.IsValid() || catalogue.Count() != kFolders) {
        state.SkipWithError("the pass did not read every folder");
    }
    state.SetItemsProcessed(state.iterations() * kFolders);
}

void RefreshPass_ReadOnceListOnce(benchmark::State& state) {
    for (auto _ : state) {
        for (const Chaine& descriptor : TheFolders().descriptors) {
            const QelFolder folder(descriptor);
            folder.CloseFolderParams(folder.OpenFolderParams());
            sInfos infos{};
            benchmark::DoNotOptimize(folder.ReadInfos(&infos));
            Chaine dir;
            folder.GetFolderDirPath(dir);
            QelDirectorySearch search;
            int entries = 0;
            for (bool found = search.FindFirst(QelPath::Join(dir, "*")); found; found = search.FindNext()) {
                ++entries;
            }
            benchmark::DoNotOptimize(entries);
        }
    }
    state.SetItemsProcessed(state.iterations() * kFolders);
}

// A catalogue of 10,000 entries, none changed since the change set.
struct Entries {
    Entries() {
        for (int i = 0; i < kEntries; ++i) {
            Entry* entry = catalogue.AddEntry(QelFolder(Chaine::Format("/data/F%05d/F%05d.qel", i, i)));
            entry->Validate(Entry::ValidPath);
            entries.push_back(entry);
            entry->Release();
        }
    }
    QelFoldersArray catalogue{Apps(), true, ""};
    std::vector<Entry*> entries;
};

Entries& TheEntries() {
    static Entries entries;
    return entries;
}

void ChangesFrom_NoChange(benchmark::State& state) {
    const QelFoldersArray& catalogue = TheEntries().catalogue;
    const QelFoldersArray::CChangeSet shown = catalogue.FirstChangeSet(QelFoldersArray::FilterValidPath);
    for (auto _ : state) {
        const QelFoldersArray::CChangeSet changes = catalogue.ChangesFrom(shown);
        benchmark::DoNotOptimize(changes.Size());
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void ChangesFrom_PlainLoop(benchmark::State& state) {
    const std::vector<Entry*>& entries = TheEntries().entries;
    const unsigned tick = TheEntries().catalogue.FirstChangeSet(0).ChangeTick();
    for (auto _ : state) {
        unsigned changed = 0;
        for (const Entry* entry : entries) {
            changed += entry->IsChangedAfter(tick) ? 1 : 0;
        }
        benchmark::DoNotOptimize(changed);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

// Heap bytes in use for one entry (the catalogue's list included): a realistic path, company name and three
// named fiscal years.
void EntryMemory(benchmark::State& state) {
    constexpr int kCount = 1000;
    double perEntry = 0;
    for (auto _ : state) {
        QelFoldersArray catalogue(Apps(), true, "");
        std::vector<Chaine> paths;
        for (int i = 0; i < kCount; ++i) {
            paths.push_back(Chaine::FromUtf8(std::string("/home/user/Dossiers/Société ") + std::to_string(i) +
                                             "/Société " + std::to_string(i) + ".qel"));
        }
        const std::size_t before = mallinfo2().uordblks;
        for (int i = 0; i < kCount; ++i) {
            Entry* entry = catalogue.AddEntry(QelFolder(paths[static_cast<std::size_t>(i)]));
            entry->SetRaisonSociale(Chaine::FromUtf8("Société Anonyme ") + Chaine::Format("%04d", i), true);
            for (int n = 0; n < 3; ++n) {
                entry->SetExerciceName(n, Chaine::Format("Exercice %d", 2021 + n));
            }
            entry->Release();
        }
        perEntry = static_cast<double>(mallinfo2().uordblks - before) / kCount;
    }
    state.counters["bytes_per_entry"] = perEntry;
    state.counters["sizeof_entry"] = static_cast<double>(sizeof(Entry));
}

BENCHMARK(RefreshPass_Catalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(RefreshPass_ReadOnceListOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(ChangesFrom_NoChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(ChangesFrom_PlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(EntryMemory)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    if (!reporter.RunBenchmarks(
            argc, argv, [] { return TheFolders().ok; }, "the folders could not be built")) {
        return 1;
    }
    const double pass = reporter.Ratio("RefreshPass_Catalogue", "RefreshPass_ReadOnceListOnce");
    const double changes = reporter.Ratio("ChangesFrom_NoChange", "ChangesFrom_PlainLoop");
    std::printf("\nRefresh pass / one read of descriptor and record and one listing: %.1f (limit %.0f)\n",
                pass, kPassLimit);
    std::printf("ChangesFrom with no change / plain loop over the entries: %.1f\n", changes);
    return pass > kPassLimit ? 1 : 0;
}
