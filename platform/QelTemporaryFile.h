#pragma once
// QelTemporaryFile: a new file written beside its target, which takes the target's name only
// once complete.
//
// Where the file system allows it the file has no name at all until then (O_TMPFILE), so that
// an interruption leaves nothing behind. Elsewhere, when asked, and for the instant of replacing
// an existing target, it has the library's temporary name (QelLeftovers) and holds the owner
// lock, which keeps the leftover sweep away from it while this process lives (where the file
// system allows unnamed files, it has the lock before it has the name). An uncommitted file is
// removed when the object goes.

#include <sys/types.h>

#include <string>

#include "platform/FdIo.h"

class QelTemporaryFile {
public:
    // A file for the native path `target` with the permission bits `mode` (the umask does not
    // take any). `unnamed` asks for a file without a name. Fd() is negative on failure, and
    // Error() then gives the errno.
    QelTemporaryFile(const std::string& target, mode_t mode, bool unnamed);
    ~QelTemporaryFile();
    QelTemporaryFile(const QelTemporaryFile&) = delete;
    QelTemporaryFile& operator=(const QelTemporaryFile&) = delete;

    int Fd() const { return m_fd.Get(); }
    int Error() const { return m_error; }

    // How much of a commit is on the disk when it returns.
    enum class Durability {
        None,         // as the system writes it back
        Data,         // the data, before the file takes the name
        DataAndName,  // the data, then the name itself (its directory flushed): a crash after
                      // the commit finds the new file, never the old one
    };

    // Puts the file under the target's name; with `noReplace` an existing target stays and
    // EEXIST is returned. 0 on success, else an errno (a directory that cannot be flushed is
    // no failure: the name is there, only not yet on the disk).
    int Commit(const std::string& target, bool noReplace, Durability durability);

    // The process's umask.
    static mode_t Umask();

private:
    // Gives the unnamed file a name; 0, or -1 with errno set.
    int Link(const std::string& name) const;
    // Puts the file under the target's name, as Commit; 0 or an errno.
    int Name(const std::string& target, bool noReplace);
    // Creates the file under a temporary name, with the owner lock on it.
    bool CreateNamed(const std::string& target, mode_t mode);

    std::string m_path;  // the temporary name, while the file has one
    FdIo::UniqueFd m_fd;
    int m_error = 0;
};
