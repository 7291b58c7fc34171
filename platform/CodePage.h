#pragma once
// Windows-1252, the ANSI code page of the family's files, and UTF-8, the encoding of the
// operating system and the user interface here. Conversion happens only at that boundary.

#include <string>
#include <string_view>

namespace CodePage {

std::string Utf8From1252(std::string_view bytes);
// Characters that Windows-1252 cannot hold, and malformed UTF-8, become '?' (which no valid
// file name contains, so an unmappable name never designates another file).
std::string Utf8To1252(std::string_view utf8);

}  // namespace CodePage
