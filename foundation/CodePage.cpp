#include "foundation/CodePage.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace CodePage {
namespace {

// No byte above 0x7F, looked at eight at a time.
bool IsAscii(std::string_view bytes) {
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        if ((word & 0x8080808080808080ULL) != 0) {
            return false;
        }
    }
    for (; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) {
            return false;
        }
    }
    return true;
}

// 0x80-0x9F of Windows-1252; 0 marks the five unassigned bytes, which map to the C1 controls
// of the same value as Windows' own conversion does.
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t Decode1252(unsigned char c) {
    if (c >= 0x80 && c < 0xA0 && kHigh[c - 0x80] != 0) {
        return kHigh[c - 0x80];
    }
    return c;
}

int Encode1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<int>(cp);
    }
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == cp || (kHigh[i] == 0 && cp == static_cast<char32_t>(0x80 + i))) {
            return 0x80 + i;
        }
    }
    return -1;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Appends the Windows-1252 form of `utf8` to `out`, with `replacement` for what does not fit;
// false when anything did not fit.
bool Convert(std::string_view utf8, std::string& out, char replacement) {
    out.reserve(out.size() + utf8.size());
    bool exact = true;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            out += replacement;
            exact = false;
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + k >= utf8.size() || (static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) {
                ok = false;
            } else {
                cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
            }
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed: decoding them
        // would let other bytes stand for a slash or a backslash.
        static constexpr char32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
        if (ok && (cp < kMinimum[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)) {
            ok = false;
        }
        if (!ok) {
            out += replacement;
            exact = false;
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(extra) + 1;
        const int b = Encode1252(cp);
        exact = exact && b >= 0;
        out += b < 0 ? replacement : static_cast<char>(b);
    }
    return exact;
}

std::optional<std::string> Compose(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || nfc == nullptr) {
        return std::nullopt;
    }
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    const icu::UnicodeString composed = nfc->normalize(text, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    std::string out;
    composed.toUTF8String(out);
    return out;
}

}  // namespace

std::string Utf8From1252(std::string_view bytes) {
    // ASCII, most paths and names, is the same in both.
    if (IsAscii(bytes)) {
        return std::string(bytes);
    }
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char b : bytes) {
        AppendUtf8(out, Decode1252(static_cast<unsigned char>(b)));
    }
    return out;
}

std::string Composed(std::string_view utf8) {
    return Compose(utf8).value_or(std::string(utf8));
}

std::string Utf8To1252(std::string_view utf8) {
    std::string out;
    if (!Convert(utf8, out, '?')) {
        out = Utf8To1252Exact(utf8).value_or(out);
    }
    return out;
}

std::optional<std::string> Utf8To1252Exact(std::string_view utf8) {
    std::string out;
    if (Convert(utf8, out, '?')) {
        return out;
    }
    // Every character of Windows-1252 is its own composed form, so text that converted as it
    // stands needs no composing; what failed may only have been written decomposed. Malformed
    // UTF-8 stays refused: ICU turns it into U+FFFD, which does not fit either.
    if (const auto composed = Compose(utf8)) {
        out.clear();
        if (Convert(*composed, out, '?')) {
            return out;
        }
    }
    return std::nullopt;
}

}  // namespace CodePage
