#include "foundation/ErrorText.h"

namespace {
constexpr unsigned kUnknownError = 64012;
}  // namespace

Chaine ErrorText(unsigned code) {
    if (code < kErrorTextCodes) {
        Chaine text = Chaine::Load(kErrorTextBase + code);
        if (!text.IsEmpty()) {
            return text;
        }
    }
    return Chaine::FormatResource(kUnknownError, static_cast<int>(code));
}
