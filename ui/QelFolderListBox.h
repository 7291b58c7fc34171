#pragma once
// QelFolderListBox: a list box of an application's folders by company name, for picking one.
//
// Like the folder combo boxes it lists the catalogue's entries that the filter flags (none
// required by default) and the key filter accept, refills itself completely when the catalogue
// changes (timer 751, every 500 ms, from the first fill until Exit) and keeps the selected
// entry selected while it is listed. No all-folders item, no bold font, no icons.

#include <cstdint>

#include "catalogue/QelFoldersArray.h"
#include "foundation/PUniqueT.h"
#include "platform/window/CListBox.h"
#include "ui/QelFolderListBase.h"
#include "ui/QelFolderSource.h"

class QelFolderListBox : public QelFolderListBase<CListBox> {
public:
    using Entry = QelFoldersArray::Entry;

    QelFolderListBox();
    ~QelFolderListBox() override;

    void Fill() override;

    const Entry* GetSelected() const;      // null when nothing is selected
    std::uint64_t GetSelectedKey() const;  // 0 without an entry
    const char* GetSelectedPath() const;   // null without an entry
    // The first match in list order; key 0, an empty path or no match clear the selection.
    void SelectByKey(std::uint64_t key);
    void SelectByPath(const Chaine& path);
};
