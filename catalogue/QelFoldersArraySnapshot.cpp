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
    // Each company name's collation key is made once and the list sorted on the keys: comparing
    // the names themselves converts both at every comparison.
    struct Keyed {
        std::string name;
        std::string_view path;  // the entry's own, which the snapshot keeps alive
        unsigned index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(snapshot.Size());
    for (unsigned i = 0; i < snapshot.Size(); ++i) {
        const Entry* entry = snapshot[i];
        keyed.push_back(
            {DisplayOrder::SortKey(entry->RaisonSociale()), Chaine::ViewOf(entry->Folder().GetIniPath()), i});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (const int names = a.name.compare(b.name); names != 0) {
            return names < 0;
        }
        if (const int paths = CaseFolding::Compare(a.path, b.path); paths != 0) {
            return paths < 0;
        }
        return a.index > b.index;  // an entry equal to earlier ones goes before them
    });
    for (const Keyed& k : keyed) {
        Add(snapshot[k.index]);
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
