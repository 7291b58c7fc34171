#pragma once
// CQelKey: the 64-bit key that identifies a folder apart from its path.
//
// Its text is 16 upper-case hexadecimal digits ("0000000000000000" for 0), as descriptors store
// it. Reading a text accepts blanks around 1 to 16 hexadecimal digits of either case; any other
// text reads as 0, the key of no folder.

#include <cstdint>

#include "foundation/Chaine.h"

class CQelKey {
public:
    CQelKey() = default;
    CQelKey(std::uint64_t value) : m_value(value) {}  // NOLINT(google-explicit-constructor)
    explicit CQelKey(const Chaine& text);

    std::uint64_t GetValue() const { return m_value; }
    operator std::uint64_t() const { return m_value; }  // NOLINT(google-explicit-constructor)
    Chaine GetText() const;

    // A new key, never 0: random bytes of the system mixed with both texts, the time and a
    // counter, so that two calls never give the same key in practice.
    static CQelKey GenerateUniqueKey(const char* text1, const char* text2);

private:
    std::uint64_t m_value = 0;
};
