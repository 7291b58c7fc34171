#pragma once
// The settings of the stand-in libraries: values under the family's registry root, key
// "Settings". An environment variable, when set and not empty, wins over the stored value, so
// tests and administrators can override a setting without touching the registry.

#include <optional>
#include <string_view>

#include "foundation/Chaine.h"

namespace QelSettings {

// The value of setting `name`: the environment variable `envVar` (may be null) when set and not
// empty, else the stored value, else `fallback`. Environment texts are read as UTF-8; one that
// Windows-1252 cannot hold gives "" with last error 123 (noted for its message, CodePageRefusal.h),
// never another value in its place.
Chaine Text(std::string_view name, const char* envVar, const Chaine& fallback);
// The same, telling a stored value that cannot be read (the registry still busy after its
// time-out, damaged, unreadable) from a missing one: nothing then, never the fallback, for the
// settings whose fallback must not stand in for a stored value.
std::optional<Chaine> ReadText(std::string_view name, const char* envVar, const Chaine& fallback);
// Numbers in decimal (or 0x hexadecimal in the environment); a malformed value gives fallback.
long long Number(std::string_view name, const char* envVar, long long fallback);
// "1", "true", "yes", "on" are true; "0", "false", "no", "off" false; anything else fallback.
bool Flag(std::string_view name, const char* envVar, bool fallback);

// Store a value in the registry (the environment is not changed). False when the registry
// cannot be written.
bool SetText(std::string_view name, const Chaine& value);
bool SetNumber(std::string_view name, long long value);
bool SetFlag(std::string_view name, bool value);

}  // namespace QelSettings
