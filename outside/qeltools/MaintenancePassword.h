#pragma once
// Maintenance passwords: a password that lets support staff into a restricted operation (a
// purpose, e.g. "LostFolderPassword") when the user's own password is lost.
//
// There is no built-in password. A purpose has one only when its setting
// "MaintenancePassword.<purpose>" holds an Argon2id hash in libsodium's crypto_pwhash_str form
// ("$argon2id$..."); the clear text is never stored. The setting comes from the system-wide
// configuration (QelSystemSettings) when that sets the purpose at all (the user's registry is
// then not asked), else from the user's registry; never from the environment, since it grants
// access. Purposes are ASCII letters, digits and "_"; any other purpose has no maintenance
// password.

#include "foundation/Chaine.h"

// True only when the purpose has a maintenance password and `typed` verifies it.
bool IsValidMaintenancePassword(const char* typed, const char* purpose);

// Whether the purpose has a maintenance password (a hash from wherever it comes).
bool HasMaintenancePassword(const char* purpose);

// The Argon2id hash of `plain` (interactive limits), "" when it cannot be made or plain is empty.
Chaine HashMaintenancePassword(const char* plain);

// Stores the hash of `plain` as the purpose's maintenance password in the user's registry; an
// empty plain removes it. True when the setting was written.
bool SetMaintenancePassword(const char* purpose, const char* plain);
// The same in the system-wide configuration (root only); false with the errno in *error.
bool SetSystemMaintenancePassword(const char* purpose, const char* plain, int* error = nullptr);

// Where the purpose's maintenance password comes from now.
enum class MaintenanceSource {
    kNone,    // there is none
    kSystem,  // the system-wide configuration sets the purpose (perhaps to nothing)
    kUser,    // the user's registry holds one
};
MaintenanceSource MaintenancePasswordSource(const char* purpose);

// The name of the setting that holds a purpose's hash.
Chaine MaintenancePasswordSetting(const char* purpose);
