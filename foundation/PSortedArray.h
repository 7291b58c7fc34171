#pragma once
// PSortedArray: the common part of the sorted containers (PUniqueT, PTableauClefs,
// FSortedMap): elements kept in key order in one contiguous array, searched by halving from the
// position of the last lookup (SortedSearch). Lookups give a position or -1.
//
// KeyOf gives an element's key (the element itself for sets, the first member for maps); Comp
// is the comparison policy (StandardComp.h). Not used directly: see the containers.

#include <utility>
#include <vector>

#include "foundation/SortedSearch.h"

template <class Item, class Comp, class KeyOf>
class PSortedArray {
public:
    using value_type = Item;
    using const_iterator = typename std::vector<Item>::const_iterator;

    int GetSize() const noexcept { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const noexcept { return m_items.empty(); }
    // The element at a position (key order), without bounds check.
    const Item& operator[](int index) const noexcept { return m_items[static_cast<std::size_t>(index)]; }

    // The position of the element whose key equals key, or -1.
    template <class Key>
    int Find(const Key& key) const {
        return Search(key, nullptr);
    }
    template <class Key>
    bool Contains(const Key& key) const {
        return Find(key) >= 0;
    }

    // Removes the element of key; false when there was none.
    template <class Key>
    bool Remove(const Key& key) {
        const int pos = Find(key);
        if (pos < 0) {
            return false;
        }
        RemoveAt(pos);
        return true;
    }
    void RemoveAt(int index) {
        if (index >= 0 && index < GetSize()) {
            m_items.erase(m_items.begin() + index);
        }
    }
    void RemoveAll() noexcept { m_items.clear(); }

    const_iterator begin() const noexcept { return m_items.begin(); }
    const_iterator end() const noexcept { return m_items.end(); }

protected:
    // The position of key or -1; *insertAt receives the position where it belongs.
    template <class Key>
    int Search(const Key& key, int* insertAt) const {
        return SortedSearch(
            GetSize(), m_hint,
            [&](int i) { return m_comp(KeyOf{}(m_items[static_cast<std::size_t>(i)]), key); }, insertAt);
    }
    // Finds key; when absent, inserts the element made from args at its place. Returns the
    // position of the key's element; *added tells whether it is new.
    template <class Key, class... Args>
    int AddIfAbsent(const Key& key, bool* added, Args&&... args) {
        int at = 0;
        const int found = Search(key, &at);
        if (added != nullptr) {
            *added = found < 0;
        }
        if (found >= 0) {
            return found;
        }
        m_items.emplace(m_items.begin() + at, std::forward<Args>(args)...);
        m_hint.Set(at);
        return at;
    }
    Item& ItemAt(int index) noexcept { return m_items[static_cast<std::size_t>(index)]; }

    std::vector<Item> m_items;
    [[no_unique_address]] Comp m_comp;
    SearchHint m_hint;
};
