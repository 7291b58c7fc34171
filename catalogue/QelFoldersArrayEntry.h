#pragma once
// QelFoldersArray::Entry: what the catalogue caches about one folder, so that lists, filters and
// combo boxes never read a folder's files themselves.
//
// Each cached property has a validity bit (the Valid... constants); CheckPath and UpdateFromDisk
// bring them up to date from the folder and from the data dictionary of each fiscal year.
// Values loaded from the recent-folders list are stored without their bit: they stand until the
// disk has confirmed them. Every stored change takes a new change number from the catalogue,
// which is how change sets find what changed.
//
// Ownership: an entry belongs to its catalogue, which alone deletes it; AddRef / Release only
// count references on the catalogue (a control keeps entry pointers as item data, held by the
// references of its change set). Entries cannot be copied.
//
// Threads: every field is read and written under the entry's own lock (re-entrant); readers
// return copies. The folder is read from disk with no entry lock held, so the background thread
// and the user-interface thread may both update one entry: their writes interleave step by step
// and the later one wins. The folder's descriptor path never changes.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/ExerciceList.h"
#include "catalogue/QelFolderIdentity.h"
#include "catalogue/QelFoldersArray.h"
#include "catalogue/QelUnknown.h"
#include "catalogue/sExerciceInfos.h"
#include "folder/QelFolder.h"
#include "foundation/Chaine.h"
#include "foundation/FSortedMap.h"
#include "foundation/PUniqueT.h"
#include "platform/QelCriticalSection.h"

class QelFoldersArray::Entry : public virtual QelUnknown {
public:
    // Validity bits.
    enum : unsigned long {
        ValidPath = 0x01,                  // CheckPath
        ValidRecentExercice = 0x02,        // SetRecentExercice with validate, UpdateFromDisk
        ValidIsDemo = 0x04,                // SetIsDemo with validate
        ValidKey = 0x08,                   // SetKey with validate
        ValidRaisonSociale = 0x10,         // SetRaisonSociale with validate
        ValidExerciceNames = 0x20,         // the fiscal-year list (UpdateFromDisk)
        ValidExerciceDicoVersions = 0x40,  // the fiscal years' dictionary versions (UpdateFromDisk)
        ValidHasPassword = 0x80,           // SetHasPassword with validate
    };
    // The highest fiscal-year number that UpdateFromDisk looks for.
    static constexpr int kExerciceScanLimit = 999;

    // A new entry: no validity bit, recent fiscal year -1, company name = the descriptor's file
    // title, a fresh change number. Entries are made by the catalogue (AddEntry).
    Entry(QelFoldersArray* owner, const QelFolder& folder);
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    // --- References (counted on the catalogue; nothing is ever freed by them) ---
    // Whatever interface is asked for: the entry itself, with one reference; result not written.
    QelUnknown* QueryInterface(const QelInterfaceID& iid, long* result) override;
    unsigned long AddRef() override;
    unsigned long Release() override;

    // --- Readers ---
    // The folder's identity (QelFolderIdentity): what makes two entries two folders. It is that
    // of the descriptor path when the entry was made; an entry made while its folder was not on
    // disk takes, once, the identity of the folder found later under a spelling equal to its own
    // ignoring case (a share mounted after the recent list was loaded, say).
    std::string Identity() const;
    // The folder as given at construction. Members of QelFolder report through its last error:
    // copy it (or build one on GetIniPath) before calling them from several threads.
    const QelFolder& Folder() const;
    std::uint64_t Key() const;
    Chaine RaisonSociale() const;
    bool IsDemo() const;
    bool HasPassword() const;
    bool IsInMRU() const;
    int RecentExercice() const;  // -1: none
    int LastExercice() const;    // the highest number of the fiscal-year list; 0 when empty
    PUniqueT<int> Exercices() const;
    // Empty when the catalogue does not use fiscal years; the cached name of n; else empty for
    // n < 0 and "Exercice n" (string 28040) otherwise.
    Chaine ExerciceName(int n) const;
    // 0 when the catalogue does not use fiscal years or n is not in the list.
    unsigned long ExerciceDicoVersion(int n) const;
    // The short name of the application of the descriptor's extension ("" when none matches).
    Chaine AppShortName() const;
    bool IsForApp(const Chaine& shortName) const;
    // Whether the entry's last change number is at least n.
    bool IsChangedAfter(unsigned n) const { return ChangeNumber() >= n; }
    unsigned ChangeNumber() const { return m_change.load(std::memory_order_acquire); }

    // --- Dictionary versions against the catalogue's dictionary ---
    // n in the list and its version <= (respectively ==) the catalogue's.
    bool IsDicoCompatible(int n) const;
    bool IsDicoEqual(int n) const;
    // The same for the last fiscal year (false for an empty list).
    bool IsLastDicoCompatible() const;
    bool IsLastDicoEqual() const;
    // The same for the recent fiscal year when the catalogue uses fiscal years and there is one,
    // else for the last one (false for an empty list).
    bool IsRecentDicoCompatible() const;
    bool IsRecentDicoEqual() const;
    // The display text of the version (DDicoHandler::GetVersionDesc); "" when n is not listed.
    Chaine DicoVersionDesc(int n) const;
    Chaine LastDicoVersionDesc() const;
    // "" unless the list is not empty and the dictionary versions are valid (or not required).
    Chaine RecentDicoVersionDesc() const;

