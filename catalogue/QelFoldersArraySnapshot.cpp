#include "catalogue/QelFoldersArraySnapshot.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/CaseFolding.h"
#include "foundation/DisplayOrder.h"

// --- CSnapshot ---

QelFoldersArray::CSnapshot::CSnapshot(const CSnapshot& other) : m_entries(other.m_entries) {
    AddRefAll();
}

QelFoldersArray::CSnapshot::CSnapshot(CSnapshot&& other) noexcept : m_entries(std::move(other.m_entries)) {
    other.m_entries.RemoveAll();
}

void QelFoldersArray::CSnapshot::operator=(const CSnapshot& other) {
    if (&other == this) {
        return;
    }
    ReleaseAll();
    m_entries = other.m_entries;
    AddRefAll();
}

QelFoldersArray::CSnapshot::~CSnapshot() {
    ReleaseAll();
}

void QelFoldersArray::CSnapshot::Add(Entry* entry) {
    m_entries.Add(entry);
    entry->AddRef();
}

void QelFoldersArray::CSnapshot::AddRefAll() const {
    for (Entry* entry : std::as_const(m_entries)) {
        entry->AddRef();
    }
}

void QelFoldersArray::CSnapshot::ReleaseAll() {
    for (Entry* entry : std::as_const(m_entries)) {
        entry->Release();
    }
    m_entries.RemoveAll();
}

// --- CSortedSnapshot ---

QelFoldersArray::CSortedSnapshot::CSortedSnapshot(const CSnapshot& snapshot) {
    // Each company name's collation key is made once, in the snapshot's order, and the positions
    // are sorted on the keys: comparing the names themselves converts both at every comparison.
    // Paths are only looked at between equal names.
    const unsigned count = snapshot.Size();
    std::vector<std::string> keys;
    keys.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        keys.push_back(DisplayOrder::SortKey(snapshot[i]->RaisonSociale()));
    }
    // The keys stay where they are: what is sorted is a view of each and its position.
    struct Ranked {
        std::string_view key;
        unsigned index;
    };
    std::vector<Ranked> order;
    order.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        order.push_back({keys[i], i});
    }
    std::sort(order.begin(), order.end(), [&snapshot](const Ranked& a, const Ranked& b) {
        if (const int names = a.key.compare(b.key); names != 0) {
            return names < 0;
        }
        if (const int paths = CaseFolding::Compare(Chaine::ViewOf(snapshot[a.index]->Folder().GetIniPath()),
                                                   Chaine::ViewOf(snapshot[b.index]->Folder().GetIniPath()));
            paths != 0) {
            return paths < 0;
        }
        return a.index > b.index;  // an entry equal to earlier ones goes before them
    });
    std::vector<Entry*> sorted;
    sorted.reserve(count);
    for (const Ranked& r : order) {
        sorted.push_back(snapshot[r.index]);
    }
    m_entries = PTableau<Entry*>(std::move(sorted));
    // Nothing can fail any more: the references are taken in the snapshot's order, which is the
    // order the entries were made in, rather than hopping across them in the sorted one.
    for (unsigned i = 0; i < count; ++i) {
        snapshot[i]->AddRef();
    }
}

QelFoldersArray::CSortedSnapshot& QelFoldersArray::CSortedSnapshot::operator=(const CSortedSnapshot& other) {
    CSnapshot::operator=(other);
    return *this;
}

// --- CChangeSet ---

QelFoldersArray::CChangeSet::CChangeSet(const CSnapshot& items, unsigned changeTick, unsigned from,
                                        unsigned long filters)
    : m_changeTick(changeTick), m_filters(filters) {
    if (changeTick <= from) {
        return;
    }
    for (unsigned i = 0; i < items.Size(); ++i) {
        Entry* entry = items[i];
        if (entry->IsChangedAfter(from) && entry->IsAcceptedByFilter(filters, Chaine())) {
            Add(entry);
        }
    }
}

void QelFoldersArray::CChangeSet::operator=(const CChangeSet& other) {
    CSnapshot::operator=(other);
}
