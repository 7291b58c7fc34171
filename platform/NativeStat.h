#pragma once
// The on-disk path of a family path together with what the file system says of it, for the
// operations that start by finding their subject.

#include <sys/stat.h>

#include <string>

#include "foundation/Chaine.h"

// Fills `native` and `status` (of the link itself unless followLinks). False, with last error
// 2 or 3 (or what else stat reports), when the path names nothing; `native` is then still the
// on-disk form, for creating it.
bool StatNative(const Chaine& path, std::string& native, struct stat& status, bool followLinks);
