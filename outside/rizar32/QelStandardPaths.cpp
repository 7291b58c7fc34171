#include "outside/rizar32/QelStandardPaths.h"

#include <cstddef>
#include <cstdlib>

#include "outside/qeltools/RecurseCreateDirectory.h"
#include "platform/QelSettings.h"

namespace {

// $XDG_DATA_HOME, else ~/.local/share, as a family path.
Chaine DataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && *xdg == '/') {
        return Chaine::FromUtf8(xdg);
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return Chaine::FromUtf8(home) + "/.local/share";
    }
    return Chaine();
}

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
            const Chaine data = place.leaf != nullptr ? DataHome() : Chaine();
            const Chaine fallback = data.IsEmpty() ? Chaine() : data + "/qel/" + place.leaf;
            return WithoutTrailingSeparator(QelSettings::Text(place.setting, place.environment, fallback));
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

Chaine SpecialQelPath::Get(int legacyIdentifier) {
    return Lookup(kLegacyPlaces, legacyIdentifier);
}
