#pragma once
// The library's temporary files and directories, and the sweep that removes those a crash left.
//
// Every temporary of the library is either unnamed until complete (QelTemporaryFile) or carries
// one name form, ".<name>.qeltmp-<12 hexadecimal digits>", beside the file or in the directory it
// is made for: descriptor and copy writes, the record engine's new files, backup archives being
// written, restores being staged. While its owner works on it, the owner holds a lock on its
// open (TakeOwnerLock: a byte-range lock of the open file, which the layer's share modes do not
// meet). A lock goes with its process, so a temporary without one has no owner any more: the
// sweep, which only tests the lock, removes it. No time-out is involved, and a temporary of a
// process that still runs (here or on another machine sharing the file system, where locks
// reach it) is never touched.

#include <string>
#include <string_view>
#include <vector>

#include "foundation/Chaine.h"

namespace QelLeftovers {

// A temporary name beside `target` (a native path), not in use when made.
std::string TemporaryName(const std::string& target);
// Whether a name (one component, no directory) has the temporaries' form.
bool IsTemporaryName(std::string_view name);

// Marks the file or directory open as `fd` as owned by the running process for as long as that
// open lasts. False (errno set) when the lock cannot be taken. An open that can read takes a
// read lock; `writeOnly` says that `fd` cannot, so that the write lock is taken at once.
bool TakeOwnerLock(int fd, bool writeOnly = false);

struct SweepResult {
    std::vector<std::string> removed;  // native paths of the temporaries removed
    std::vector<std::string> failed;   // those that could not be removed (or rolled back)
};

// Removes the temporaries without owner in `directory` (a native path) and, with `recursive`,
// in the directories below it (links are not followed, other file systems not entered). A
// temporary directory that stages a replacement (QelStagedReplace) is rolled back first, so
// that the entries it was replacing are as they were. Owned temporaries are left alone.
SweepResult Sweep(const std::string& directory, bool recursive);

// Sweep of a folder directory and everything below it, by family path. True when nothing
// failed (a missing directory has nothing to sweep).
bool SweepFolder(const Chaine& directory);

}  // namespace QelLeftovers
