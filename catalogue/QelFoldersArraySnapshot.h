#pragma once
// Snapshots of a catalogue: lists of entries with one counted reference each.
//
// CSnapshot       entries in the order the catalogue gave them; copies share the list until one
//                 of them changes, and each copy holds its own references.
// CSortedSnapshot the entries of a snapshot sorted for display: company name in the user's
//                 locale ignoring case (DisplayOrder), then descriptor path in the family's order
//                 ignoring case; an entry equal to held ones goes before them.
// CChangeSet      the entries that changed since a tick of the change counter, with that
//                 counter's value when the set was made and the filter flags it was made with.
//
// They belong to their holder and have no lock: they may be passed between threads but not
// used by two at once. The catalogue must outlive them.

#include "catalogue/QelFoldersArray.h"
#include "foundation/PTableau.h"

class QelFoldersArray::CSnapshot {
public:
    CSnapshot() = default;
    CSnapshot(const CSnapshot& other);
    CSnapshot(CSnapshot&& other) noexcept;
    // Releases every held reference, then takes other's entries, each with a reference.
    void operator=(const CSnapshot& other);
    virtual ~CSnapshot();

    Entry* operator[](unsigned index) const { return m_entries[static_cast<int>(index)]; }
    unsigned Size() const { return static_cast<unsigned>(m_entries.GetSize()); }

protected:
    friend class QelFoldersArray;

    // Appends the entry and takes a reference on it.
    void Add(Entry* entry);
    void AddRefAll() const;
    void ReleaseAll();

    PTableau<Entry*> m_entries;
};

class QelFoldersArray::CSortedSnapshot : public CSnapshot {
public:
    explicit CSortedSnapshot(const CSnapshot& snapshot);
    CSortedSnapshot(const CSortedSnapshot& other) = default;
    CSortedSnapshot(CSortedSnapshot&& other) noexcept = default;
    CSortedSnapshot& operator=(const CSortedSnapshot& other);
    ~CSortedSnapshot() override = default;
};

class QelFoldersArray::CChangeSet : public CSnapshot {
public:
    // Of items, the entries changed at or after `from` that the filter flags accept; empty when
    // changeTick <= from.
    CChangeSet(const CSnapshot& items, unsigned changeTick, unsigned from, unsigned long filters);
    CChangeSet(const CChangeSet& other) = default;
    CChangeSet(CChangeSet&& other) noexcept = default;
    // Copies the entries only: the change tick and the filter flags stay what they were.
    void operator=(const CChangeSet& other);
    ~CChangeSet() override = default;

    unsigned ChangeTick() const { return m_changeTick; }
    unsigned long Filters() const { return m_filters; }

private:
    unsigned m_changeTick;
    unsigned long m_filters;
};
