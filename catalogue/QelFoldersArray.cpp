#include "catalogue/QelFoldersArray.h"

#include <mutex>

#include "catalogue/QelFolderIdentity.h"
#include "catalogue/QelFoldersArrayCatalogue.h"
#include "catalogue/QelRef.h"
#include "folder/QelFolder.h"
#include "foundation/QelPath.h"
#include "outside/qeldico/DDicoHandler.h"
#include "outside/rizar32/QelStandardPaths.h"

using Lock = std::lock_guard<QelCriticalSection>;

// --- The shared state ---

void QelFoldersArray::CCatalogue::DeleteEntries() {
    const Lock guard(lock);
    for (Entry* entry : std::as_const(entries)) {
        delete entry;
    }
    entries.RemoveAll();
    byIdentity.clear();
    byFolded.clear();
}

QelFoldersArray::Entry* QelFoldersArray::CCatalogue::Find(const QelFolderIdentity::Resolution& resolved) {
    if (const auto found = byIdentity.find(resolved.identity); found != byIdentity.end()) {
        Entry* entry = found->second;
        entry->m_identity.onDisk = entry->m_identity.onDisk || resolved.onDisk;
        return entry;
    }
    // Equal ignoring case: for a path not on disk, the first such entry made; for a folder on
    // disk, the first such entry made while its own folder was not (it is this folder, found now).
    Entry* first = nullptr;
    const std::string folded = QelFolderIdentity::Folded(resolved.identity);
    const auto [begin, end] = byFolded.equal_range(FoldedKey(folded));
    for (auto it = begin; it != end; ++it) {
        Entry* candidate = it->second;
        if ((!resolved.onDisk || !candidate->m_identity.onDisk) &&
            (first == nullptr || candidate->m_serial < first->m_serial) &&
            QelFolderIdentity::Folded(candidate->m_identity.identity) == folded) {
            first = candidate;
        }
    }
    if (first != nullptr && resolved.onDisk) {
        // The key views the entry's own identity: out before it changes, in again after.
        byIdentity.erase(first->m_identity.identity);
        first->m_identity = resolved;  // the folded key stays the same
        byIdentity.emplace(first->m_identity.identity, first);
    }
    return first;
}

void QelFoldersArray::CCatalogue::Append(Entry* entry) {
    entry->m_serial = static_cast<unsigned>(entries.GetSize());
    entries.Add(entry);
    byIdentity.emplace(entry->m_identity.identity, entry);
    byFolded.emplace(FoldedKey(QelFolderIdentity::Folded(entry->m_identity.identity)), entry);
}

unsigned long QelFoldersArray::CCatalogue::AddRef() {
    const Lock guard(lock);
    return ++refCount;
}

unsigned long QelFoldersArray::CCatalogue::ReleaseRef() {
    const Lock guard(lock);
    // A reference released twice must not wrap the count around.
    if (refCount > 0) {
        --refCount;
    }
    return refCount;
}

// --- Construction ---

QelFoldersArray::QelFoldersArray(const CApplications& applications, bool usesExercices,
                                 const Chaine& dicoFileName)
    : m_catalogue(std::make_shared<CCatalogue>(applications, usesExercices, dicoFileName)) {
    if (!dicoFileName.IsEmpty()) {
        Chaine path = SpecialQelPath::Get(SpecialQelPath::kDictionaries, SpecialQelPath::kActionNone);
        QelPath::Combine(path, dicoFileName);
        LoadDicoVersion(path, m_catalogue->dicoVersion);
    }
}

QelFoldersArray::QelFoldersArray(const QelFoldersArray& other, SharedTag) : m_catalogue(other.m_catalogue) {}

// The entries go with the last handle on the shared state (CCatalogue's destructor).
QelFoldersArray::~QelFoldersArray() = default;

