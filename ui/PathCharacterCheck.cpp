#include "ui/PathCharacterCheck.h"

#include <string_view>

#include "foundation/QelPath.h"

namespace PathCharacterCheck {
namespace {

constexpr unsigned kNameSpace = 28045;    // "<espace>"
constexpr unsigned kNameTab = 28046;      // "<tabulation>"
constexpr unsigned kNameLineEnd = 28047;  // "<retour chariot>"

// Blanks, line ends, quotes and the Windows-1252 letters with a diaeresis, in this order.
constexpr char kForbidden[] = " \t\r\n\"'\xE4\xC4\xEB\xCB\xEF\xCF\xF6\xD6\xFC\xDC\xFF";

}  // namespace

Chaine FirstRefused(const Chaine& path) {
    if (path.IsEmpty()) {
        return Chaine();
    }
    Chaine examined = QelPath::ShortForm(path);
    if (examined.IsEmpty()) {
        examined = path;
    }
    const int at = examined.FindOneOf(std::string_view(kForbidden, sizeof kForbidden - 1));
    if (at < 0) {
        return Chaine();
    }
    switch (const char c = examined[at]) {
        case ' ':
            return Chaine::Load(kNameSpace);
        case '\t':
            return Chaine::Load(kNameTab);
        case '\r':
        case '\n':
            return Chaine::Load(kNameLineEnd);
        default:
            return Chaine::Format("'%c'", c);
    }
}

}  // namespace PathCharacterCheck
