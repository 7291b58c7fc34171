#pragma once
// Windows-1252, the ANSI code page of the family's files, and UTF-8, the encoding of the
// operating system and the user interface here. Conversion happens only at that boundary.

#include <optional>
#include <string>
#include <string_view>

namespace CodePage {

std::string Utf8From1252(std::string_view bytes);
// Text is taken in its composed form (NFC), so that a name written decomposed ("e" followed by
// U+0301, as some file systems and clients store it) converts to its one-letter form.
//
// The exact Windows-1252 form of `utf8`; nullopt when it is malformed or holds a character
// Windows-1252 cannot hold. Text that becomes a name or a stored value is converted this way,
// and refused when it does not fit.
std::optional<std::string> Utf8To1252Exact(std::string_view utf8);
// The same where a result is needed anyway (listings, messages): what does not fit becomes '?',
// which no valid name contains, so an unmappable name never designates another file.
std::string Utf8To1252(std::string_view utf8);
// The composed form (NFC) of UTF-8 text; malformed sequences become U+FFFD.
std::string Composed(std::string_view utf8);

}  // namespace CodePage
