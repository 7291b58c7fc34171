#pragma once
// SpecialQelPath: the family's special directories.
//
// Each comes from a setting (environment variable in brackets), else from its default below the
// user's data directory ($XDG_DATA_HOME, else ~/.local/share):
//   identifier 1  dictionaries            "DictionaryDir"      (QEL_DICTIONARY_DIR) <data>/qel/Dictionnaires
//   identifier 5  demonstration folders   "DemoFoldersDir"     (QEL_DEMO_FOLDERS_DIR) <data>/qel/Demo
//   identifier 6  default folders         "DefaultFoldersDir"  (QEL_FOLDERS_DIR)      <data>/qel/Dossiers
// The directories of earlier versions (legacy identifiers 1, 4 and 5) come only from the
// settings "LegacyDir1", "LegacyDir4", "LegacyDir5" (QEL_LEGACY_DIR1, ...): no earlier version ran
// on this platform, so they are empty unless an administrator points them somewhere.
//
// Paths are family paths (Windows-1252, "/" between components, no trailing separator). A
// directory that Windows-1252 cannot hold (a HOME of "/home/Дом") gives "" with last error 123,
// the directory noted for its message (platform/CodePageRefusal.h): never a "???" directory
// created or searched in its place.

#include "foundation/Chaine.h"

class SpecialQelPath {
public:
    enum : int { kDictionaries = 1, kDemoFolders = 5, kDefaultFolders = 6 };
    enum : int { kActionNone = 0, kActionCreate = 1 };

    // The directory of `identifier`; with action kActionCreate a missing directory is created with
    // its parents (the path is given back even when that fails). "" for an unknown identifier.
    static Chaine Get(int identifier, int actionIfMissing);
    // A directory of earlier versions (legacy identifier 1, 4 or 5); "" when not set or unknown.
    static Chaine Get(int legacyIdentifier);
};
