#pragma once
// QelFolderSource: the catalogue side of the folder controls (combo boxes, list boxes).
//
// It knows which catalogue a control shows (an application's short name), which entries it lists
// (catalogue filter flags, then a set of folder keys to hide or to show alone), the change set
// from which the list was last built, and the control's polling timer. A control fills itself
// in three steps:
//
//     const QelFoldersArray::CSortedSnapshot sorted = m_source.Take();   // wakes the thread once
//     for (unsigned i = 0; i < sorted.Size(); ++i)
//         if (m_source.IsListed(*sorted[i])) ... add an item with the entry as its data ...
//     m_source.Keep(*this);            // the new change set replaces the old; the timer runs
//
// and on each tick of its timer asks HasChanged(). The kept change set holds a reference on
// every entry it lists, which keeps the item data of the control valid until the next Keep.
//
// Window thread only.

#include <cstdint>
#include <memory>

#include "catalogue/QelFoldersArray.h"
#include "foundation/Chaine.h"
#include "foundation/PUniqueT.h"
#include "platform/window/WinTypes.h"

class CWnd;
class QelDynFolders;

class QelFolderSource {
public:
    using Entry = QelFoldersArray::Entry;

    // The id and period of the polling timer of every folder control.
    static constexpr UINT_PTR kTimerId = 751;
    static constexpr UINT kTimerPeriodMs = 500;

    // The running application's catalogue ("App.ShortName") with the given filter flags.
    explicit QelFolderSource(DWORD filters);
    ~QelFolderSource();
    QelFolderSource(const QelFolderSource&) = delete;
    QelFolderSource& operator=(const QelFolderSource&) = delete;

    // --- What is listed ---
    const Chaine& ShortName() const { return m_shortName; }
    void SetShortName(const Chaine& shortName) { m_shortName = shortName; }
    DWORD Filters() const { return m_filters; }
    void SetFilters(DWORD filters) { m_filters = filters; }
    // exclude: the keys are hidden; otherwise only they are shown.
    void SetKeyFilter(const PUniqueT<std::uint64_t>& keys, bool exclude);
    // The key filter's verdict on an entry (its key read under its lock).
    bool IsListed(const Entry& entry) const;
    // The catalogue of the short name.
    QelDynFolders& Catalogue() const;

    // --- Filling ---
    // Wakes the catalogue's thread when no timer runs yet (the first fill after Exit too), then
    // takes the change set of the entries the filter flags accept and returns them sorted for
    // display. The change set waits for Keep.
    QelFoldersArray::CSortedSnapshot Take();
    // The change set of the last Take becomes the kept one (the old one goes, with its
    // references); starts the timer on the control when none runs.
    void Keep(CWnd& control);
    bool HasKept() const { return m_kept != nullptr; }

    // --- Following the catalogue ---
    bool IsTimer(UINT_PTR id) const { return m_timerId != 0 && id == m_timerId; }
    bool IsTimerRunning() const { return m_timerId != 0; }
    // Whether an entry changed after the kept change set was taken (false without one). Entries
    // that stopped passing the filter flags count too: the list must drop them.
    bool HasChanged() const;
    // Stops the timer (nothing when none runs).
    void StopTimer(CWnd& control);

    // --- Items of a control (combo or list box) whose item data are entries or 0 ---
    template <class Control>
    static const Entry* EntryAt(const Control& control, int index) {
        const DWORD_PTR data = control.GetItemData(index);
        if (data == 0 || data == static_cast<DWORD_PTR>(-1)) {
            return nullptr;
        }
        return reinterpret_cast<const Entry*>(data);
    }
    // The tool tip of an entry's item: the folder's directory, which tells a folder from its
    // copy under the same company name; the same from the entry's descriptor path.
    static Chaine TipOf(const Entry& entry);
    static Chaine TipOf(const Chaine& descriptor);
    // The entry of the selected item; null when nothing or an item without entry is selected.
    template <class Control>
    static const Entry* SelectedEntry(const Control& control) {
        const int selected = control.GetCurSel();
        return selected < 0 ? nullptr : EntryAt(control, selected);
    }
    // The first item whose entry has the key; -1 for key 0 or no match.
    template <class Control>
    static int FindKey(const Control& control, std::uint64_t key) {
        if (key == 0) {
            return -1;
        }
        for (int i = 0; i < control.GetCount(); ++i) {
            const Entry* entry = EntryAt(control, i);
            if (entry != nullptr && entry->Key() == key) {
                return i;
            }
        }
        return -1;
    }
    // The first item whose entry's descriptor path begins with path, ignoring case; -1 for an
    // empty path or no match.
    template <class Control>
    static int FindPath(const Control& control, const Chaine& path) {
        if (path.IsEmpty()) {
            return -1;
        }
        for (int i = 0; i < control.GetCount(); ++i) {
            const Entry* entry = EntryAt(control, i);
            if (entry != nullptr && StartsWithNoCase(entry->Folder().GetIniPath(), path)) {
                return i;
            }
        }
        return -1;
    }

private:
    static bool StartsWithNoCase(const char* path, const Chaine& prefix);

    Chaine m_shortName;
    DWORD m_filters;
    PUniqueT<std::uint64_t> m_keys;
    bool m_exclude = true;
    std::unique_ptr<QelFoldersArray::CChangeSet> m_kept;
    std::unique_ptr<QelFoldersArray::CChangeSet> m_taken;
    UINT_PTR m_timerId = 0;
};
