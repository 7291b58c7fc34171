#pragma once
// The path questions that ask the disk or the process, under the family's names. Names are found
// ignoring case where the exact one does not exist, as everywhere in the operating-system layer.
// These never change the thread's last error.

#include "foundation/Chaine.h"

namespace QelPath {

bool FileExists(const Chaine& path);       // a valid file path found on disk that is not a directory
bool DirectoryExists(const Chaine& path);  // an existing directory (a trailing separator is ignored)
// Either a file or a directory.
bool Exists(const Chaine& path);
// Whether every component of `path` that does not exist yet is a creatable name
// (QelPath::IsCreatableName): the names that creating the path with its missing parents makes.
bool IsCreatablePath(const Chaine& path);

// Every %VARIABLE% replaced by the variable's value; unknown variables are left as written, and
// so are those whose value Windows-1252 cannot hold (noted, platform/CodePageRefusal.h).
Chaine ExpandEnvironment(const Chaine& text);
// The full path of the running executable, computed once.
const Chaine& ExecutablePath();

}  // namespace QelPath
