#pragma once
// The items of a list or combo box (text, data, icon or image index, check state) and the
// selected one; inserted in the display order of the user's locale (DisplayOrder::Compare) when
// the control is sorted.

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
    Chaine tip;  // the tool tip of the item, none when empty
};

class ItemList {
public:
    // Appends, or inserts at its sorted place (after equal texts). The new index. The selection
    // stays on its item.
    int Add(ListItem item, bool sorted);
    // index -1 appends. The new index, or -1 when index is beyond the end.
    int Insert(int index, ListItem item);
    // Removes an item (the selection is cleared when it was that item). False when out of range.
    bool Delete(int index);
    void Reset() {
        m_items.clear();
        m_selected = -1;
    }

    int Count() const { return static_cast<int>(m_items.size()); }
    bool Valid(int index) const { return index >= 0 && index < Count(); }
    const ListItem* At(int index) const { return Valid(index) ? &m_items[index] : nullptr; }
    ListItem* At(int index) { return Valid(index) ? &m_items[index] : nullptr; }
    Chaine TextAt(int index) const { return Valid(index) ? m_items[index].text : Chaine(); }
    // The data of an item, or `error` for an index out of range.
    DWORD_PTR DataAt(int index, DWORD_PTR error) const { return Valid(index) ? m_items[index].data : error; }
    bool SetData(int index, DWORD_PTR data);
    Chaine TipAt(int index) const { return Valid(index) ? m_items[index].tip : Chaine(); }
    // The first item from `after` + 1 (wrapping) whose text equals `text` ignoring case; -1.
    int FindExact(int after, const Chaine& text) const;

    // The selected index, -1 for none.
    int Selected() const { return m_selected; }
    // Selects an item; -1 or an index out of range clears. True when the selection changed.
    bool Select(int index);

private:
    std::vector<ListItem> m_items;
    int m_selected = -1;
};
