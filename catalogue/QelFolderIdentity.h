#pragma once
// The identity of a folder: where its descriptor really lies on disk, in one spelling.
//
// A catalogue holds one entry per identity, and everything that keeps folders apart (the recent
// list, the ticks of a check list) compares identities, never path texts. Paths that name one
// file give one identity:
//
//     "/data/Acme/Acme.qel", "\data\Acme\Acme.qel", "/data/./Acme//Acme.qel",
//     "/data/x/../Acme/Acme.qel", "/data/ACME/acme.qel" (when only "Acme" exists)
//
// while "/data/Acme/Acme.qel" and "/data/acme/acme.qel" are two identities when both folders
// exist (names that differ only in case are two files here).
//
// The path is resolved component by component: the exact name when it exists, else the name
// found ignoring case; then the deepest existing directory is replaced by its real path
// (symbolic links, "." and ".." resolved, relative paths made absolute). The components below
// it, which do not exist (or no longer exist), are taken as written with "." and ".." applied,
// so a folder removed from disk keeps the identity it had. A path with a drive letter or a
// network share, which has no place on disk here, is identified by its text in the same way.
//
// The identity is a UTF-8 text meant for comparison only (it is not a family path and is never
// shown); it is computed on the disk at the moment of the call. Where the disk cannot decide (a
// path that does not exist), the catalogue also finds an entry whose identity differs only in
// case (Folded).

#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/Chaine.h"
#include "foundation/ThreadScope.h"

namespace QelFolderIdentity {

// The identity of the folder of a descriptor path (or of any file or directory path).
std::string Of(const Chaine& path);

// The identity, and whether the whole path exists on disk.
struct Resolution {
    std::string identity;
    bool onDisk = false;
};
Resolution Resolve(const Chaine& path);

// While one lives on a thread, the real paths of the directories that the thread's identities
// pass through are remembered: for a walk over many folders below one root (a discovery), where
// each identity would otherwise resolve every directory above it again. The directories are
// taken to stay what they are while it lives; only the last two components of a path are
// looked at again (is either a link?).
class DirectoryMemo {
public:
    DirectoryMemo();
    ~DirectoryMemo();

    // A listing has just shown that the last `plain` components of the native path `path` are
    // no symbolic links (a walk that enters no link, and an entry it listed as a file or a
    // directory): the next identity of `path` takes their real paths from the one above them
    // without looking at them again, and so do the identities of other names in the directories
    // among those components. Only the latest path noted is kept as such.
    static void NoteListed(const std::string& path, std::size_t plain);

    struct State;  // what the thread remembers

private:
    ThreadScope<State> m_scope;  // nested memos share the outermost one's
};

// An identity with the case of its letters folded (ASCII and the Latin-1 letters), to find an
// entry by a path that does not exist as written.
std::string Folded(std::string_view identity);

}  // namespace QelFolderIdentity
