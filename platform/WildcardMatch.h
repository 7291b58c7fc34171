#pragma once
// Matching of a name against a Windows wildcard pattern, both Windows-1252: "*" stands for any
// run of characters, "?" for any one character, letters compare with the family's case folding.
// No rule for "*.*" or a final ".*" here: each caller adds the ones its Windows original had.

#include <cstddef>
#include <string_view>

#include "foundation/CaseFolding.h"

namespace WildcardMatch {

// Inline: directory searches call it for every entry they read.
inline bool Matches(std::string_view pattern, std::string_view name) noexcept {
    // Iterative matching with backtracking to the last '*': linear in practice, no recursion.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::string_view::npos;
    std::size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || CaseFolding::Fold(static_cast<unsigned char>(pattern[p])) ==
                                             CaseFolding::Fold(static_cast<unsigned char>(name[n])))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace WildcardMatch
