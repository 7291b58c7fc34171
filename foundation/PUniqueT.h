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

#include "foundation/PSortedArray.h"
#include "foundation/StandardComp.h"

struct PSortedIdentity {
    template <class T>
    const T& operator()(const T& value) const noexcept {
        return value;
    }
};

template <class T, class Comp = StandardComp>
class PUniqueT : public PSortedArray<T, Comp, PSortedIdentity> {
    using Base = PSortedArray<T, Comp, PSortedIdentity>;

public:
    PUniqueT() = default;
    PUniqueT(std::initializer_list<T> values) {
        for (const T& v : values) {
            Add(v);
        }
    }

    const T& GetAt(int index) const noexcept { return (*this)[index]; }
    const std::vector<T>& Values() const noexcept { return this->m_items; }

    // Inserts value in order unless an equal value is there, which is kept. Returns the
    // position of the element (new or kept); *added tells which.
    int Add(T value, bool* added = nullptr) {
        const T& key = value;
        return this->AddIfAbsent(key, added, std::move(value));
    }
    // Adds every value of other (a union).
    void Add(const PUniqueT& other) {
        if (&other != this) {
            for (const T& v : other) {
                Add(v);
            }
        }
    }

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
};
