#include "outside/rizar32/CCryptPassword.h"

#include <sodium.h>

#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/QelSettings.h"

namespace {

constexpr std::size_t kTagSize = 8;
constexpr std::size_t kBodySize = CCryptPassword::kBlockSize - kTagSize;  // length byte + text
static_assert(CCryptPassword::kMaxLength == kBodySize - 1);

// The key text every installation shares unless an administrator sets its own.
constexpr const char* kDefaultKeyText = "qelfolder/password-cipher/1/5b0e3c97a1d4f268";

using Key = std::array<unsigned char, crypto_generichash_KEYBYTES>;
using Body = std::array<unsigned char, kBodySize>;
using Tag = std::array<unsigned char, kTagSize>;

// Wipes a secret when it goes out of scope.
template <typename T>
struct Wiped {
    T value{};
    ~Wiped() { sodium_memzero(value.data(), value.size()); }
};

bool Ready() {
    return sodium_init() >= 0;
}

// False when the stored key cannot be read: the built-in text never stands in for it.
bool DeriveKey(Key& key) {
    const std::optional<Chaine> stored =
        QelSettings::ReadText("PasswordKey", "QEL_PASSWORD_KEY", kDefaultKeyText);
    if (!stored) {
        return false;
    }
    const Chaine& text = *stored;
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, key.size());
    static constexpr unsigned char kDomain[] = "qel password key";
    crypto_generichash_update(&state, kDomain, sizeof kDomain);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(text.c_str()),
                              static_cast<std::size_t>(text.GetLength()));
    crypto_generichash_final(&state, key.data(), key.size());
    return true;
}

// BLAKE2b keyed with `key` over a domain label, the bound text (length first) and `data`.
void Keyed(const Key& key, const char* domain, const Chaine& text, const unsigned char* data,
           std::size_t dataSize, unsigned char* out, std::size_t outSize) {
    crypto_generichash_state state;
    crypto_generichash_init(&state, key.data(), key.size(), outSize);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(domain),
                              std::strlen(domain) + 1);
    const auto length = static_cast<std::uint32_t>(text.GetLength());
    const unsigned char lengthBytes[4] = {
        static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
        static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};
    crypto_generichash_update(&state, lengthBytes, sizeof lengthBytes);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(text.c_str()), length);
    crypto_generichash_update(&state, data, dataSize);
    crypto_generichash_final(&state, out, outSize);
}

void ComputeTag(const Key& key, const Chaine& text, const Body& body, Tag& tag) {
    Wiped<std::array<unsigned char, crypto_generichash_BYTES_MIN>> full;
    Keyed(key, "tag", text, body.data(), body.size(), full.value.data(), full.value.size());
    std::memcpy(tag.data(), full.value.data(), tag.size());
}

void XorStream(const Key& key, const Chaine& text, const unsigned char* tag, Body& body) {
    Wiped<Body> stream;
    Keyed(key, "stream", text, tag, kTagSize, stream.value.data(), stream.value.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        body[i] ^= stream.value[i];
    }
}

// The block of `plain` bound to `text`; false when plain does not fit. "" gives the zero block.
bool Encipher(std::string_view plain, const Chaine& text, CCryptPassword::Block& block) {
    block.fill(0);
    if (plain.size() > static_cast<std::size_t>(CCryptPassword::kMaxLength) || !Ready()) {
        return false;
    }
    if (plain.empty()) {
        return true;
    }
    Wiped<Key> key;
    if (!DeriveKey(key.value)) {
        return false;
    }
    Wiped<Body> body;
    body.value[0] = static_cast<unsigned char>(plain.size());
    std::memcpy(body.value.data() + 1, plain.data(), plain.size());
    Tag tag{};
    ComputeTag(key.value, text, body.value, tag);
    XorStream(key.value, text, tag.data(), body.value);
    std::memcpy(block.data(), tag.data(), kTagSize);
    std::memcpy(block.data() + kTagSize, body.value.data(), kBodySize);
    return true;
}

// The clear text of a non-zero block; false when it does not decipher with this text and key.
bool Decipher(const CCryptPassword::Block& block, const Chaine& text, Chaine& plain) {
    if (!Ready()) {
        return false;
    }
    Wiped<Key> key;
    if (!DeriveKey(key.value)) {
        return false;
    }
    Wiped<Body> body;
    std::memcpy(body.value.data(), block.data() + kTagSize, kBodySize);
    XorStream(key.value, text, block.data(), body.value);
    Tag tag{};
    ComputeTag(key.value, text, body.value, tag);
    const std::size_t length = body.value[0];
    if (sodium_memcmp(tag.data(), block.data(), kTagSize) != 0 || length == 0 ||
        length > static_cast<std::size_t>(CCryptPassword::kMaxLength)) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const char*>(body.value.data() + 1);
    if (std::memchr(bytes, 0, length) != nullptr) {
        return false;
    }
    plain = Chaine(bytes, static_cast<int>(length));
    return true;
}

}  // namespace

CCryptPassword::CCryptPassword() = default;

CCryptPassword::CCryptPassword(const char* plain, const char* text) {
    SetPlain(plain, text);
}

CCryptPassword::CCryptPassword(const unsigned char* block, const char* text) {
    Set(block, text);
}

CCryptPassword::CCryptPassword(const CCryptPassword& other) = default;

CCryptPassword& CCryptPassword::operator=(const CCryptPassword& other) = default;

CCryptPassword::~CCryptPassword() {
    sodium_memzero(m_block.data(), m_block.size());
}

void CCryptPassword::Set(const unsigned char* block, const char* text) {
    m_text = Chaine(Chaine::ViewOf(text));
    m_refused = false;
    if (block != nullptr) {
        std::memcpy(m_block.data(), block, kBlockSize);
    } else {
        m_block.fill(0);
    }
}

bool CCryptPassword::SetPlain(const char* plain, const char* text) {
    m_text = Chaine(Chaine::ViewOf(text));
    m_refused = !Encipher(Chaine::ViewOf(plain), m_text, m_block);
    return !m_refused;
}

bool CCryptPassword::CopyTo(unsigned char* block) const {
    if (m_refused || block == nullptr) {
        return false;
    }
    std::memcpy(block, m_block.data(), kBlockSize);
    return true;
}

int CCryptPassword::Exists() const {
    return sodium_is_zero(m_block.data(), m_block.size()) ? 0 : 1;
}

Chaine CCryptPassword::AsChaine() const {
    Chaine plain;
    if (Exists() != 0 && !Decipher(m_block, m_text, plain)) {
        plain.Empty();
    }
    return plain;
}

bool CCryptPassword::IsReadable() const {
    Chaine plain;
    return Exists() == 0 || Decipher(m_block, m_text, plain);
}

bool CCryptPassword::Is(const char* typed) const {
    if (m_refused) {
        return false;
    }
    Wiped<Block> candidate;
    if (!Encipher(Chaine::ViewOf(typed), m_text, candidate.value)) {
        return false;
    }
    return sodium_memcmp(candidate.value.data(), m_block.data(), kBlockSize) == 0;
}
