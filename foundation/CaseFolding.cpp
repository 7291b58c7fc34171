#include "foundation/CaseFolding.h"

#include <array>

namespace CaseFolding {
namespace {

constexpr std::array<unsigned char, 256> MakeFoldTable() {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i) {
        t[i] = static_cast<unsigned char>(i);
    }
    for (int c = 'a'; c <= 'z'; ++c) {
        t[c] = static_cast<unsigned char>(c - 0x20);
    }
    for (int c = 0xE0; c <= 0xFD; ++c) {
        if (c != 0xED && c != 0xF0 && c != 0xF7) {
            t[c] = static_cast<unsigned char>(c - 0x20);
        }
    }
    return t;
}

constexpr std::array<unsigned char, 256> MakeUnfoldTable(const std::array<unsigned char, 256>& fold) {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i) {
        t[i] = static_cast<unsigned char>(i);
    }
    for (int i = 0; i < 256; ++i) {
        if (fold[i] != i) {
            t[fold[i]] = static_cast<unsigned char>(i);
        }
    }
    return t;
}

constexpr auto kFold = MakeFoldTable();
constexpr auto kUnfold = MakeUnfoldTable(kFold);

}  // namespace

unsigned char Fold(unsigned char c) noexcept {
    return kFold[c];
}
unsigned char Unfold(unsigned char c) noexcept {
    return kUnfold[c];
}

bool Equals(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (kFold[static_cast<unsigned char>(a[i])] != kFold[static_cast<unsigned char>(b[i])]) {
            return false;
        }
    }
    return true;
}

int Compare(std::string_view a, std::string_view b) noexcept {
    const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* pb = reinterpret_cast<const unsigned char*>(b.data());
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (pa[i] != pb[i]) {
            const auto ca = static_cast<signed char>(kFold[pa[i]]);
            const auto cb = static_cast<signed char>(kFold[pb[i]]);
            if (ca != cb) {
                return ca < cb ? -1 : 1;
            }
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    // The comparison runs over the shorter length plus its terminator, so the terminator (0)
    // meets the next byte of the longer string: a folded byte >= 0x80 is negative, and "AB"
    // sorts after "ABÉ".
    const bool aLonger = a.size() > n;
    const auto next = static_cast<signed char>(kFold[aLonger ? pa[n] : pb[n]]);
    const int longerOrder = next < 0 ? -1 : (next > 0 ? 1 : 0);
    return aLonger ? longerOrder : -longerOrder;
}

bool StartsWith(std::string_view text, std::string_view prefix) noexcept {
    return text.size() >= prefix.size() && Equals(text.substr(0, prefix.size()), prefix);
}

}  // namespace CaseFolding
