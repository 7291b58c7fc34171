#pragma once
// The state of a catalogue, shared by its handles (internal to the catalogue module): the entry
// list with its lock and reference count, the change counter, and the settings fixed at
// construction, which entries read without lock.

#include <atomic>
#include <cstdint>
#include <mutex>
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
    // Change numbers. A number is taken and stored in its entry under one (innermost) lock, so
    // that whoever reads the counter finds every lower number already in its entry: an entry whose
    // number was taken but not yet stored would otherwise be older than the reader's tick and
    // still look unchanged to it, and so be in no change set.
    unsigned NextChange() {
        const std::lock_guard<std::mutex> hold(changeLock);
        return changeCounter++;
    }
    void StampChange(std::atomic<std::uint32_t>& number) {
        const std::lock_guard<std::mutex> hold(changeLock);
        number.store(changeCounter++, std::memory_order_release);
    }
    unsigned ChangeTick() const {
        const std::lock_guard<std::mutex> hold(changeLock);
        return changeCounter;
    }
    unsigned long AddRef();
    unsigned long ReleaseRef();

    mutable QelCriticalSection lock;
    PTableau<Entry*> entries;  // catalogue order, most recently used first
    // The same entries by folder identity, which is unique within the catalogue (the key views
    // the entry's own text), and by the hash of the folded identity, whose equal candidates are
    // then compared: no entry's identity is stored twice more.
    std::unordered_map<std::string_view, Entry*> byIdentity;
    std::unordered_multimap<std::size_t, Entry*> byFolded;
    static std::size_t FoldedKey(std::string_view folded) { return std::hash<std::string_view>{}(folded); }
    const CApplications applications;
    const bool usesExercices;
    std::uint32_t refCount = 0;
    mutable std::mutex changeLock;
    std::uint32_t changeCounter = 1;
    const Chaine dicoFileName;
    std::uint32_t dicoVersion = 0;  // set once at construction
};