bool QelFoldersArray::LoadDicoVersion(const Chaine& path, std::uint32_t& version) {
    DDicoHandler dico;
    const bool loaded = dico.Load(path, DDicoHandler::kLoadVersion) != nullptr;
    version = loaded ? dico.GetVersion() : 0;
    return loaded;
}

bool QelFoldersArray::ParseDicoVersion(std::string_view bytes, std::uint32_t& version) {
    DDicoHandler dico;
    const bool loaded = dico.Parse(bytes, DDicoHandler::kLoadVersion) != nullptr;
    version = loaded ? dico.GetVersion() : 0;
    return loaded;
}

unsigned QelFoldersArray::SetChange() const {
    return m_catalogue->NextChange();
}

unsigned long QelFoldersArray::EntryAddRef() const {
    return m_catalogue->AddRef();
}

unsigned long QelFoldersArray::EntryReleaseRef() const {
    return m_catalogue->ReleaseRef();
}

// --- The list ---

QelFoldersArray::Entry* QelFoldersArray::AddEntry(const QelFolder& folder) {
    // Resolved on disk before the lock is taken.
    QelFolderIdentity::Resolution resolved = QelFolderIdentity::Resolve(Chaine(folder.GetIniPath()));
    const Lock lock(m_catalogue->lock);
    Entry* found = m_catalogue->Find(resolved);
    if (found == nullptr) {
        found = new Entry(this, folder, std::move(resolved));
        m_catalogue->Append(found);
    }
    found->AddRef();
    return found;
}

void QelFoldersArray::MoveToTop(const Entry* entry) {
    const Lock lock(m_catalogue->lock);
    PTableau<Entry*>& entries = m_catalogue->entries;
    const int at = std::as_const(entries).Find(entry);
    if (at >= 1) {
        Entry* moved = entries[at];
        entries.RemoveAt(at);
        entries.InsertAt(0, moved);
    }
}

void QelFoldersArray::SetMRU(const QelFolder& folder, int exercice) {
    const QelRef entry = QelRef<Entry>::Adopt(AddEntry(folder));
    MoveToTop(entry.Get());
    if (exercice != -1) {
        entry->SetRecentExercice(exercice, true);
    }
    entry->SetIsInMRU(true);
    entry->UpdateFromDisk(false);
}

void QelFoldersArray::Reset() {
    m_catalogue->DeleteEntries();
}

// --- Snapshots ---

template <class Accept>
QelFoldersArray::CSnapshot QelFoldersArray::Collect(Accept accept) const {
    CSnapshot snapshot;
    const Lock lock(m_catalogue->lock);
    for (Entry* entry : std::as_const(m_catalogue->entries)) {
        if (accept(*entry)) {
            snapshot.Add(entry);
        }
    }
    return snapshot;
}

template <class Accept>
const QelFoldersArray::Entry* QelFoldersArray::FindFirst(Accept accept) const {
    const Lock lock(m_catalogue->lock);
    for (const Entry* entry : std::as_const(m_catalogue->entries)) {
        if (accept(*entry)) {
            return entry;
        }
    }
    return nullptr;
}

QelFoldersArray::CSnapshot QelFoldersArray::Items(unsigned long filters, const Chaine& shortName) const {
    return Collect([&](const Entry& e) { return e.IsAcceptedByFilter(filters, shortName); });
}

QelFoldersArray::CSnapshot QelFoldersArray::Get(const Chaine& path) const {
    const QelFolderIdentity::Resolution identity = QelFolderIdentity::Resolve(path);
    CSnapshot snapshot;
    const Lock lock(m_catalogue->lock);
    if (Entry* entry = m_catalogue->Find(identity)) {
        snapshot.Add(entry);
    }
    return snapshot;
}

QelFoldersArray::CSnapshot QelFoldersArray::Get(const QelFolder& folder) const {
    return Get(Chaine(folder.GetIniPath()));
}

QelFoldersArray::CSnapshot QelFoldersArray::Get(std::uint64_t key) const {
    return Collect([&](const Entry& e) { return e.Key() == key; });
}

