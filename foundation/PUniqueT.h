#pragma once
// PUniqueT: a sorted array of unique values, searched by halving.
//
// The order is the comparison policy's (StandardComp by default: 64-bit keys such as folder keys
// are ordered as unsigned numbers). A lookup gives the position of the equal value or -1; adding
// a value that is already there keeps the element in place. Each lookup starts where the last
// one ended, which makes ordered walks cheap.
//
//     PUniqueT<std::uint64_t> keys{3, 1, 2};
//     keys.Add(2);          // already there: position 1, nothing added
//     keys.Find(3);         // 2
//     for (auto k : keys)   // 1, 2, 3
//
// No lock of its own: its owner locks it.

#include <initializer_list>
#include <utility>
#include <vector>

#include "foundation/SortedSearch.h"
#include "foundation/StandardComp.h"

template <class T, class Comp = StandardComp>
class PUniqueT {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;

    PUniqueT() = default;
    PUniqueT(std::initializer_list<T> values) {
        for (const T& v : values) {
            Add(v);
        }
    }

    int GetSize() const noexcept { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const noexcept { return m_items.empty(); }
    const T& operator[](int index) const noexcept { return m_items[static_cast<std::size_t>(index)]; }
    const T& GetAt(int index) const noexcept { return (*this)[index]; }

    // The position of the value equal to key, or -1.
    template <class Key>
    int Find(const Key& key) const {
        return Search(key, nullptr);
    }
    template <class Key>
    bool Contains(const Key& key) const {
        return Find(key) >= 0;
    }

    // Inserts value in order unless an equal value is there, which is kept. Returns the
    // position of the element (new or kept); *added tells which.
    int Add(T value, bool* added = nullptr) {
        int at = 0;
        const int found = Search(value, &at);
        if (added != nullptr) {
            *added = found < 0;
        }
        if (found >= 0) {
            return found;
        }
        m_items.insert(m_items.begin() + at, std::move(value));
        return at;
    }
    // Adds every value of other (a union).
    void Add(const PUniqueT& other) {
        if (&other != this) {
            for (const T& v : other) {
                Add(v);
            }
        }
    }

    // Removes the value equal to key; false when there was none.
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
    const std::vector<T>& Values() const noexcept { return m_items; }

    friend bool operator==(const PUniqueT& a, const PUniqueT& b) {
        if (a.GetSize() != b.GetSize()) {
            return false;
        }
        for (int i = 0; i < a.GetSize(); ++i) {
            if (a.m_comp(a[i], b[i]) != 0) {
                return false;
            }
        }
        return true;
    }

protected:
    template <class Key>
    int Search(const Key& key, int* insertAt) const {
        return SortedSearch(
            GetSize(), m_hint, [&](int i) { return m_comp(m_items[static_cast<std::size_t>(i)], key); },
            insertAt);
    }

private:
    std::vector<T> m_items;
    [[no_unique_address]] Comp m_comp;
    SearchHint m_hint;
};
