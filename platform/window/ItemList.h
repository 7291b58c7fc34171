#pragma once
// The items of a list or combo box: text, data, icon or image index, check state; inserted in
// the display order of the user's locale (DisplayOrder::Compare) when the control is sorted.

#include <vector>

#include "foundation/Chaine.h"
#include "platform/window/QelIcon.h"
#include "platform/window/WinTypes.h"

struct ListItem {
    ListItem() = default;
    explicit ListItem(const Chaine& t, DWORD_PTR d = 0) : text(t), data(d) {}

    Chaine text;
    DWORD_PTR data = 0;
    QelIcon icon;    // the item's own icon (icon combo boxes)
    int image = -1;  // index in the control's image list (extended combos, icon check lists)
    int check = BST_UNCHECKED;
};

class ItemList {
public:
    // Appends, or inserts at its sorted place (after equal texts). The new index.
    int Add(ListItem item, bool sorted);
    // index -1 appends. The new index, or -1 when index is beyond the end.
    int Insert(int index, ListItem item);
    bool Delete(int index);
    void Reset() { m_items.clear(); }

    int Count() const { return static_cast<int>(m_items.size()); }
    bool Valid(int index) const { return index >= 0 && index < Count(); }
    const ListItem* At(int index) const { return Valid(index) ? &m_items[index] : nullptr; }
    ListItem* At(int index) { return Valid(index) ? &m_items[index] : nullptr; }
    // The first item from `after` + 1 (wrapping) whose text equals `text` ignoring case; -1.
    int FindExact(int after, const Chaine& text) const;

private:
    std::vector<ListItem> m_items;
};
