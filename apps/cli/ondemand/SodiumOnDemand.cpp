// The functions of libsodium that folder keys and passwords use, loaded on demand.
#include <sodium.h>

#include "apps/cli/ondemand/OnDemandLibrary.h"

extern "C" {

// With no arguments the macro's call is a plain real(). Each function here keeps its own static
// pointer, so its first call does one lookup and its later calls reuse the address.
int sodium_init(void) {
    QEL_ON_DEMAND(QEL_SONAME_SODIUM, sodium_init);
}
// The macro's return statement is valid in a void function because real has the same type and
// returns void too.
void randombytes_buf(void* const buffer, const size_t size) {
    QEL_ON_DEMAND(QEL_SONAME_SODIUM, randombytes_buf, buffer, size);
}
// The const on keyLength and outLength is no part of the function's type, so this definition still
// matches the declaration in sodium.h.
int crypto_generichash_init(crypto_generichash_state* state, const unsigned char* key, const size_t keyLength,
                            const size_t outLength) {
    QEL_ON_DEMAND(QEL_SONAME_SODIUM, crypto_generichash_init, state, key, keyLength, outLength);
}
int crypto_generichash_update(crypto_generichash_state* state, const unsigned char* in,
                              unsigned long long inLength) {
    QEL_ON_DEMAND(QEL_SONAME_SODIUM, crypto_generichash_update, state, in, inLength);
}
int crypto_generichash_final(crypto_generichash_state* state, unsigned char* out, const size_t outLength) {
    QEL_ON_DEMAND(QEL_SONAME_SODIUM, crypto_generichash_final, state, out, outLength);
}
// As a parameter the array is just a pointer: the size in brackets is not checked, and the caller
// must provide crypto_pwhash_STRBYTES bytes for the result.
int crypto_pwhash_str_alg(char out[crypto_pwhash_STRBYTES], const char* const password,
                          unsigned long long passwordLength, unsigned long long opsLimit, size_t memLimit,
                          int algorithm) {
    QEL_ON_DEMAND(QEL_SONAME_SODIUM, crypto_pwhash_str_alg, out, password, passwordLength, opsLimit, memLimit,
                  algorithm);
}
int crypto_pwhash_str_verify(const char hash[crypto_pwhash_STRBYTES], const char* const password,
                             unsigned long long passwordLength) {
    QEL_ON_DEMAND(QEL_SONAME_SODIUM, crypto_pwhash_str_verify, hash, password, passwordLength);
}
int sodium_is_zero(const unsigned char* bytes, const size_t length) {
    QEL_ON_DEMAND(QEL_SONAME_SODIUM, sodium_is_zero, bytes, length);
}
int sodium_memcmp(const void* const a, const void* const b, size_t length) {
    QEL_ON_DEMAND(QEL_SONAME_SODIUM, sodium_memcmp, a, b, length);
}
void sodium_memzero(void* const bytes, const size_t length) {
    QEL_ON_DEMAND(QEL_SONAME_SODIUM, sodium_memzero, bytes, length);
}

}  // extern "C"
