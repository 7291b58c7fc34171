// The cost of filling a folder combo box from a catalogue of 10,000 entries (snapshot, sort by
// company name, items with icons) against sorting the same 10,000 company names with the
// collator alone, in one run; the ratio is printed after the table.
//
//   bench_ui [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/support/RatioReporter.h"
#include "catalogue/QelDynFolders.h"
#include "folder/QelFolder.h"
#include "foundation/DisplayOrder.h"
#include "foundation/QelAppVariables.h"
#include "platform/QelRegistryDatabase.h"
#include "platform/window/HeadlessBackend.h"
#include "platform/window/ScriptedPrompter.h"
#include "platform/window/WindowStyle.h"
#include "tests/support/TempDir.h"
#include "ui/QelFolderCombo.h"

namespace {

using Entry = QelFoldersArray::Entry;
constexpr int kEntries = 10000;

// A registered catalogue of 10,000 entries with valid paths and company names in no order.
struct Catalogue {
    Catalogue() {
        setenv("QEL_REGISTRY", (temp.Path() / "registry.sqlite3").c_str(), 1);
        QelRegistryDatabase::Reset();
        QelAppVariables::Set("App.ShortName", "Alpha");
        QelDynFolders::SetDefaultParams("Alpha", "qel", "Alpha", true, "");
        QelDynFolders& catalogue = QelDynFolders::Default("Alpha");
        std::vector<int> order(kEntries);
        for (int i = 0; i < kEntries; ++i) {
            order[static_cast<std::size_t>(i)] = i;
        }
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        for (int i = 0; i < kEntries; ++i) {
            Entry* entry = catalogue.AddEntry(QelFolder(Chaine::Format("/data/F%05d/F%05d.qel", i, i)));
            const Chaine name = Chaine::FromUtf8(i % 3 == 0   ? "Société "
                                                 : i % 3 == 1 ? "Établissements "
                                                              : "atelier ") +
                                Chaine::Format("%05d", order[static_cast<std::size_t>(i)]);
            entry->SetRaisonSociale(name, true);
            entry->Validate(Entry::ValidPath);
            names.push_back(name);
            entry->Release();
        }
    }
    ~Catalogue() { QelDynFolders::DeleteDefaults(); }

    TempDir temp;
    std::vector<Chaine> names;
};

Catalogue& TheCatalogue() {
    static Catalogue catalogue;
    return catalogue;
}

void Fill_FolderCombo(benchmark::State& state) {
    TheCatalogue();
    ScriptedPrompter user;
    ScopedHeadlessBackend backend(user);
    CWnd owner;
    owner.Create(Style::kVisible, CRect{0, 0, 200, 100}, nullptr, 1);
    QelFolderCombo combo;
    combo.Create(Style::kDropDownList | Style::kOwnerDrawFixed, CRect{0, 0, 150, 100}, &owner, 100);
    for (auto _ : state) {
        combo.Fill();
        benchmark::DoNotOptimize(combo.GetCount());
    }
    if (combo.GetCount() != kEntries) {
        state.SkipWithError("the combo box does not list every entry");
    }
    combo.Exit();
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void Sort_CollatorOnly(benchmark::State& state) {
    const std::vector<Chaine>& names = TheCatalogue().names;
    for (auto _ : state) {
        std::vector<Chaine> sorted = names;
        std::sort(sorted.begin(), sorted.end(),
                  [](const Chaine& a, const Chaine& b) { return DisplayOrder::Compare(a, b) < 0; });
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

BENCHMARK(Fill_FolderCombo)->Unit(benchmark::kMillisecond);
BENCHMARK(Sort_CollatorOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    if (!reporter.RunBenchmarks(argc, argv)) {
        return 1;
    }
    const double ratio = reporter.Ratio("Fill_FolderCombo", "Sort_CollatorOnly");
    if (ratio > 0) {
        std::printf("\nFill of a folder combo / sorting the company names alone: %.1f\n", ratio);
    }
    return 0;
}
