#include "platform/window/ItemList.h"

#include <algorithm>

#include "foundation/DisplayOrder.h"

int ItemList::Add(ListItem item, bool sorted) {
    auto at = m_items.end();
    if (sorted) {
        at = std::upper_bound(m_items.begin(), m_items.end(), item, [](const ListItem& a, const ListItem& b) {
            return DisplayOrder::Compare(a.text, b.text) < 0;
        });
    }
    const int index = static_cast<int>(at - m_items.begin());
    m_items.insert(at, std::move(item));
    if (m_selected >= index) {
        ++m_selected;
    }
    return index;
}

int ItemList::Insert(int index, ListItem item) {
    if (index == -1) {
        index = Count();
    }
    if (index < 0 || index > Count()) {
        return -1;
    }
    m_items.insert(m_items.begin() + index, std::move(item));
    if (m_selected >= index) {
        ++m_selected;
    }
    return index;
}

bool ItemList::Delete(int index) {
    if (!Valid(index)) {
        return false;
    }
    m_items.erase(m_items.begin() + index);
    if (m_selected == index) {
        m_selected = -1;
    } else if (m_selected > index) {
        --m_selected;
    }
    return true;
}

bool ItemList::SetData(int index, DWORD_PTR data) {
    if (!Valid(index)) {
        return false;
    }
    m_items[index].data = data;
    return true;
}

bool ItemList::Select(int index) {
    const int selected = Valid(index) ? index : -1;
    if (selected == m_selected) {
        return false;
    }
    m_selected = selected;
    return true;
}

int ItemList::FindExact(int after, const Chaine& text) const {
    const int n = Count();
    const int start = after < 0 || after >= n ? 0 : after + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        if (m_items[i].text.EqualsNoCase(text.View())) {
            return i;
        }
    }
    return -1;
}
