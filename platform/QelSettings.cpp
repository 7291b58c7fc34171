/*
 * Reads and writes named settings, each held as one registry value. The readers look at the
 * environment variable first and go to the registry only when it is unset or empty, so a malformed
 * number or flag there gives the fallback and not the stored value. Locate turns a setting's name
 * into a key and a value name for reads and writes alike. During static initialization a function
 * that reads the stored language is handed to the resource lookup.
 */
#include "platform/QelSettings.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "foundation/QelResources.h"
#include "platform/CodePageRefusal.h"
#include "platform/LastError.h"
#include "platform/QelRegistryDatabase.h"

namespace QelSettings {
namespace {

using QelRegistryDatabase::Type;
using QelRegistryDatabase::Value;

// "Settings\<name>": a name with "\" reaches a sub-key of Settings.
struct Location {
    QelRegistryDatabase::KeyPath key;
    Chaine value;
};

// Splits at the last backslash: "View\Zoom" gives the key Settings\View and the value Zoom, while
// plain "Zoom" lies directly under Settings.
Location Locate(std::string_view name) {
    const QelRegistryDatabase::KeyPath settings{QelRegistryDatabase::kFamilyRoot, {Chaine("Settings")}};
    const auto cut = name.rfind('\\');
    if (cut == std::string_view::npos) {
        return {settings, Chaine(name)};
    }
    return {QelRegistryDatabase::Join(settings, Chaine(name.substr(0, cut))), Chaine(name.substr(cut + 1))};
}

const char* Environment(const char* envVar) {
    const char* text = envVar != nullptr ? std::getenv(envVar) : nullptr;
    return text != nullptr && *text != 0 ? text : nullptr;
}

std::optional<Value> Stored(std::string_view name) {
    const Location where = Locate(name);
    return QelRegistryDatabase::Read(where.key, where.value);
}

// Accepts the text only when strtoll consumes all of it: "12" gives 12, while "12px" and an
// out-of-range number give nothing. errno is cleared first because strtoll sets it on overflow but
// does not reset it on success.
std::optional<long long> ParseNumber(const char* text) {
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(text, &end, 0);
    if (errno != 0 || end == text || *end != 0) {
        return std::nullopt;
    }
    return n;
}

std::optional<bool> ParseFlag(std::string_view text) {
    const Chaine word(text);
    for (const char* yes : {"1", "true", "yes", "on"}) {
        if (word.EqualsNoCase(yes)) {
            return true;
        }
    }
    for (const char* no : {"0", "false", "no", "off"}) {
        if (word.EqualsNoCase(no)) {
            return false;
        }
    }
    return std::nullopt;
}

bool Store(std::string_view name, const Value& value) {
    const Location where = Locate(name);
    return QelRegistryDatabase::Write(where.key, where.value, value);
}

}  // namespace

// A registry that cannot be read gives the fallback here; a caller that must notice the failure
// needs ReadText.
Chaine Text(std::string_view name, const char* envVar, const Chaine& fallback) {
    return ReadText(name, envVar, fallback).value_or(fallback);
}

std::optional<Chaine> ReadText(std::string_view name, const char* envVar, const Chaine& fallback) {
    if (const char* env = Environment(envVar)) {
        if (auto exact = Chaine::FromUtf8Exact(env)) {
            return *exact;
        }
        CodePageRefusal::Note(env);
        QelSetLastError(ERROR_INVALID_NAME);
        return Chaine();
    }
    const Location where = Locate(name);
    Value value;
    switch (QelRegistryDatabase::ReadValue(where.key, where.value, value)) {
        case QelRegistryDatabase::Outcome::Failed:
            return std::nullopt;
        case QelRegistryDatabase::Outcome::Missing:
            return fallback;
        case QelRegistryDatabase::Outcome::Found:
            break;
    }
    // A stored number comes back as decimal text, so a setting written by SetNumber can be read
    // here too.
    return QelRegistryDatabase::AsText(value, true).value_or(fallback);
}

long long Number(std::string_view name, const char* envVar, long long fallback) {
    if (const char* env = Environment(envVar)) {
        return ParseNumber(env).value_or(fallback);
    }
    const auto value = Stored(name);
    const auto number = value ? QelRegistryDatabase::AsNumber(*value) : std::nullopt;
    return number.value_or(fallback);
}

bool Flag(std::string_view name, const char* envVar, bool fallback) {
    if (const char* env = Environment(envVar)) {
        return ParseFlag(env).value_or(fallback);
    }
    const auto value = Stored(name);
    if (!value) {
        return fallback;
    }
    // Numbers are tried before words, so a stored text "2" is true, although "2" in the
    // environment is no flag word and gives the fallback.
    if (const auto number = QelRegistryDatabase::AsNumber(*value)) {
        return *number != 0;
    }
    return value->type == Type::Text ? ParseFlag(value->bytes).value_or(fallback) : fallback;
}

bool SetText(std::string_view name, const Chaine& value) {
    Value v;
    v.type = Type::Text;
    v.bytes = value.Str();
    return Store(name, v);
}

// QWord holds the whole range of long long.
bool SetNumber(std::string_view name, long long value) {
    Value v;
    v.type = Type::QWord;
    v.number = value;
    return Store(name, v);
}

bool SetFlag(std::string_view name, bool value) {
    Value v;
    v.type = Type::DWord;
    v.number = value ? 1 : 0;
    return Store(name, v);
}

}  // namespace QelSettings

namespace {

// The resource lookup reads the stored language through these settings as soon as they are part
// of the program, before main runs.
const bool g_languageSourceInstalled = [] {
    // With no variable name passed, this reads the stored value alone; a missing or unreadable one
    // gives empty text.
    QelResources::SetStoredLanguageSource([] { return QelSettings::Text("Language", nullptr, Chaine()); });
    return true;
}();

}  // namespace
