#include "foundation/DisplayOrder.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>

namespace DisplayOrder {
namespace {

icu::UnicodeString ToUnicode(const Chaine& s) {
    const std::string utf8 = s.ToUtf8();
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

icu::Collator* ThreadCollator() {
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        const std::string name = LocaleName();
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale(name.c_str()), status));
        if (U_FAILURE(status) || !c) {
            status = U_ZERO_ERROR;
            c.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        }
        if (c) {
            c->setStrength(icu::Collator::SECONDARY);  // ignore case, keep accents
        }
        return c;
    }();
    return collator.get();
}

}  // namespace

std::string LocaleName() {
    for (const char* var : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* v = std::getenv(var);
        if (v != nullptr && *v != '\0') {
            std::string s(v);
            const auto dot = s.find_first_of(".@");
            if (dot != std::string::npos) {
                s.resize(dot);
            }
            if (s == "C" || s == "POSIX") {
                return "en_US";
            }
            return s;
        }
    }
    return "fr_FR";
}

int Compare(const Chaine& a, const Chaine& b) {
    icu::Collator* c = ThreadCollator();
    if (c == nullptr) {
        return a.CompareNoCase(b.View());
    }
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = c->compare(ToUnicode(a), ToUnicode(b), status);
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

std::string SortKey(const Chaine& text) {
    icu::Collator* c = ThreadCollator();
    if (c == nullptr) {
        return Chaine(text).MakeUpper().Str();
    }
    const icu::UnicodeString u = ToUnicode(text);
    std::string key(static_cast<std::size_t>(u.length()) * 4 + 16, '\0');
    int32_t n = c->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    if (n > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(n));
        n = c->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), n);
    }
    key.resize(n > 0 ? static_cast<std::size_t>(n) - 1 : 0);  // drop the terminating zero
    return key;
}

}  // namespace DisplayOrder
