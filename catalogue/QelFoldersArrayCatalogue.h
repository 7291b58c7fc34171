#pragma once
// The state of a catalogue, shared by its handles (internal to the catalogue module): the entry
// list with its lock and reference count, the change counter, and the settings fixed at
// construction, which entries read without lock.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "catalogue/QelFolderIdentity.h"
#include "catalogue/QelFoldersArray.h"
#include "foundation/PTableau.h"
#include "platform/QelCriticalSection.h"

struct QelFoldersArray::CCatalogue {
    CCatalogue(const CApplications& apps, bool exercices, const Chaine& dico)
        : applications(apps), usesExercices(exercices), dicoFileName(dico) {}
    CCatalogue(const CCatalogue&) = delete;
    CCatalogue& operator=(const CCatalogue&) = delete;
    ~CCatalogue() { DeleteEntries(); }

    // Deletes every entry; the lock is held.
    void DeleteEntries();
    // The entry of a folder identity (QelFolderIdentity), or null; the lock must be held. Where
    // the disk cannot tell (a path not on disk), an entry whose identity differs only in case is
    // taken (the first made); a folder found on disk takes over, in the same way, an entry made
    // while it was not, which then bears the folder's identity.
    Entry* Find(const QelFolderIdentity::Resolution& resolved);
    // Appends a new entry; the lock must be held.
    void Append(Entry* entry);
    unsigned NextChange() { return changeCounter.fetch_add(1); }
    unsigned long AddRef();
    unsigned long ReleaseRef();

    mutable QelCriticalSection lock;
    PTableau<Entry*> entries;  // catalogue order, most recently used first
    // The same entries by folder identity, which is unique within the catalogue, and by folded
    // identity (then in the order they were made).
    std::unordered_map<std::string, Entry*> byIdentity;
    std::unordered_multimap<std::string, Entry*> byFolded;
    const CApplications applications;
    const bool usesExercices;
    std::uint32_t refCount = 0;
    std::atomic<std::uint32_t> changeCounter{1};
    const Chaine dicoFileName;
    std::uint32_t dicoVersion = 0;  // set once at construction
};
