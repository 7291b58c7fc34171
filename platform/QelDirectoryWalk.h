#pragma once
// QelDirectoryWalk: every entry below a directory, each directory before what it holds, for the
// recursive listings of the layer and the modules above it (the deletion's check for files in
// use, the backup of a fiscal year, the restore's check of what it replaces). Built on
// QelDirectoryReader: names are the native bytes, whatever their encoding; links are reported as
// links and never followed (a directory is entered through its parent's descriptor without
// following a final link, so a link put in its place is not entered either); each directory asks
// the fault seam's List step first. A directory that cannot be opened or read whole stops the
// walk as a failure that names it: a walk never passes over part of a tree in silence.
//
//     QelDirectoryWalk walk;
//     const bool whole = walk.Run(root, [](const QelDirectoryWalk::Entry& entry) {
//         ... entry.path, entry.type ...
//         return QelDirectoryWalk::Continue;
//     });
//     if (!whole) { ... walk.FailedPath(), walk.Error() (also the last error) ... }

#include <dirent.h>

#include <functional>
#include <string>
#include <string_view>

class QelDirectoryWalk {
public:
    struct Entry {
        std::string_view path;      // the root as given, "/", then the names below it (native)
        std::string_view relative;  // the names below the root, "/" between them
        std::string_view name;      // the last of them
        // The entry's own type (DT_LNK for a link); DT_UNKNOWN when it went between listing and look.
        unsigned char type = DT_UNKNOWN;
        int directoryFd = -1;  // the directory that holds it, for *at calls
    };

    // What the visitor wants next: go on (entering the entry if it is a directory), go on without
    // entering it, or end the walk there (Run then returns true).
    enum Action { Continue, Skip, Stop };
    using Visitor = std::function<Action(const Entry&)>;

    // Walks the directory `root` (native; a link as the root itself is followed). True when every
    // directory met was read whole or the visitor stopped; false when one could not be listed.
    bool Run(const std::string& root, const Visitor& visit);

    // After a failed Run: the directory that could not be listed (native) and the platform error
    // code why (QelGetLastError's); empty and 0 otherwise.
    const std::string& FailedPath() const { return m_failedPath; }
    unsigned Error() const { return m_error; }

private:
    bool Fail(unsigned code, std::string_view path);

    std::string m_failedPath;
    unsigned m_error = 0;
};
