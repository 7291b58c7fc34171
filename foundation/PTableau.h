#pragma once
// PTableau: a dynamic array with contiguous storage shared between copies.
//
// Copying a PTableau is cheap: copies share one block until one of them is written, which then
// takes its own copy (copy on write). Every non-const access (operator[], GetData, begin/end of
// a non-const array, the edits) makes the block unique first, so read through a const
// reference (or std::as_const) to keep sharing. Positions are int, as everywhere in the family;
// a search gives a position or -1.
//
// Like the other containers it has no lock of its own: its owner locks it.

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

template <class T>
class PTableau {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    PTableau() = default;
    PTableau(std::initializer_list<T> values) : PTableau(std::vector<T>(values)) {}
    explicit PTableau(std::vector<T> values) {
        if (!values.empty()) {
            m_block = std::make_shared<std::vector<T>>(std::move(values));
        }
    }

    int GetSize() const noexcept { return m_block ? static_cast<int>(m_block->size()) : 0; }
    bool IsEmpty() const noexcept { return GetSize() == 0; }

    // --- Elements (no bounds check, as a C array) ---
    const T& operator[](int index) const noexcept { return (*m_block)[static_cast<std::size_t>(index)]; }
    T& operator[](int index) { return Own()[static_cast<std::size_t>(index)]; }
    const T& GetAt(int index) const noexcept { return (*this)[index]; }
    void SetAt(int index, T value) { (*this)[index] = std::move(value); }
    const T* GetData() const noexcept { return m_block ? m_block->data() : nullptr; }
    T* GetData() { return m_block ? Own().data() : nullptr; }

    // --- Edits ---
    // Appends and returns the new element's position.
    int Add(T value) {
        Own().push_back(std::move(value));
        return GetSize() - 1;
    }
    void Append(const PTableau& other) {
        if (other.IsEmpty()) {
            return;
        }
        if (IsEmpty()) {
            m_block = other.m_block;
            return;
        }
        const std::shared_ptr<std::vector<T>> keep = other.m_block;  // other may be *this
        Own().insert(Own().end(), keep->begin(), keep->end());
    }
    // Inserts count copies of value before position index (0 .. GetSize()).
    void InsertAt(int index, const T& value, int count = 1) {
        if (count > 0) {
            auto& v = Own();
            v.insert(v.begin() + std::clamp(index, 0, GetSize()), static_cast<std::size_t>(count), value);
        }
    }
    // Removes count elements from position index; the part outside the array is ignored.
    void RemoveAt(int index, int count = 1) {
        const int size = GetSize();
        const int from = std::clamp(index, 0, size);
        const int to = std::clamp(index + std::max(count, 0), from, size);
        if (from < to) {
            auto& v = Own();
            v.erase(v.begin() + from, v.begin() + to);
        }
    }
    void RemoveAll() noexcept { m_block.reset(); }
    // Grows with default values or shrinks to n elements.
    void SetSize(int n) {
        if (n <= 0) {
            RemoveAll();
        } else if (n != GetSize()) {
            Own().resize(static_cast<std::size_t>(n));
        }
    }

    // --- Search and order ---
    // The first position of an element equal to value at or after start, or -1.
    template <class U>
    int Find(const U& value, int start = 0) const {
        for (int i = std::max(start, 0); i < GetSize(); ++i) {
            if ((*this)[i] == value) {
                return i;
            }
        }
        return -1;
    }
    template <class Less = std::less<>>
    void Sort(Less less = {}) {
        if (GetSize() > 1) {
            std::stable_sort(Own().begin(), Own().end(), less);
        }
    }

    // --- Iteration ---
    const_iterator begin() const noexcept { return GetData(); }
    const_iterator end() const noexcept { return GetData() + GetSize(); }
    iterator begin() { return GetData(); }
    iterator end() { return GetData() + GetSize(); }

    // Whether another PTableau shares this one's storage (copies not yet written).
    bool SharesWith(const PTableau& other) const noexcept { return m_block && m_block == other.m_block; }

    friend bool operator==(const PTableau& a, const PTableau& b) {
        return a.m_block == b.m_block || std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    std::vector<T>& Own() {
        if (!m_block) {
            m_block = std::make_shared<std::vector<T>>();
        } else if (m_block.use_count() > 1) {
            m_block = std::make_shared<std::vector<T>>(*m_block);
        }
        return *m_block;
    }

    std::shared_ptr<std::vector<T>> m_block;  // null while empty
};