const QelFoldersArray::Entry* QelFoldersArray::Get(const Chaine& path, int exercice) const {
    const QelFolderIdentity::Resolution identity = QelFolderIdentity::Resolve(path);
    const Lock lock(m_catalogue->lock);
    const Entry* entry = m_catalogue->Find(identity);
    return entry != nullptr && (!m_catalogue->usesExercices || entry->RecentExercice() == exercice) ? entry
                                                                                                    : nullptr;
}

const QelFoldersArray::Entry* QelFoldersArray::Get(const QelFolder& folder, int exercice) const {
    return Get(Chaine(folder.GetIniPath()), exercice);
}

bool QelFoldersArray::Exist(const Chaine& path) const {
    const QelFolderIdentity::Resolution identity = QelFolderIdentity::Resolve(path);
    const Lock lock(m_catalogue->lock);
    return m_catalogue->Find(identity) != nullptr;
}

bool QelFoldersArray::Exist(const Chaine& path, int exercice) const {
    return Get(path, exercice) != nullptr;
}

bool QelFoldersArray::Exist(const QelFolder& folder) const {
    return Exist(Chaine(folder.GetIniPath()));
}

bool QelFoldersArray::Exist(const QelFolder& folder, int exercice) const {
    return Exist(Chaine(folder.GetIniPath()), exercice);
}

bool QelFoldersArray::Exist(std::uint64_t key) const {
    return FindFirst([&](const Entry& e) { return e.Key() == key; }) != nullptr;
}

// --- Change sets ---

// The counter is read before the items are taken: an entry that changes while they are taken
// (one that the filters then come to accept, say) has a number at or after the tick and is
// reported by the next call. Read after them, such an entry would be in neither set.
QelFoldersArray::CChangeSet QelFoldersArray::FirstChangeSet(unsigned long filters) const {
    const unsigned tick = m_catalogue->ChangeTick();
    return CChangeSet(Items(filters, Chaine()), tick, 0, filters);
}

QelFoldersArray::CChangeSet QelFoldersArray::ChangesFrom(const CChangeSet& previous) const {
    const unsigned tick = m_catalogue->ChangeTick();
    const unsigned from = previous.ChangeTick();
    const unsigned long filters = previous.Filters();
    if (tick <= from) {
        // Nothing changed: no entry is looked at, as the combo boxes ask this several times a second.
        return CChangeSet(CSnapshot(), tick, from, filters);
    }
    // The changed entries go straight into the set, in one pass under the lock: only they are
    // filtered and take a reference, and no list is made to be copied.
    CChangeSet changes(CSnapshot(), tick, from, filters);
    CSnapshot& taken = changes;
    const Chaine anyApplication;
    const Lock lock(m_catalogue->lock);
    for (Entry* entry : std::as_const(m_catalogue->entries)) {
        if (entry->IsChangedAfter(from) && entry->IsAcceptedByFilter(filters, anyApplication)) {
            taken.Add(entry);
        }
    }
    return changes;
}

// --- State ---

bool QelFoldersArray::IsValid() const {
    const Lock lock(m_catalogue->lock);
    for (const Entry* entry : std::as_const(m_catalogue->entries)) {
        if (!entry->IsValid()) {
            return false;
        }
    }
    return true;
}

bool QelFoldersArray::IsUsingExercices() const {
    return m_catalogue->usesExercices;
}

const QelFoldersArray::CApplications& QelFoldersArray::Applications() const {
    return m_catalogue->applications;
}

const Chaine& QelFoldersArray::DicoFileName() const {
    return m_catalogue->dicoFileName;
}

unsigned long QelFoldersArray::DicoVersion() const {
    return m_catalogue->dicoVersion;
}

int QelFoldersArray::Count() const {
    const Lock lock(m_catalogue->lock);
    return m_catalogue->entries.GetSize();
}