    // --- Writers: a value that is stored takes a new change number; with validate the bit is
    //     set even when the value was already the stored one ---
    void SetKey(std::uint64_t key, bool validate);
    // Stored when it differs byte for byte; spaces and tabs are then trimmed from both ends.
    void SetRaisonSociale(const Chaine& raisonSociale, bool validate);
    void SetIsDemo(bool isDemo, bool validate);  // only ever turned on
    void SetHasPassword(bool hasPassword, bool validate);
    void SetRecentExercice(int exercice, bool validate);
    void SetIsInMRU(bool inMRU);  // only ever turned on; no validity bit
    // Always stored, no change number: a demonstration folder then counts as not found.
    void SetNotFoundIfIsDemo(bool notFound);
    // Adds n (empty name, version 0) when missing and sets its name / version; no bit changes.
    void SetExerciceName(int n, const Chaine& name);
    void SetExerciceDicoVersion(int n, unsigned long version);

    // --- Validity ---
    // IsValidPath, then (when fiscal years are used) IsValid (0x02), then the bits 0x08, 0x04,
    // 0x80, 0x10, 0x20, 0x40 in that order.
    bool IsValid() const;
    // Every bit of mask that the catalogue requires is set: 0x02 is not required without fiscal
    // years or while the recent fiscal year is -1, 0x20 and 0x40 not without fiscal years, 0x40
    // not without a dictionary file name.
    bool IsValid(unsigned long mask) const;
    // Bit 0x01, and with the not-found-if-demo flag only while the folder is no demonstration.
    bool IsValidPath() const;
    bool IsValidRecentExercice() const { return IsValid(ValidRecentExercice); }
    bool IsValidIsDemo() const { return IsValid(ValidIsDemo); }
    bool IsValidKey() const { return IsValid(ValidKey); }
    bool IsValidRaisonSociale() const { return IsValid(ValidRaisonSociale); }
    bool IsValidExerciceNames() const { return IsValid(ValidExerciceNames); }
    bool IsValidExerciceDicoVersions() const { return IsValid(ValidExerciceDicoVersions); }
    bool IsValidHasPassword() const { return IsValid(ValidHasPassword); }
    // A new change number only when the mask changes.
    void Validate(unsigned long mask);
    void Invalidate(unsigned long mask);
    void Invalidate();
    unsigned long ValidityMask() const;
    // The values of mask's bits were loaded from the recent-folders list: they stand, and are
    // saved back as they are, until the disk confirms or replaces them (Validate).
    void SetLoaded(unsigned long mask);
    // Every bit of mask is valid (IsValid) or its value was loaded and not replaced since.
    bool IsValidOrLoaded(unsigned long mask) const;

    // --- From disk (stop between steps when the current thread is cancelled) ---
    // Decides bit 0x01: descriptor, application extension, company record and at least one
    // fiscal-year directory present, and no copy or move journal concerning the folder (one under
    // way, or one a crash left to roll back). A failed (or cancelled) check clears every bit.
    bool CheckPath(bool onlyIfInvalid);
    // CheckPath, then the fiscal years with their dictionaries, the recent fiscal year, the key,
    // the password flag, the company name and the demonstration flag; with onlyInvalid a step
    // whose property is valid is skipped.
    void UpdateFromDisk(bool onlyInvalid);

    // --- Filtering ---
    // The filter flags of QelFoldersArray in their order; then an empty short name accepts,
    // another one must equal AppShortName ignoring case.
    bool IsAcceptedByFilter(unsigned long filters, const Chaine& shortName) const;
    // A demonstration folder lying in (or below) the demonstration-folders directory.
    bool IsDemoInDemoFolder() const;

protected:
    virtual ~Entry();

private:
    friend class QelFoldersArray;
    friend struct QelFoldersArray::CCatalogue;

    using Exercices_t = ExerciceList::Map;

    // The entry of a folder whose identity is already resolved (the catalogue does it before
    // taking its lock).
    Entry(QelFoldersArray* owner, const QelFolder& folder, QelFolderIdentity::Resolution identity);

    // Replaces the fiscal-year list unless it is equal, then validates 0x20 | 0x40.
    void SetExercices(const Exercices_t& exercices);
    // Takes a new change number (the entry's lock held).
    void SetChange();
    // CheckPath's test of the folder, read through `folder` (which may hold a descriptor view).
    bool CheckPath(const QelFolder& folder);
    // The step of UpdateFromDisk that reads the fiscal years; false when the update must stop.
    bool UpdateExercices(const QelFolder& folder, const Chaine& shortName);
    // The fiscal year that the "recent" dictionary tests use; false for an empty list.
    bool RecentTestExercice(int& n) const;
    static bool Cancelled();

    // In an order that leaves no padding between them: a catalogue holds one entry per folder.
    mutable QelCriticalSection m_lock;
    QelFoldersArray::CCatalogue* const m_owner;
    const QelFolder m_folder;
    // Guarded by the catalogue's lock (the catalogue keys its entries by them).
    QelFolderIdentity::Resolution m_identity;
    std::uint64_t m_key = 0;
    Chaine m_raisonSociale;
    ExerciceList m_exercices;
    std::uint32_t m_valid = 0;
    std::uint32_t m_loaded = 0;  // values loaded from the recent list, not yet confirmed
    unsigned m_serial = 0;       // the order in which the catalogue made its entries (catalogue's lock)
    int m_recentExercice = -1;
    bool m_isDemo = false;
    bool m_hasPassword = false;
    bool m_inMRU = false;
    bool m_notFoundIfIsDemo = false;
    // Written under m_lock, read without it: change sets test every entry's number.
    std::atomic<std::uint32_t> m_change = 0;
};
