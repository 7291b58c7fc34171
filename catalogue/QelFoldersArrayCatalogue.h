#pragma once
// The state of a catalogue, shared by its handles (internal to the catalogue module): the entry
// list with its lock and reference count, the change counter, and the settings fixed at
// construction, which entries read without lock.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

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
    // The entry of a descriptor path (ignoring case), or null; the lock must be held.
    Entry* Find(std::string_view path) const;
    // Appends a new entry; the lock must be held.
    void Append(Entry* entry);
    unsigned NextChange() { return changeCounter.fetch_add(1); }
    unsigned long AddRef();
    unsigned long ReleaseRef();

    mutable QelCriticalSection lock;
    PTableau<Entry*> entries;  // catalogue order, most recently used first
    // The same entries by folded descriptor path: paths are unique ignoring case, so a lookup
    // finds what a walk through the list would.
    std::unordered_map<std::string, Entry*> byPath;
    const CApplications applications;
    const bool usesExercices;
    std::uint32_t refCount = 0;
    std::atomic<std::uint32_t> changeCounter{1};
    const Chaine dicoFileName;
    std::uint32_t dicoVersion = 0;  // set once at construction
};
