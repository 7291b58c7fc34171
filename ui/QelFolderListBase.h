#pragma once
// QelFolderListBase: what the two folder list boxes share, on top of their list box (CListBox
// for QelFolderListBox, QelIconCheckListBox for QelFolderCheckListBox): the catalogue they show
// and its filters (no filter bit required by default), and the timer that refills them
// completely whenever the catalogue changed, from the first Fill until Exit.

#include <cstdint>

#include "foundation/Chaine.h"
#include "foundation/PUniqueT.h"
#include "ui/QelFolderSource.h"

template <class Base>
class QelFolderListBase : public Base {
public:
    QelFolderListBase() = default;
    ~QelFolderListBase() override = default;

    // Rebuild the list from the catalogue (the two are one).
    virtual void Fill() = 0;
    void Refresh() { Fill(); }
    // Stops following the catalogue; harmless when already stopped.
    void Exit() { m_source.StopTimer(*this); }

    // With refill, the list is rebuilt at once when the window exists.
    void SetDynFoldersFilters(DWORD filters, bool refill) {
        m_source.SetFilters(filters);
        Refilled(refill);
    }
    // exclude: the keys' folders are hidden; otherwise only they are shown.
    void SetKeyFilter(const PUniqueT<std::uint64_t>& keys, bool exclude, bool refill) {
        m_source.SetKeyFilter(keys, exclude);
        Refilled(refill);
    }
    void SetShortName(const Chaine& shortName, bool refill) {
        m_source.SetShortName(shortName);
        Refilled(refill);
    }

    void OnTimer(UINT_PTR id) override {
        Base::OnTimer(id);
        if (m_source.IsTimer(id) && m_source.HasChanged()) {
            Fill();
        }
    }

protected:
    QelFolderSource m_source{0};

private:
    void Refilled(bool refill) {
        if (refill && this->HasWindow()) {
            Fill();
        }
    }
};
