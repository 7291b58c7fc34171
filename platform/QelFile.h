#pragma once
// A file opened through the operating-system layer, with the Windows access, share-mode and
// disposition rules.
//
// Share modes are advisory locks (flock) taken on the open: an open that shares neither reading
// nor writing is exclusive, any other open is shared. A conflicting open, in this process or
// another, fails with ERROR_SHARING_VIOLATION (32). The lock belongs to this open and goes with
// Close. Programs that open the file without this layer are not seen.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/Chaine.h"

class QelFile {
public:
    // Access rights (GENERIC_READ, GENERIC_WRITE).
    enum Access : unsigned {
        GenericRead = 0x1,
        GenericWrite = 0x2,
        GenericReadWrite = GenericRead | GenericWrite,
    };
    // Share-mode bits (FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE).
    enum Share : unsigned {
        ShareNone = 0x0,
        ShareRead = 0x1,
        ShareWrite = 0x2,
        ShareDelete = 0x4,
        ShareAll = ShareRead | ShareWrite | ShareDelete,
    };
    // Dispositions, with the numbers of CreateFile.
    enum class Disposition {
        CreateNew = 1,         // fails with 80 when the file exists
        CreateAlways = 2,      // truncates an existing file (the last error is then 183)
        OpenExisting = 3,      // fails with 2 (or 3) when it does not exist
        OpenAlways = 4,        // creates a missing file; the last error is 183 when it existed
        TruncateExisting = 5,  // needs GenericWrite access
    };

    QelFile() = default;
    ~QelFile();
    QelFile(const QelFile&) = delete;
    QelFile& operator=(const QelFile&) = delete;
    QelFile(QelFile&& other) noexcept;
    QelFile& operator=(QelFile&& other) noexcept;

    // Opens (or creates) a family path. On success the last error is 0, or 183 when
    // CreateAlways / OpenAlways found the file already there; on failure it tells why.
    // A directory cannot be opened (5), nor anything else that is no regular file (50: a named
    // pipe, a socket, a device); an open never waits for one. A path with a wildcard ("?", "*",
    // also what a name the code page cannot hold reads as) is an invalid name (123).
    bool Open(const Chaine& path, unsigned access, unsigned share, Disposition disposition);
    // Opens an existing file for reading only and takes no share-mode lock: for a brief read,
    // closed at once, that orders itself with the file's writers by a lock of its own, and that
    // the share modes of other opens neither refuse nor see. The other rules of Open hold; the
    // descriptor stays non-blocking, which reads of a regular file ignore (a read that meets
    // EAGAIN all the same makes it blocking and reads again).
    bool OpenForBriefRead(const Chaine& path);
    // Opens as Open does for an open that holds its share-mode lock for a while and is read, if
    // at all, only through calls that make a descriptor blocking when it meets EAGAIN
    // (FdIo::ReadFully, the copies of QelFileSystem): the descriptor stays non-blocking, which
    // reads of a regular file ignore, so that taking the lock costs no call more.
    bool OpenToHold(const Chaine& path, unsigned access, unsigned share, Disposition disposition);
    // Opens an existing file by its on-disk name (UTF-8, "/"), as found by a directory listing,
    // with the same share-mode, fault-seam and special-file rules; for files whose names the
    // family's code page cannot hold.
    bool OpenExistingNative(const std::string& native, unsigned access, unsigned share);
    // Creates a new file by its on-disk name, as a restore names what it extracts, with the same
    // rules; fails with 80 when anything is there already.
    bool CreateNewNative(const std::string& native, unsigned access, unsigned share);
    // Opens a second descriptor of a file already open as `fd` (a QelTemporaryFile, say), with
    // the same share-mode rules; the file keeps the access mode of `fd`. Both share one open,
    // so that the share-mode lock lasts until both are closed.
    bool OpenDuplicate(int fd, unsigned share);
    bool IsOpen() const noexcept { return m_fd >= 0; }
    // Releases the lock and the descriptor. Closing a closed file does nothing.
    bool Close();

    // Reads up to `size` bytes at the current position: the number read (0 at the end), -1 on
    // failure.
    long long Read(void* buffer, std::size_t size);
    // Writes all `size` bytes at the current position, or fails.
    bool Write(const void* buffer, std::size_t size);
    long long ReadAt(void* buffer, std::size_t size, std::int64_t offset);
    bool WriteAt(const void* buffer, std::size_t size, std::int64_t offset);
    // Moves the current position to `offset` from the start.
    bool Seek(std::int64_t offset);

    // The size in bytes, -1 on failure.
    std::int64_t Size() const;
    // The size in bytes that the open found (it looks at the file anyway), -1 when closed: for a
    // reader that takes the whole file at once, in place of a look of its own (Size).
    std::int64_t SizeWhenOpened() const noexcept {
        return m_fd >= 0 ? static_cast<std::int64_t>(m_status.st_size) : -1;
    }
    // The file's whole status as the open found it, meaningful while it is open: for a holder of
    // an exclusive lock, which no open through the layer can have changed since.
    const struct stat& StatusWhenOpened() const noexcept { return m_status; }
    // Extends (with zeros) or truncates the file.
    bool SetSize(std::int64_t size);
    // Forces the data to the disk (FlushFileBuffers).
    bool Flush();

    // The native descriptor, -1 when closed; for calls the layer does not wrap.
    int Descriptor() const noexcept { return m_fd; }

    // True when another open through the layer holds the file exclusively, so that an open of
    // any kind would fail with 32. False for a missing file.
    static bool IsInUse(const Chaine& path);
    // For a file open for a brief read: true when another open through the layer holds it
    // exclusively, so that an open with share modes would have failed with 32.
    bool HeldExclusivelyByAnother() const;
    // True when any open through the layer holds the file, shared or exclusive, in this process
    // or another: a folder with such a file is in use. False for a missing file.
    static bool IsOpenAnywhere(const Chaine& path);

private:
    // How a new descriptor is taken: with its share-mode lock, made blocking again (`Opened`: it
    // was opened here, with O_NONBLOCK as its only status flag; `Duplicate`: another's) or left
    // non-blocking (`Held`), or as it is, for a brief read.
    enum class Adoption { Opened, Duplicate, Held, BriefRead };
    // Keeps a new descriptor of a regular file, or closes it.
    bool Adopt(int fd, unsigned share, Adoption adoption);
    bool OpenPath(const Chaine& path, unsigned access, unsigned share, Disposition disposition,
                  Adoption adoption);
    // The two opens by on-disk name: asks the fault seam, opens with `disposition`, adopts.
    bool OpenNative(const std::string& native, unsigned access, unsigned share, Disposition disposition);

    int m_fd = -1;
    struct stat m_status {};
};
