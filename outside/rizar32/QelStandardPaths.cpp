/*
 * Finds the directory for an identifier by looking it up in a constant table, building the default
 * under the user's data directory and letting a setting or an environment variable take its place.
 * The two public Get overloads differ in their table, and only the one with two arguments can
 * create the directory. The last error tells a default that cannot be named from one that is just
 * absent, as both come back as an empty path.
 */
#include "outside/rizar32/QelStandardPaths.h"

#include <cstddef>
#include <cstdlib>
#include <optional>

#include "outside/qeltools/RecurseCreateDirectory.h"
#include "platform/CodePageRefusal.h"
#include "platform/LastError.h"
#include "platform/QelSettings.h"

namespace {

// An environment directory as a family path; nullopt, noted with last error 123, when
// Windows-1252 cannot hold it (it would name a "???" directory that is not it).
std::optional<Chaine> EnvironmentDirectory(const char* utf8) {
    auto exact = Chaine::FromUtf8Exact(utf8);
    if (!exact) {
        CodePageRefusal::Note(utf8);
        QelSetLastError(ERROR_INVALID_NAME);
    }
    return exact;
}

// $XDG_DATA_HOME, else ~/.local/share, as a family path; "" when there is none.
std::optional<Chaine> DataHome() {
    // A relative or empty XDG_DATA_HOME is passed over in favour of HOME.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && *xdg == '/') {
        return EnvironmentDirectory(xdg);
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        const auto dir = EnvironmentDirectory(home);
        return dir ? std::optional<Chaine>(*dir + "/.local/share") : std::nullopt;
    }
    return Chaine();
}

// "/" alone stays as it is, and "/a//" becomes "/a".
Chaine WithoutTrailingSeparator(Chaine path) {
    while (path.GetLength() > 1 && (path.EndsWith("/") || path.EndsWith("\\"))) {
        path = path.Left(path.GetLength() - 1);
    }
    return path;
}

struct Place {
    int identifier;
    const char* setting;
    const char* environment;
    const char* leaf;  // below <data>/qel; null: no default
};

constexpr Place kPlaces[] = {
    {SpecialQelPath::kDictionaries, "DictionaryDir", "QEL_DICTIONARY_DIR", "Dictionnaires"},
    {SpecialQelPath::kDemoFolders, "DemoFoldersDir", "QEL_DEMO_FOLDERS_DIR", "Demo"},
    {SpecialQelPath::kDefaultFolders, "DefaultFoldersDir", "QEL_FOLDERS_DIR", "Dossiers"},
};

constexpr Place kLegacyPlaces[] = {
    {1, "LegacyDir1", "QEL_LEGACY_DIR1", nullptr},
    {4, "LegacyDir4", "QEL_LEGACY_DIR4", nullptr},
    {5, "LegacyDir5", "QEL_LEGACY_DIR5", nullptr},
};

template <std::size_t N>
Chaine Lookup(const Place (&places)[N], int identifier) {
    for (const Place& place : places) {
        if (place.identifier == identifier) {
            // Without a leaf there is no default to build, so DataHome is not called and a HOME
            // that cannot be named raises no error for such a place.
            const std::optional<Chaine> data = place.leaf != nullptr ? DataHome() : Chaine();
            const Chaine fallback = !data || data->IsEmpty() ? Chaine() : *data + "/qel/" + place.leaf;
            // Clears the error DataHome may have set, so that a path given by a setting does not
            // come back with its error 123.
            QelSetLastError(ERROR_SUCCESS);
            const Chaine path = QelSettings::Text(place.setting, place.environment, fallback);
            if (!data && path == fallback) {
                QelSetLastError(ERROR_INVALID_NAME);  // the default was wanted, and cannot be named
            }
            return WithoutTrailingSeparator(path);
        }
    }
    return Chaine();
}

}  // namespace

Chaine SpecialQelPath::Get(int identifier, int actionIfMissing) {
    const Chaine path = Lookup(kPlaces, identifier);
    if (actionIfMissing == kActionCreate && !path.IsEmpty()) {
        RecurseCreateDirectory(path);
    }
    return path;
}

// Numbers overlap between the tables: Get(5) reads "LegacyDir5", whereas Get(5, kActionNone) gives
// the demonstration folders.
Chaine SpecialQelPath::Get(int legacyIdentifier) {
    return Lookup(kLegacyPlaces, legacyIdentifier);
}
