#pragma once
// QelFoldersArray: the catalogue of the folders known for a set of applications of the family.
//
// An ordered list of entries (Entry), most recently used first, together with the applications
// whose folders it holds (CApplications), whether those applications use fiscal years, and the
// data dictionary against which the fiscal years' dictionaries are compared. Callers never walk
// the list: they take a snapshot (CSnapshot), sort it for display (CSortedSnapshot), or take a
// change set (CChangeSet), which also records the change counter so that a later ChangesFrom
// returns only what changed since:
//
//     std::optional<QelFoldersArray::CChangeSet> shown;
//     shown.emplace(catalogue.FirstChangeSet(QelFoldersArray::FilterValidPath));
//     ...                                                   // every 500 ms:
//     if (catalogue.ChangesFrom(*shown).Size() > 0) {
//         shown.emplace(catalogue.FirstChangeSet(QelFoldersArray::FilterValidPath));
//         refill();
//     }
//
// A change set is kept by constructing it: assigning one copies its entries, not its tick.
//
// Entries belong to the catalogue, which alone deletes them (Reset, destruction); snapshots and
// change sets hold one counted reference per entry, which does not keep an entry alive beyond
// its catalogue. Every change of an entry takes a new number from the catalogue's change counter.
//
// Locks: the catalogue's lock (re-entrant) guards the entry list and the count of outstanding
// references; each entry has its own lock. Order: a folder's process-wide lock, then the
// catalogue's, then an entry's. The change counter is advanced atomically.
//
// The catalogue's state lives in one shared block: the background-refreshed form (QelDynFolders)
// gives its thread a second handle on it, so that a thread still running when its catalogue is
// destroyed keeps the entries alive until it ends.

#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/Chaine.h"

class QelFolder;

class QelFoldersArray {
public:
    class Entry;
    class CApplications;
    class CSnapshot;
    class CSortedSnapshot;
    class CChangeSet;

    // Filter flags of every listing (Entry::IsAcceptedByFilter), tested in this order.
    enum : unsigned long {
        FilterValidPath = 0x0001,             // IsValidPath
        FilterNotDemo = 0x0002,               // not a demonstration folder
        FilterDemo = 0x0004,                  // a demonstration folder
        FilterInMRU = 0x0010,                 // in the recent-folders list
        FilterNotInMRU = 0x0008,              // not in the recent-folders list
        FilterRecentDicoEqual = 0x0100,       // IsRecentDicoEqual
        FilterRecentDicoCompatible = 0x0040,  // IsRecentDicoCompatible
        FilterLastDicoEqual = 0x1000,         // IsLastDicoEqual
        FilterLastDicoCompatible = 0x0400,    // IsLastDicoCompatible
        FilterNoPassword = 0x2000,            // no password
        FilterPassword = 0x4000,              // a password
        FilterDemoInDemoFolder = 0x8000,      // IsDemoInDemoFolder
    };

    // When the dictionary file name is not empty, the dictionary of that name in the
    // dictionaries directory (SpecialQelPath 1) gives the catalogue's dictionary version; one
    // that cannot be read leaves it 0.
    QelFoldersArray(const CApplications& applications, bool usesExercices, const Chaine& dicoFileName);
    // Deletes every entry (unless a background thread still holds the catalogue: then the
    // entries go when it ends).
    virtual ~QelFoldersArray();
    QelFoldersArray(const QelFoldersArray&) = delete;
    QelFoldersArray& operator=(const QelFoldersArray&) = delete;

    // --- The list ---
    // The entry of the folder's identity (QelFolderIdentity: its real location, so every spelling
    // of one folder finds one entry), appended at the end when there is none; with one reference
    // for the caller, who must Release it.
    Entry* AddEntry(const QelFolder& folder);
    // Moves the entry to position 0 (nothing when it is there already or not in the catalogue);
    // its change number is not touched.
    void MoveToTop(const Entry* entry);
    // Records that the folder has just been used: its entry goes to the top, gets the fiscal year
    // (-1: none) as its recent one, joins the recent list, and is read from disk at once on the
    // caller's thread.
    void SetMRU(const QelFolder& folder, int exercice);
    // Deletes every entry, whatever references are still held: holders must have dropped them.
    void Reset();

    // --- Snapshots (each entry with one reference) ---
    // Every entry that the filter flags and the application short name accept, in catalogue order.
    CSnapshot Items(unsigned long filters, const Chaine& shortName) const;
    // Every entry of the descriptor path's identity / of the folder's / of the key.
    CSnapshot Get(const Chaine& path) const;
    CSnapshot Get(const QelFolder& folder) const;
    CSnapshot Get(std::uint64_t key) const;
    // The first entry of the path whose recent fiscal year is `exercice` (the number is ignored
    // when the catalogue does not use fiscal years); no reference taken; null when none.
    const Entry* Get(const Chaine& path, int exercice) const;
    const Entry* Get(const QelFolder& folder, int exercice) const;
    // Whether the matching lookup above finds an entry.
    bool Exist(const Chaine& path) const;
    bool Exist(const Chaine& path, int exercice) const;
    bool Exist(const QelFolder& folder) const;
    bool Exist(const QelFolder& folder, int exercice) const;
    bool Exist(std::uint64_t key) const;

    // --- Change sets ---
    // Every entry that the filter flags accept, with the change counter's current value.
    CChangeSet FirstChangeSet(unsigned long filters) const;
    // The entries accepted by previous's filters that changed since previous was made. Moves to
    // the top, Reset, and entries that no longer pass the filters are not reported.
    CChangeSet ChangesFrom(const CChangeSet& previous) const;

    // --- State ---
    bool IsValid() const;  // every entry IsValid (); true for an empty catalogue
    bool IsUsingExercices() const;
    const CApplications& Applications() const;
    const Chaine& DicoFileName() const;
    unsigned long DicoVersion() const;
    // The number of entries.
    int Count() const;

protected:
    // A second handle on `other`'s catalogue: the same entries, lock and counters. The
    // background thread of QelDynFolders works through such a handle.
    struct SharedTag {};
    QelFoldersArray(const QelFoldersArray& other, SharedTag);

    // The outstanding-reference count, after the change (Entry::AddRef / Release).
    unsigned long EntryAddRef() const;
    unsigned long EntryReleaseRef() const;

private:
    struct CCatalogue;

    // The entries that accept() holds for, each with a reference; the first of them, without.
    template <class Accept>
    CSnapshot Collect(Accept accept) const;
    template <class Accept>
    const Entry* FindFirst(Accept accept) const;
    // A new change number: the counter's value, which is then advanced (atomically).
    unsigned SetChange() const;
    // The version of the dictionary at path; false (version 0) when it cannot be read.
    static bool LoadDicoVersion(const Chaine& path, std::uint32_t& version);
    // The same for a dictionary's bytes already read.
    static bool ParseDicoVersion(std::string_view bytes, std::uint32_t& version);

    std::shared_ptr<CCatalogue> m_catalogue;
};

#include "catalogue/QelFoldersArrayApplications.h"
#include "catalogue/QelFoldersArrayEntry.h"
#include "catalogue/QelFoldersArraySnapshot.h"
