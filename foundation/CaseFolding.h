#pragma once
// The family's case rules for Windows-1252 bytes.
//
// Folding maps a-z to A-Z and the lower-case letters 0xE0-0xFD to 0xC0-0xDD, except 0xED, 0xF0
// and 0xF7, which stay as they are (so i-acute does not match I-acute). The order compares
// folded bytes as signed 8-bit values, so bytes 0x80-0xFF sort before all ASCII bytes.

#include <string_view>

namespace CaseFolding {

// The folding of one byte.
unsigned char Fold(unsigned char c) noexcept;
// The lower-case byte that folds to c, or c itself when none does.
unsigned char Unfold(unsigned char c) noexcept;

// Equal lengths and equal bytes after folding.
bool Equals(std::string_view a, std::string_view b) noexcept;
// The signed-byte order of folded bytes, over the shorter length plus its terminating zero.
int Compare(std::string_view a, std::string_view b) noexcept;
// The first prefix.size() bytes of text equal prefix, ignoring case.
bool StartsWith(std::string_view text, std::string_view prefix) noexcept;

// Functor for sorted containers of strings that ignore case.
struct Less {
    bool operator()(std::string_view a, std::string_view b) const noexcept { return Compare(a, b) < 0; }
};

}  // namespace CaseFolding
