#pragma once
// QelSystemSettings: the system-wide configuration, a file that only its owner (root) can
// change, for the settings that grant access and that a user must not be able to give
// themselves: the hosted flags and the maintenance-password hashes.
//
// The file ("/etc/qel/settings.conf" by default) holds lines "Name = value" (UTF-8; "#" and ";"
// start comments; names compare without regard to ASCII case):
//
//     Hosted = 1
//     MaintenancePassword.LostFolderPassword = $argon2id$v=19$...
//
// It is trusted only when it is a regular file owned by the expected owner (root) that neither
// its group nor others may write; any other file is ignored as a whole, with a warning on
// standard error (once per process and file). It is read on every call, so a change takes
// effect at once. This stops a user from granting themselves access; it does not stop one who
// owns the folders' files.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "foundation/Chaine.h"

namespace QelSystemSettings {

constexpr const char* kDefaultPath = "/etc/qel/settings.conf";

// Where the configuration is and who must own it (tests point it to a file of their own).
void SetLocation(const std::string& path, uid_t owner);
// Back to kDefaultPath owned by root.
void ResetLocation();
std::string Path();
uid_t ExpectedOwner();

// Why the file is not used.
enum class Problem {
    kNone,              // trusted
    kMissing,           // there is no file: nothing set, no warning
    kNotRegular,        // a directory, a device, a link to elsewhere, ...
    kWrongOwner,        // not owned by the expected owner
    kWritableByOthers,  // its group or others may write it
    kUnreadable,        // it cannot be read
};
// The state of the file now (no warning).
Problem Check();

// The value of setting `name` when the trusted file sets it (an empty value counts as set),
// else nothing. An untrusted file is warned about and gives nothing.
std::optional<Chaine> Text(std::string_view name);
// "1", "true", "yes", "on" are true; "0", "false", "no", "off" false; nothing when the file does
// not set the name or its value is none of these.
std::optional<bool> Flag(std::string_view name);

// Sets (or with nullopt removes) one setting, keeping the rest of the file, by replacing the
// file as a whole (mode 0644, the expected owner). Only the expected owner or root may: others
// get false with EACCES in *error, as for any failure's errno.
bool Write(std::string_view name, const std::optional<Chaine>& value, int* error = nullptr);

}  // namespace QelSystemSettings
