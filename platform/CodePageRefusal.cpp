#include "platform/CodePageRefusal.h"

#include <cstdio>
#include <initializer_list>

#include "foundation/Chaine.h"
#include "foundation/CodePage.h"

namespace CodePageRefusal {
namespace {

// The length of the well-formed UTF-8 sequence that starts at `i`; 0 for a byte that starts
// none.
std::size_t SequenceLength(std::string_view utf8, std::size_t i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = c < 0x80 ? 1 : c < 0xC2 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 0;
    if (n == 0 || i + n > utf8.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < n; ++k) {
        if ((static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return n;
}

// The text with every byte of malformed UTF-8 written "\xNN", so that it can be shown.
std::string Shown(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t n = SequenceLength(utf8, i);
        if (n == 0) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(utf8[i]));
            out += hex;
            ++i;
        } else {
            out.append(utf8.substr(i, n));
            i += n;
        }
    }
    return out;
}

// `format` with its "%s" replaced by the values in turn (values are never searched again).
std::string Substitute(std::string_view format, std::initializer_list<std::string_view> values) {
    std::string out;
    auto value = values.begin();
    std::size_t from = 0;
    for (auto at = format.find("%s"); at != std::string_view::npos && value != values.end();
         at = format.find("%s", from), ++value) {
        out.append(format.substr(from, at - from)).append(*value);
        from = at + 2;
    }
    return out.append(format.substr(from));
}

thread_local std::string t_noted;

}  // namespace

std::string FirstUnfit(std::string_view utf8) {
    // Composed first: a letter written with a combining accent fits as one character.
    const std::string composed = CodePage::Composed(utf8);
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t n = SequenceLength(utf8, i);
        if (n == 0) {
            return Shown(utf8.substr(i, 1));
        }
        i += n;
    }
    for (std::size_t i = 0; i < composed.size();) {
        const std::size_t n = SequenceLength(composed, i);
        const std::string_view character = std::string_view(composed).substr(i, n);
        if (!CodePage::Utf8To1252Exact(character)) {
            return std::string(character);
        }
        i += n;
    }
    return {};
}

std::string Message(std::string_view utf8) {
    // The template's "%s" are filled here, in UTF-8: the refused text has no Windows-1252 form.
    return Substitute(Chaine::Load(kTextRefused).ToUtf8(), {Shown(utf8), FirstUnfit(utf8)});
}

void Note(std::string_view utf8) {
    t_noted.assign(utf8);
}

const std::string& LastNoted() {
    return t_noted;
}

}  // namespace CodePageRefusal
