#include "outside/rizar32/CQelKey.h"

#include <sodium.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string_view>

CQelKey::CQelKey(const Chaine& text) {
    std::string_view s = text.View();
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    if (s.empty() || s.size() > 16) {
        return;
    }
    std::uint64_t value = 0;
    for (const char c : s) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else {
            return;  // unreadable: the key stays 0
        }
        value = value << 4 | digit;
    }
    m_value = value;
}

Chaine CQelKey::GetText() const {
    return Chaine::Format("%016llX", static_cast<unsigned long long>(m_value));
}

CQelKey CQelKey::GenerateUniqueKey(const char* text1, const char* text2) {
    static const bool ready = sodium_init() >= 0;
    static std::atomic<std::uint64_t> counter{0};
    (void)ready;  // randombytes works without it too, only slower on first use
    crypto_generichash_state state;
    unsigned char hash[crypto_generichash_BYTES_MIN];
    for (;;) {
        unsigned char noise[32];
        randombytes_buf(noise, sizeof noise);
        const std::uint64_t extra[2] = {
            static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()),
            counter.fetch_add(1, std::memory_order_relaxed)};
        crypto_generichash_init(&state, nullptr, 0, sizeof hash);
        crypto_generichash_update(&state, noise, sizeof noise);
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(extra), sizeof extra);
        // The texts are separated by their NUL so that ("ab", "c") and ("a", "bc") differ.
        const char* texts[2] = {text1 ? text1 : "", text2 ? text2 : ""};
        for (const char* t : texts) {
            crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(t), std::strlen(t) + 1);
        }
        crypto_generichash_final(&state, hash, sizeof hash);
        std::uint64_t key = 0;
        std::memcpy(&key, hash, sizeof key);
        if (key != 0) {
            return CQelKey(key);
        }
    }
}
