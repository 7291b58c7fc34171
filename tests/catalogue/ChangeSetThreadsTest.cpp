// Change sets polled while another thread changes entries: nothing that changed is missed.

#include <atomic>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "catalogue/QelFoldersArray.h"
#include "folder/QelFolder.h"
#include "tests/catalogue/CatalogueFixture.h"

namespace {

using Entry = QelFoldersArray::Entry;
using CChangeSet = QelFoldersArray::CChangeSet;

class ChangeSetThreadsTest : public CatalogueFixture {};

// Entries become visible (their path validated) while a poller takes change sets as a control
// does: every one of them must turn up in some set, including those validated while a set was
// being taken.
TEST_F(ChangeSetThreadsTest, EveryEntryThatBecomesVisibleIsReported) {
    constexpr int kEntries = 2000;
    QelFoldersArray catalogue(Apps(), true, "");
    std::vector<Entry*> entries;
    for (int i = 0; i < kEntries; ++i) {
        Entry* entry = catalogue.AddEntry(QelFolder(Chaine::Format("/d/F%04d/F%04d.qel", i, i)));
        entry->Release();
        entries.push_back(entry);
    }
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (Entry* entry : entries) {
            entry->Validate(Entry::ValidPath);
        }
        done = true;
    });

    std::set<const Entry*> seen;
    const auto note = [&seen](const CChangeSet& set) {
        for (unsigned i = 0; i < set.Size(); ++i) {
            seen.insert(set[i]);
        }
    };
    std::optional<CChangeSet> last;
    last.emplace(catalogue.FirstChangeSet(QelFoldersArray::FilterValidPath));
    note(*last);
    for (bool finished = false; !finished;) {
        finished = done;  // one more set after the writer is through
        const CChangeSet changes = catalogue.ChangesFrom(*last);
        note(changes);
        last.emplace(changes);
    }
    writer.join();
    EXPECT_EQ(seen.size(), entries.size());
}

}  // namespace
