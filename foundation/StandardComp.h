#pragma once
// Comparison policies of the sorted containers (PUniqueT, PTableauClefs, FSortedMap and the
// dictionaries). A policy is a functor giving <0, 0 or >0, so that one call both orders and
// matches keys during a search.
//
// StandardComp   the natural order of the type; 64-bit integers (folder keys) are ordered as
//                unsigned 64-bit numbers, and Chaine bytes as unsigned bytes.
// StandardNCComp Chaine keys ignoring case: the family's folding and its signed-byte order, so
//                "abc" and "ABC" are one key and "É" sorts before "A".
//
// Both are transparent: a container of Chaine can be searched with a const char* or a
// std::string_view without building a Chaine.

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "foundation/CaseFolding.h"
#include "foundation/Chaine.h"

struct StandardComp {
    template <class A, class B>
    int operator()(const A& a, const B& b) const {
        if constexpr (std::is_integral_v<A> && std::is_integral_v<B> && (sizeof(A) == 8 || sizeof(B) == 8)) {
            const auto ua = static_cast<std::uint64_t>(a);
            const auto ub = static_cast<std::uint64_t>(b);
            return ua < ub ? -1 : (ub < ua ? 1 : 0);
        } else {
            return a < b ? -1 : (b < a ? 1 : 0);
        }
    }
};

struct StandardNCComp {
    int operator()(std::string_view a, std::string_view b) const noexcept {
        return CaseFolding::Compare(a, b);
    }
    int operator()(const Chaine& a, const Chaine& b) const noexcept {
        return CaseFolding::Compare(a.View(), b.View());
    }
    int operator()(const Chaine& a, std::string_view b) const noexcept {
        return CaseFolding::Compare(a.View(), b);
    }
    int operator()(const Chaine& a, const char* b) const noexcept {
        return CaseFolding::Compare(a.View(), Chaine::ViewOf(b));
    }
};
