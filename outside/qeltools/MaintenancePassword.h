#pragma once
// Maintenance passwords: a password that lets support staff into a restricted operation (a
// purpose, e.g. "LostFolderPassword") when the user's own password is lost.
//
// There is no built-in password. A purpose has one only when its setting
// "MaintenancePassword.<purpose>" (environment QEL_MAINTENANCE_PASSWORD_<PURPOSE>, the purpose in
// upper case) holds an Argon2id hash in libsodium's crypto_pwhash_str form ("$argon2id$...");
// the clear text is never stored. Purposes are ASCII letters, digits and "_"; any other purpose
// has no maintenance password.

#include "foundation/Chaine.h"

// True only when the purpose has a maintenance password and `typed` verifies it.
bool IsValidMaintenancePassword(const char* typed, const char* purpose);

// The Argon2id hash of `plain` (interactive limits), "" when it cannot be made or plain is empty.
Chaine HashMaintenancePassword(const char* plain);

// Stores the hash of `plain` as the purpose's maintenance password; an empty plain removes it.
// True when the setting was written.
bool SetMaintenancePassword(const char* purpose, const char* plain);

// The names under which a purpose's hash is found.
Chaine MaintenancePasswordSetting(const char* purpose);
Chaine MaintenancePasswordEnvironment(const char* purpose);
