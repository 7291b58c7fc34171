#pragma once
// Deletion of files and directory trees to the desktop's trash (the freedesktop.org Trash), the
// way the shell's recycle-bin deletion works on Windows.

#include "foundation/Chaine.h"

namespace QelRecycleBin {

// Moves a file or a whole directory tree to the trash, where the desktop lists it and can
// restore it. When the trash refuses the item (no trash on that file system, no permission),
// nothing is deleted and the call fails with the last error set (5, or 2/3 for a missing path).
// With permanent the item is deleted at once instead (a tree with everything in it). Either way
// a file of the item held exclusively by another open stops the deletion with 32 before
// anything is deleted, and so does a directory of the item that cannot be listed (its error).
bool Delete(const Chaine& path, bool permanent);

}  // namespace QelRecycleBin
