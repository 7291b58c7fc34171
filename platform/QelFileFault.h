#pragma once
// The fault seam of the file layer, for tests: makes one step of the layer fail as a full disk,
// an unreadable directory or a refused rename would, where no such disk or file can be had
// (root reads every file). Every step that the copy, move and deletion engines take on a folder
// asks it first: listing a directory, opening a file, reading and writing a file's contents
// while it is copied, renaming, deleting, and making or removing a directory.

#include <functional>

#include "foundation/Chaine.h"

namespace QelFileFault {

enum class Step {
    List,             // a directory is read (the path of the directory)
    Open,             // a file is opened (QelFile::Open)
    Read,             // a copy reads its source
    Write,            // a copy writes its target
    Rename,           // a file or directory is renamed (the path it leaves)
    Delete,           // a file is deleted
    CreateDirectory,  // a directory is made
    RemoveDirectory,  // a directory is removed
};

// The platform error code with which the step fails, 0 to let it run. Called on whichever
// thread takes the step (a copy's workers too), so it must be thread-safe.
using Hook = std::function<unsigned(Step step, const Chaine& path)>;

// Installs a hook (null: none, the default). Not to be called while the layer is in use on
// other threads: tests install it around a run.
void Set(Hook hook);
// The error code the hook gives for this step, 0 when none is installed.
unsigned Check(Step step, const Chaine& path);

}  // namespace QelFileFault
