#include "outside/qeltools/MaintenancePassword.h"

#include <sodium.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "platform/QelSettings.h"
#include "platform/QelSystemSettings.h"

namespace {

constexpr std::string_view kArgon2idPrefix = "$argon2id$";

bool ValidPurpose(std::string_view purpose) {
    if (purpose.empty()) {
        return false;
    }
    for (char c : purpose) {
        const auto b = static_cast<unsigned char>(c);
        if (!(std::isalnum(b) != 0 && b < 0x80) && c != '_') {
            return false;
        }
    }
    return true;
}

}  // namespace

Chaine MaintenancePasswordSetting(const char* purpose) {
    return Chaine("MaintenancePassword.") + Chaine(Chaine::ViewOf(purpose));
}

MaintenanceSource MaintenancePasswordSource(const char* purpose) {
    const Chaine setting = MaintenancePasswordSetting(purpose);
    if (QelSystemSettings::Text(setting.View())) {
        return MaintenanceSource::kSystem;
    }
    return QelSettings::Text(setting.View(), nullptr, "").IsEmpty() ? MaintenanceSource::kNone
                                                                    : MaintenanceSource::kUser;
}

static Chaine MaintenancePasswordHash(const char* purpose) {
    const Chaine setting = MaintenancePasswordSetting(purpose);
    if (const std::optional<Chaine> system = QelSystemSettings::Text(setting.View())) {
        return *system;  // the user's registry is not asked for a purpose the system sets
    }
    return QelSettings::Text(setting.View(), nullptr, "");
}

bool HasMaintenancePassword(const char* purpose) {
    return !MaintenancePasswordHash(purpose).IsEmpty();
}

bool IsValidMaintenancePassword(const char* typed, const char* purpose) {
    const std::string_view text = Chaine::ViewOf(typed);
    const std::string_view name = Chaine::ViewOf(purpose);
    if (text.empty() || !ValidPurpose(name) || sodium_init() < 0) {
        return false;
    }
    const Chaine hash = MaintenancePasswordHash(purpose);
    if (!hash.StartsWith(kArgon2idPrefix) || hash.GetLength() >= static_cast<int>(crypto_pwhash_STRBYTES)) {
        return false;
    }
    char stored[crypto_pwhash_STRBYTES] = {};
    std::memcpy(stored, hash.c_str(), static_cast<std::size_t>(hash.GetLength()));
    return crypto_pwhash_str_verify(stored, text.data(), text.size()) == 0;
}

Chaine HashMaintenancePassword(const char* plain) {
    const std::string_view text = Chaine::ViewOf(plain);
    if (text.empty() || sodium_init() < 0) {
        return Chaine();
    }
    char out[crypto_pwhash_STRBYTES] = {};
    if (crypto_pwhash_str_alg(out, text.data(), text.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return Chaine();
    }
    return Chaine(out);
}

bool SetMaintenancePassword(const char* purpose, const char* plain) {
    if (!ValidPurpose(Chaine::ViewOf(purpose))) {
        return false;
    }
    if (Chaine::ViewOf(plain).empty()) {
        return QelSettings::SetText(MaintenancePasswordSetting(purpose).View(), Chaine());
    }
    const Chaine hash = HashMaintenancePassword(plain);
    return !hash.IsEmpty() && QelSettings::SetText(MaintenancePasswordSetting(purpose).View(), hash);
}

bool SetSystemMaintenancePassword(const char* purpose, const char* plain, int* error) {
    if (!ValidPurpose(Chaine::ViewOf(purpose))) {
        if (error != nullptr) {
            *error = EINVAL;
        }
        return false;
    }
    std::optional<Chaine> hash;
    if (!Chaine::ViewOf(plain).empty()) {
        hash = HashMaintenancePassword(plain);
        if (hash->IsEmpty()) {
            if (error != nullptr) {
                *error = ENOMEM;
            }
            return false;
        }
    }
    return QelSystemSettings::Write(MaintenancePasswordSetting(purpose).View(), hash, error);
}
