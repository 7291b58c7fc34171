// Filling a folder combo box from a catalogue of 100, 1,000 and 10,000 entries (snapshot, sort
// by company name, items with icons) against the minimal work of it: copying the company names,
// computing each one's collation key once and sorting by the keys, in pairs (PairedBench;
// limit 2, and linear).
//
//   bench_ui [--quick] [--pairs=N] [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/PairedBench.h"
#include "catalogue/QelDynFolders.h"
#include "catalogue/QelFoldersArrayEntry.h"
#include "folder/QelFolder.h"
#include "foundation/DisplayOrder.h"
#include "foundation/QelAppVariables.h"
#include "platform/QelRegistryDatabase.h"
#include "platform/window/HeadlessBackend.h"
#include "platform/window/ScriptedPrompter.h"
#include "platform/window/WindowStyle.h"
#include "support/TempDir.h"
#include "ui/QelFolderCombo.h"

namespace {

using Entry = QelFoldersArray::Entry;
constexpr std::array<int, 3> kSizes = {100, 1000, 10000};

TempDir& Temp() {
    static TempDir temp;
    return temp;
}

// The registered, suspended catalogue of the application, holding `count` entries with valid
// paths and company names in no order, and a combo box of its folders in a window.
class Catalogue {
public:
    Catalogue() {
        QelAppVariables::Set("App.ShortName", "Alpha");
        QelFoldersArray::CApplications apps;
        apps.Add("Alpha", "qel", "Alpha");
        QelDynFolders::SetDefaultParams("Alpha", apps, true, "");
        m_owner.Create(Style::kVisible, CRect{0, 0, 200, 100}, nullptr, 1);
    }
    ~Catalogue() { DropCombo(); }

    // Makes the catalogue hold `count` entries, and a new combo box on it.
    void Hold(int count) {
        DropCombo();
        QelDynFolders& catalogue = QelDynFolders::Default("Alpha");
        catalogue.QelFoldersArray::Reset();
        m_names.clear();
        std::vector<int> order(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            order[static_cast<std::size_t>(i)] = i;
        }
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        for (int i = 0; i < count; ++i) {
            Entry* entry = catalogue.AddEntry(QelFolder(Chaine::Format("/data/F%05d/F%05d.qel", i, i)));
            const Chaine name = Chaine::FromUtf8(i % 3 == 0   ? "Société "
                                                 : i % 3 == 1 ? "Établissements "
                                                              : "atelier ") +
                                Chaine::Format("%05d", order[static_cast<std::size_t>(i)]);
            entry->SetRaisonSociale(name, true);
            entry->Validate(Entry::ValidPath);
            m_names.push_back(name);
            entry->Release();
        }
        m_combo = std::make_unique<QelFolderCombo>();
        m_combo->Create(Style::kDropDownList | Style::kOwnerDrawFixed, CRect{0, 0, 150, 100}, &m_owner, 100);
    }

    bool Fill() {
        m_combo->Fill();
        return m_combo->GetCount() == static_cast<int>(m_names.size());
    }

    bool SortByKeys() const {
        std::vector<std::pair<std::string, Chaine>> sorted;
        sorted.reserve(m_names.size());
        for (const Chaine& name : m_names) {
            sorted.emplace_back(DisplayOrder::SortKey(name), name);
        }
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        benchmark::DoNotOptimize(sorted.data());
        return sorted.size() == m_names.size();
    }

private:
    // The combo box holds references to entries: it goes before the entries do.
    void DropCombo() {
        if (m_combo) {
            m_combo->Exit();
            m_combo.reset();
        }
    }

    CWnd m_owner;
    std::unique_ptr<QelFolderCombo> m_combo;
    std::vector<Chaine> m_names;
};

}  // namespace

int main(int argc, char** argv) {
    ScriptedPrompter user;
    ScopedHeadlessBackend backend(user);
    std::unique_ptr<Catalogue> catalogue;
    PairedBench bench;
    for (const int n : kSizes) {
        bench.Add({.what = "folder combo Fill, " + PairedBench::Thousands(n) + " names",
                   .baselineName = "sort with collation keys computed once",
                   .library = {[&catalogue] { return catalogue->Fill(); }},
                   .baseline = {[&catalogue] { return catalogue->SortByKeys(); }},
                   .limit = 2.0,
                   .quick = n == kSizes.front(),
                   .setup = [&catalogue, n] {
                       catalogue->Hold(n);
                       return true;
                   }});
    }
    // The catalogue holds one size at a time: each run of the growth makes its size, then fills
    // once untimed, so that the timed fill is a refill as above.
    const auto refill = [&catalogue](int n) {
        return PairedBench::Side{[&catalogue] { return catalogue->Fill(); },
                                 [&catalogue, n] {
                                     catalogue->Hold(n);
                                     catalogue->Fill();
                                 }};
    };
    bench.AddGrowth("folder combo Fill, growth 1,000 to 10,000", refill(1000), 1000, refill(10000), 10000);
    const int result = bench.Main(argc, argv, [&catalogue] {
        setenv("QEL_REGISTRY", (Temp().Path() / "registry.sqlite3").c_str(), 1);
        QelRegistryDatabase::Reset();
        catalogue = std::make_unique<Catalogue>();
        return true;
    });
    catalogue.reset();
    QelDynFolders::DeleteDefaults();
    return result;
}
