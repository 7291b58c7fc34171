#pragma once
// The order in which the user sees names listed: collation in the user's locale, ignoring case
// (ICU, primary and secondary strength, so accents still order words that differ only by them).

#include "foundation/Chaine.h"

namespace DisplayOrder {

// <0, 0 or >0. Thread-safe; the collator is made once per thread.
int Compare(const Chaine& a, const Chaine& b);

// The collation key of a text, for sorting many names: comparing two keys with memcmp (or
// std::string's operator<) gives the order of Compare.
std::string SortKey(const Chaine& text);

// The locale used, as a BCP-47-like name ("fr_FR", "de_CH"); from LC_ALL, LC_COLLATE or LANG.
std::string LocaleName();

}  // namespace DisplayOrder
