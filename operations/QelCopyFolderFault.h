#pragma once
// A fault seam of the copy engine for tests: makes its file writes fail as a full disk or an
// unreadable file would, where no such disk or file can be had (root reads every file).

#include <functional>

#include "foundation/Chaine.h"

namespace QelCopyFolderFault {

// Called before each copy or move of a file (forward and undo) with its source and target; a
// non-zero result makes that write fail with this platform error code, writing nothing.
using Hook = std::function<unsigned(const Chaine& from, const Chaine& to)>;

// Installs a hook (null: none, the default). Not thread-safe: tests install it around a run.
void Set(Hook hook);
// The error code the hook gives for this write, 0 when none is installed.
unsigned Check(const Chaine& from, const Chaine& to);

}  // namespace QelCopyFolderFault
