#pragma once
// CCryptPassword: a folder password in its 32-byte enciphered form, bound to a text (the folder's
// company name), which is the cipher's second input.
//
// The block is deterministic: the same password, text and key always give the same 32 bytes, so
// a folder's record compares equal wherever it is opened. An all-zero block means no password;
// so does an empty password.
//
// Block layout (a synthetic-IV construction on BLAKE2b, libsodium's crypto_generichash):
//   bytes 0-7    tag  = first 8 bytes of BLAKE2b-keyed(key, "tag", text, plain block)
//   bytes 8-31   plain block XOR BLAKE2b-keyed(key, "stream", text, tag) (24 bytes)
// where the plain block is one length byte, the password bytes, and zero bytes up to 24. The key
// is BLAKE2b of the setting "PasswordKey" (environment QEL_PASSWORD_KEY). Its default is a fixed
// text of the library, so that folders open on every installation that kept it; an installation
// that sets its own key can read only the blocks written with that key. A stored key that cannot
// be read (the registry busy, damaged) makes enciphering and deciphering fail: the built-in text
// never stands in for it.
//
// A password therefore holds at most kMaxLength (23) bytes; a longer one is refused: the object
// then holds no block, IsRefused() is true and CopyTo writes nothing. A block that was changed
// (or written with another key or text) does not decipher: AsChaine gives "", Is never matches,
// IsReadable is false, and Exists still reports that a password is set.
//
// Neither the password nor the key is ever written to a log or a message.

#include <array>
#include <cstddef>

#include "foundation/Chaine.h"

class CCryptPassword {
public:
    static constexpr std::size_t kBlockSize = 32;
    static constexpr int kMaxLength = 23;
    using Block = std::array<unsigned char, kBlockSize>;

    // No password, empty text.
    CCryptPassword();
    // Enciphers `plain` with `text`; refused when plain is longer than kMaxLength bytes.
    CCryptPassword(const char* plain, const char* text);
    // Takes an enciphered block (kBlockSize bytes; null: no password) and its text.
    CCryptPassword(const unsigned char* block, const char* text);
    CCryptPassword(const CCryptPassword& other);
    CCryptPassword& operator=(const CCryptPassword& other);
    ~CCryptPassword();  // wipes the block

    // Takes an enciphered block and its text, as the constructor does.
    void Set(const unsigned char* block, const char* text);
    // Enciphers `plain` with `text`; false (and no password) when it is too long.
    bool SetPlain(const char* plain, const char* text);

    // Writes the kBlockSize bytes of the block. A refused password writes nothing and gives false,
    // so that a caller never replaces a stored password by "none" without knowing.
    bool CopyTo(unsigned char* block) const;
    const Block& GetBlock() const { return m_block; }

    // The clear text; "" when there is no password or the block does not decipher.
    Chaine AsChaine() const;
    // The text the block is bound to.
    const Chaine& GetText() const { return m_text; }

    // Non-zero when a password is set (the block is not all zero).
    int Exists() const;
    // True when the block deciphers with its text and the current key (always for no password).
    bool IsReadable() const;
    // True when the last enciphering was refused (the password was too long).
    bool IsRefused() const { return m_refused; }

    // Whether `typed` is the password, compared in constant time over the whole block. With no
    // password set only "" matches; an unreadable block matches nothing.
    bool Is(const char* typed) const;

private:
    Block m_block{};
    Chaine m_text;
    bool m_refused = false;
};
