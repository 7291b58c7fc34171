#pragma once
// The messages that refuse text Windows-1252 cannot hold. They are UTF-8, as the refused text
// cannot be a Chaine: they name it as the user typed it, and the first character that does not
// fit.

#include <string>
#include <string_view>

namespace CodePageRefusal {

enum : unsigned {
    kTextRefused = 63120,      // the text, then the character
    kPasswordRefused = 63121,  // names nothing: a password is never shown
};

// The first character of `utf8` that Windows-1252 cannot hold, as it stands in the text (a byte
// of malformed UTF-8 as "\xNN"); empty when the whole text fits.
std::string FirstUnfit(std::string_view utf8);
// The message of kTextRefused for `utf8`, in the current resource language.
std::string Message(std::string_view utf8);

// Where the library refuses outside text with last error 123 (a directory of the environment),
// it notes the text here for the calling thread, so that the message can name it.
void Note(std::string_view utf8);
const std::string& LastNoted();

}  // namespace CodePageRefusal
