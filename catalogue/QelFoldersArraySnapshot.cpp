#include "catalogue/QelFoldersArraySnapshot.h"

#include <utility>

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
    for (unsigned i = 0; i < snapshot.Size(); ++i) {
        Add(snapshot[i]);
    }
}

QelFoldersArray::CSortedSnapshot& QelFoldersArray::CSortedSnapshot::operator=(const CSortedSnapshot& other) {
    CSnapshot::operator=(other);
    return *this;
}

void QelFoldersArray::CSortedSnapshot::Add(Entry* entry) {
    // Before the first held entry that is not less than it: the held list is in ascending
    // order, so halving finds the same place as a walk from the first.
    int low = 0;
    int high = m_entries.GetSize();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (Compare(std::as_const(m_entries)[middle], entry) >= 0) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    m_entries.InsertAt(low, entry);
    entry->AddRef();
}

int QelFoldersArray::CSortedSnapshot::Compare(const Entry* a, const Entry* b) const {
    const int names = DisplayOrder::Compare(a->RaisonSociale(), b->RaisonSociale());
    if (names != 0) {
        return names < 0 ? -1 : 1;
    }
    const int paths = CaseFolding::Compare(Chaine::ViewOf(a->Folder().GetIniPath()),
                                           Chaine::ViewOf(b->Folder().GetIniPath()));
    return paths < 0 ? -1 : (paths > 0 ? 1 : 0);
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
