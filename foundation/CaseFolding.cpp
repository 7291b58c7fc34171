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
    // Comparing over the shorter length plus the terminator means the terminator (0) meets a
    // byte of the longer string: a folded byte >= 0x80 is negative, so "AB" sorts after "ABÉ".
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i <= n; ++i) {
        const auto ca = static_cast<signed char>(i < a.size() ? kFold[static_cast<unsigned char>(a[i])] : 0);
        const auto cb = static_cast<signed char>(i < b.size() ? kFold[static_cast<unsigned char>(b[i])] : 0);
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    return 0;
}

bool StartsWith(std::string_view text, std::string_view prefix) noexcept {
    return text.size() >= prefix.size() && Equals(text.substr(0, prefix.size()), prefix);
}

}  // namespace CaseFolding
