#pragma once
// The halving search shared by the sorted containers, with the hint of the last lookup.
//
// A container remembers where its last lookup ended and starts the next one there: a lookup
// of the same key, or of the next key in order (as when a sorted list is walked or merged),
// costs one or two comparisons. The hint changes speed, never results.

#include <atomic>

// The position of the last lookup. Kept in an atomic so that concurrent readers of one
// container (under a shared lock of its owner) do not race; copies start without a hint.
class SearchHint {
public:
    SearchHint() noexcept = default;
    SearchHint(const SearchHint&) noexcept {}
    SearchHint& operator=(const SearchHint&) noexcept {
        Set(-1);
        return *this;
    }
    int Get() const noexcept { return m_pos.load(std::memory_order_relaxed); }
    void Set(int pos) const noexcept { m_pos.store(pos, std::memory_order_relaxed); }

private:
    mutable std::atomic<int> m_pos{-1};
};

// Searches positions [0, size) of a sorted sequence. compareAt(i) compares element i with the
// key sought (<0: the element is before it, 0: equal, >0: after it). Returns the position of
// the equal element, or -1; *insertAt (when given) receives the position where the key belongs.
template <class CompareAt>
int SortedSearch(int size, const SearchHint& hint, CompareAt compareAt, int* insertAt = nullptr) {
    const auto done = [&](int pos, bool found) {
        if (insertAt != nullptr) {
            *insertAt = pos;
        }
        hint.Set(pos);
        return found ? pos : -1;
    };
    int lo = 0;
    int hi = size;
    if (const int h = hint.Get(); h >= 0 && h < size) {
        int c = compareAt(h);
        if (c == 0) {
            return done(h, true);
        }
        if (c > 0) {
            // The key belongs just before the hint when the element before it is smaller: the
            // insertion that follows a missed lookup.
            if (h == 0) {
                return done(0, false);
            }
            c = compareAt(h - 1);
            if (c == 0) {
                return done(h - 1, true);
            }
            if (c < 0) {
                return done(h, false);
            }
            hi = h - 1;
        } else {
            // The element after the hint first: the usual case of an ordered walk.
            lo = h + 1;
            if (lo < size) {
                c = compareAt(lo);
                if (c == 0) {
                    return done(lo, true);
                }
                if (c > 0) {
                    return done(lo, false);
                }
                ++lo;
            }
        }
    }
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = compareAt(mid);
        if (c == 0) {
            return done(mid, true);
        }
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return done(lo, false);
}
