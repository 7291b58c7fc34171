#pragma once
// Files and directories by family path (Windows-1252, "\" or "/"), with the case-insensitive
// lookup of NativePath. Every failure sets the thread's last error (LastError.h) with the code
// Windows would give; success sets it to 0.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Chaine.h"
#include "foundation/ThreadScope.h"

class QelFile;

namespace QelFileSystem {

// MoveFileEx flags.
inline constexpr unsigned MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr unsigned MOVEFILE_COPY_ALLOWED = 0x2;

struct Attributes {
    bool exists = false;
    bool directory = false;
    bool readOnly = false;             // no write permission for anyone
    std::int64_t size = 0;             // bytes; 0 for a directory
    std::int64_t modifiedSeconds = 0;  // since 1970-01-01 UTC
    long modifiedNanoseconds = 0;
    unsigned mode = 0;  // permission bits
};

// The attributes of a path; false (last error 2 or 3) when it does not exist.
bool GetAttributes(const Chaine& path, Attributes& attributes);
// An existing file or directory (symbolic links are followed).
bool Exists(const Chaine& path);
bool IsDirectory(const Chaine& path);
bool IsFile(const Chaine& path);

// One level: the parent must exist (else 3); an existing entry gives 183.
bool CreateDirectory(const Chaine& path);
// An empty directory; 145 when it is not empty, 267 for a file.
bool RemoveDirectory(const Chaine& path);
// A file, not a directory (5); 32 while another open holds it exclusively.
bool DeleteFile(const Chaine& path);

// Copies the contents, permissions and modification time. The copy is written beside the
// target without a name (or under a hidden temporary one) and takes the target's name only when
// complete, so an interrupted copy never leaves a half-written target. A copy that replaces a
// file is flushed to the disk before it takes the name, so that a power loss cannot lose the
// file it replaces; a new copy is not (that would cost a disk flush per file): a run of copies
// that must survive a power loss ends with FlushFileSystem. With failIfExists an existing target
// gives 80; without it the target is replaced. A source or target held exclusively by another
// open gives 32.
bool CopyFile(const Chaine& from, const Chaine& to, bool failIfExists);

// CopyFile without failIfExists onto `to`, an empty file that this process created to hold the
// name (a locked placeholder): the placeholder itself takes the copy, so that no file is deleted
// and created again (after many deletions, creating files is slow on some file systems).
// - `held` is the open that still locks the placeholder: the file is filled in place through
//   a writable open of its own, under that lock, so that no other open through the layer sees
//   it before it is complete, and its name never changes. The lock stays with `held`. A copy
//   interrupted by a crash leaves the file partly written under its name (the lock goes with
//   the process).
// - Without `held` (the placeholder has been closed) the copy fills it under a hidden name
//   beside `to` and takes the name when complete.
// Where `to` is not an empty file of its own, CopyFile(from, to, false) (`held` is closed
// first). After a failed copy the placeholder is either gone or still empty under its name.
bool CopyFileOntoPlaceholder(const Chaine& from, const Chaine& to, QelFile* held = nullptr);

// The empty file at `path` with which a copy or move run holds a destination name (a
// placeholder), where nothing can be yet (in a directory the run made): an exclusive create and
// a close, the path taken as written. No lock is kept: the run's journal keeps other runs and
// opens of the folder away. 80 when anything is there already.
bool CreatePlaceholder(const Chaine& path);

// CopyFileOntoPlaceholder onto a placeholder of this process that no open holds any more
// (CreatePlaceholder): filled in place through an open of its own that locks it exclusively for
// the copy's time (32 when another open holds it), so that its name never changes; a failed copy
// leaves it empty. A copy interrupted by a crash leaves it partly written under its name, for the
// run's journal to remove. Where `to` is no longer an empty file of its own, as
// CopyFileOntoPlaceholder without `held`. `source`, when open, is an open of `from` that locks
// it exclusively (a copy run's lock): the copy reads through it rather than open `from` again,
// takes the size, permissions and times its open found, and leaves it open.
bool CopyFileOntoOwnPlaceholder(const Chaine& from, const Chaine& to, QelFile* source = nullptr);

// Moves the file `from` onto `to`, an empty placeholder of this process, which it replaces: one
// rename. `lock`, an open that locks `from` exclusively, is closed once the file has moved, so
// that no other open comes between the lock and the move. Across file systems the file is copied
// into the placeholder through `lock` (CopyFileOntoOwnPlaceholder), not flushed; `from` then stays,
// `sourceLeft` is set, and the caller deletes it once the destination is on the disk
// (FlushFileSystem), so that a crash never finds the file whole in neither place. A failure
// leaves `from` where it was and the placeholder empty.
bool MoveFileOntoPlaceholder(QelFile& lock, const Chaine& from, const Chaine& to, bool& sourceLeft);

// Deletes a source that MoveFileOntoPlaceholder copied across file systems, once its copy is on
// the disk: the path as written, no lookup and no test of other opens (the run's journal guards
// the source folder).
bool DeleteMovedFile(const Chaine& path);

// Forces everything written to the file system that holds `path` to the disk (syncfs), for
// the end of a run of copies.
bool FlushFileSystem(const Chaine& path);

// Renames a file or a directory. Without MOVEFILE_REPLACE_EXISTING an existing target gives
// 183. With MOVEFILE_COPY_ALLOWED a file on another file system is copied (as CopyFile, and
// flushed to the disk) and the source then deleted; a directory cannot cross file systems (17).
bool MoveFileEx(const Chaine& from, const Chaine& to, unsigned flags);

// Replaces (or creates) a file crash-safely: the bytes go to a temporary file in the same
// directory, are flushed, and the file is renamed over the target and the directory flushed.
// The new file takes the permissions of `keepPermissionsOf` when that names an existing file,
// else those of the target when it exists, else 0666 less the umask. A target held
// exclusively by another open gives 32. Under a FlushLater of this thread the target is still
// replaced whole, but neither the file nor its directory is flushed.
bool WriteFileAtomic(const Chaine& path, std::string_view bytes, const Chaine& keepPermissionsOf = Chaine());

// While one lives, WriteFileAtomic on this thread leaves its flushes to the caller, who flushes
// the file system (FlushFileSystem) before anything relies on the new contents, and whose
// journal puts back what a crash before that flush left: a copy run writing the new folder's
// identity ahead of its commit. Nested scopes are allowed; other threads are not concerned.
class FlushLater {
public:
    static bool Active() noexcept;

private:
    struct Mode {};
    ThreadScope<Mode> m_scope;
};

// The whole contents of a file into `bytes`, read at once. A file larger than maxBytes is
// refused (ERROR_NOT_ENOUGH_MEMORY) and `bytes` is left empty; one held exclusively by another
// open gives 32, as an open sharing reads and writes would.
bool ReadWholeFile(const Chaine& path, std::string& bytes, std::int64_t maxBytes = std::int64_t{1} << 30);

}  // namespace QelFileSystem
