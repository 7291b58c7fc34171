#pragma once
// What the deletion tests look at on disk: a directory tree with every file's contents, the
// desktop's trash of the test process, and the gio tool that restores from it.

#include <filesystem>
#include <map>
#include <string>

#include "foundation/Chaine.h"

namespace DeleteSupport {

// Every file and directory below root, by relative path; a file maps to its contents, a
// directory to "<dir>". Empty when root does not exist.
std::map<std::string, std::string> Tree(const std::filesystem::path& root);

// The trash of this process ($XDG_DATA_HOME/Trash, private to each test process).
std::filesystem::path TrashDir();

// Restores the trashed item whose original path is `original` with `gio trash --restore`;
// false when the trash does not list it or the restore failed.
bool RestoreFromTrash(const std::filesystem::path& original);

// A family path as it stands on disk.
std::filesystem::path Native(const Chaine& familyPath);

}  // namespace DeleteSupport
