#pragma once
// QelFolderCheckListBox: a check-list box of an application's folders, each with the icon of its
// descriptor file, for ticking several.
//
// It lists and follows the catalogue as QelFolderListBox does, keeping the selected item
// selected while its folder is listed. The folders to tick are given by path or by key (Select)
// and remembered by folder identity (QelFolderIdentity: every spelling of one folder, never two
// folders), together with the marks the user changed by hand, so that the marks survive every
// refill and a folder listed later gets its mark.

#include <cstdint>
#include <set>
#include <string>

#include "catalogue/QelFoldersArray.h"
#include "foundation/Chaine.h"
#include "foundation/PTableauClefs.h"
#include "foundation/PUniqueT.h"
#include "foundation/StandardComp.h"
#include "outside/qelcomctrl/QelIconCheckListBox.h"
#include "ui/QelFolderListBase.h"

class QelFolderCheckListBox : public QelFolderListBase<QelIconCheckListBox> {
public:
    using Entry = QelFoldersArray::Entry;
    using Paths = PTableauClefs<Chaine, StandardNCComp>;

    QelFolderCheckListBox();
    ~QelFolderCheckListBox() override;

    void Fill() override;

    // What the control shows ticked now.
    PUniqueT<std::uint64_t> GetSelectedKeys() const;
    Paths GetSelectedPaths() const;
    // Ticks exactly the listed folders of these descriptor paths (any spelling of the folder)
    // and remembers all of them.
    void Select(const Paths& paths);
    // Ticks exactly the listed folders of these keys; remembers them and the catalogue's other
    // folders of those keys.
    void Select(const PUniqueT<std::uint64_t>& keys);

private:
    // The marks shown now, user's changes included, into the remembered identities.
    void KeepShownTicks();
    // Ticks exactly the listed folders whose identity is remembered.
    void ShowTicks();

    std::set<std::string> m_ticked;  // folder identities
};
