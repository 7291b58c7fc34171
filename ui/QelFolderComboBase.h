#pragma once
// QelFolderComboBase: what the two folder combo boxes share, on top of their icon combo box
// (CIconCombo for QelFolderCombo, CIconComboEx for QelFolderComboEx).
//
// The list shows the companies of an application's catalogue by name, each with the icon of its
// descriptor file, optionally after an all-folders item (data 0). Every fill is complete; the
// entry that was selected stays selected when it is still listed, otherwise nothing is, except
// the all-folders item when nothing (or itself) was selected. The first fill makes the
// control's font bold, wakes the catalogue's thread and starts timer 751: every 500 ms the
// control refills itself if the catalogue changed, unless the drop-down list is open (the
// change then shows at the first tick after it closes). The owner calls Exit when its window
// goes.

#include <cstdint>

#include "catalogue/QelFoldersArray.h"
#include "foundation/Chaine.h"
#include "foundation/PUniqueT.h"
#include "platform/window/CFont.h"
#include "ui/QelFolderSource.h"

template <class Base>
class QelFolderComboBase : public Base {
public:
    using Entry = QelFoldersArray::Entry;

    QelFolderComboBase();
    ~QelFolderComboBase() override;

    // Rebuild the list from the catalogue (the two are one).
    void Fill();
    void Refresh() { Fill(); }
    // Stops following the catalogue; harmless when already stopped.
    void Exit();

    // Setters: with refill, the list is rebuilt at once when the control's window exists.
    void AddFolderAll(bool on, bool refill);
    void SetDynFoldersFilters(DWORD filters, bool refill);
    // exclude: the keys' folders are hidden; otherwise only they are shown.
    void SetKeyFilter(const PUniqueT<std::uint64_t>& keys, bool exclude, bool refill);
    void SetShortName(const Chaine& shortName, bool refill);

    // The selected entry; null when nothing or the all-folders item is selected.
    const Entry* GetSelected() const;
    std::uint64_t GetSelectedKey() const;  // 0 without an entry
    const char* GetSelectedPath() const;   // the entry's descriptor path; null without one
    // The first item of the key; key 0 or no match clears the selection.
    void SelectByKey(std::uint64_t key);
    // The first item whose descriptor path begins with path, ignoring case; an empty path or no
    // match clears the selection.
    void SelectByPath(const Chaine& path);

    void OnTimer(UINT_PTR id) override;

protected:
    // "Tous les dossiers".
    virtual Chaine GetFolderAllText() const;
    // A fill or SelectByKey / SelectByPath has just set the selection.
    virtual void OnSelectionSet() {}

    bool HasBoldFont() const { return m_boldFont.IsCreated(); }

private:
    void SetSelection(int index);

    QelFolderSource m_source{QelFoldersArray::FilterValidPath};
    bool m_folderAll = false;
    CFont m_boldFont;
    bool m_busy = false;
};
