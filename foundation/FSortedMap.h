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

#include "foundation/PSortedArray.h"
#include "foundation/StandardComp.h"

struct PSortedPairKey {
    template <class P>
    const auto& operator()(const P& pair) const noexcept {
        return pair.first;
    }
};

template <class K, class V, class Comp = StandardComp>
class FSortedMap : public PSortedArray<std::pair<K, V>, Comp, PSortedPairKey> {
public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<K, V>;

    FSortedMap() = default;
    FSortedMap(std::initializer_list<value_type> pairs) {
        for (const value_type& p : pairs) {
            Add(p.first, p.second);
        }
    }

    // --- By position (key order); operator[] gives the pair ---
    const K& GetKeyAt(int index) const noexcept { return (*this)[index].first; }
    const V& GetValueAt(int index) const noexcept { return (*this)[index].second; }
    V& GetValueAt(int index) noexcept { return this->ItemAt(index).second; }

    // --- By key (Find, Contains, Remove: see PSortedArray) ---
    // The value of the key, or null.
    template <class Key>
    const V* FindValue(const Key& key) const {
        const int pos = this->Find(key);
        return pos < 0 ? nullptr : &GetValueAt(pos);
    }
    template <class Key>
    V* FindValue(const Key& key) {
        const int pos = this->Find(key);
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
        const K& k = key;
        return this->AddIfAbsent(k, added, std::move(key), std::move(value));
    }
    // Inserts the pair, or replaces the value of an existing key (whose key text is kept).
    int Set(K key, V value) {
        if (const int pos = this->Find(key); pos >= 0) {
            GetValueAt(pos) = std::move(value);
            return pos;
        }
        return Add(std::move(key), std::move(value));  // the hint makes this search short
    }
};
