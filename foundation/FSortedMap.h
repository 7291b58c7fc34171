#pragma once
// FSortedMap: key/value pairs sorted by key under a comparison policy, one value per key.
//
// Positions run in key order. A lookup gives the position of the equal key or -1; Add keeps the
// existing pair when the key is already there (use Set to replace its value). Each lookup
// starts where the last one ended. Keys cannot be changed in place (that would break the
// order); values can, through GetValueAt or FindValue.
//
//     FSortedMap<int, Chaine> names;
//     names.Add(3, "trois");
//     names.Add(3, "drei");            // kept: "trois"
//     if (const Chaine* v = names.FindValue(3)) ...
//     for (const auto& [key, value] : names) ...
//
// No lock of its own: its owner locks it.

#include <initializer_list>
#include <utility>
#include <vector>

#include "foundation/SortedSearch.h"
#include "foundation/StandardComp.h"

template <class K, class V, class Comp = StandardComp>
class FSortedMap {
public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<K, V>;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    FSortedMap() = default;
    FSortedMap(std::initializer_list<value_type> pairs) {
        for (const value_type& p : pairs) {
            Add(p.first, p.second);
        }
    }

    int GetSize() const noexcept { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const noexcept { return m_items.empty(); }

    // --- By position (key order) ---
    const value_type& operator[](int index) const noexcept {
        return m_items[static_cast<std::size_t>(index)];
    }
    const K& GetKeyAt(int index) const noexcept { return (*this)[index].first; }
    const V& GetValueAt(int index) const noexcept { return (*this)[index].second; }
    V& GetValueAt(int index) noexcept { return m_items[static_cast<std::size_t>(index)].second; }

    // --- By key ---
    // The position of the key, or -1.
    template <class Key>
    int Find(const Key& key) const {
        return Search(key, nullptr);
    }
    template <class Key>
    bool Contains(const Key& key) const {
        return Find(key) >= 0;
    }
    // The value of the key, or null.
    template <class Key>
    const V* FindValue(const Key& key) const {
        const int pos = Find(key);
        return pos < 0 ? nullptr : &GetValueAt(pos);
    }
    template <class Key>
    V* FindValue(const Key& key) {
        const int pos = Find(key);
        return pos < 0 ? nullptr : &GetValueAt(pos);
    }
    // Copies the key's value into value; false (value untouched) when the key is absent.
    template <class Key>
    bool Lookup(const Key& key, V& value) const {
        const V* found = FindValue(key);
        if (found != nullptr) {
            value = *found;
        }
        return found != nullptr;
    }
    // The key's value, or fallback when it is absent.
    template <class Key>
    V Get(const Key& key, const V& fallback = V()) const {
        const V* found = FindValue(key);
        return found != nullptr ? *found : fallback;
    }

    // Inserts the pair unless the key is there, in which case the existing pair is kept.
    // Returns the position of the key's pair; *added tells whether it is new.
    int Add(K key, V value, bool* added = nullptr) {
        int at = 0;
        const int found = Search(key, &at);
        if (added != nullptr) {
            *added = found < 0;
        }
        if (found >= 0) {
            return found;
        }
        m_items.emplace(m_items.begin() + at, std::move(key), std::move(value));
        return at;
    }
    // Inserts the pair, or replaces the value of an existing key (whose key text is kept).
    int Set(K key, V value) {
        int at = 0;
        const int found = Search(key, &at);
        if (found >= 0) {
            m_items[static_cast<std::size_t>(found)].second = std::move(value);
            return found;
        }
        m_items.emplace(m_items.begin() + at, std::move(key), std::move(value));
        return at;
    }

    // Removes the key's pair; false when there was none.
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
    template <class Key>
    int Search(const Key& key, int* insertAt) const {
        return SortedSearch(
            GetSize(), m_hint, [&](int i) { return m_comp(m_items[static_cast<std::size_t>(i)].first, key); },
            insertAt);
    }

private:
    std::vector<value_type> m_items;
    [[no_unique_address]] Comp m_comp;
    SearchHint m_hint;
};
