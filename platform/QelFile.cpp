#include "platform/QelFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "platform/DirectoryNameCache.h"
#include "platform/FdIo.h"
#include "platform/LastError.h"
#include "platform/NativePath.h"
#include "platform/QelFileFault.h"
#include "platform/QelOpenFileLimit.h"

namespace {

// Opens never wait: a named pipe or a device where a file was expected would block the open (a
// pipe until a writer comes) and then its reads; such a file is refused once open (Adopt).
int OpenFlags(unsigned access, QelFile::Disposition disposition) {
    int flags = O_CLOEXEC | O_NONBLOCK;
    const bool read = (access & QelFile::GenericRead) != 0;
    const bool write = (access & QelFile::GenericWrite) != 0;
    flags |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    switch (disposition) {
        case QelFile::Disposition::CreateNew:
            flags |= O_CREAT | O_EXCL;
            break;
        case QelFile::Disposition::CreateAlways:
        case QelFile::Disposition::OpenAlways:
            flags |= O_CREAT;
            break;
        case QelFile::Disposition::OpenExisting:
        case QelFile::Disposition::TruncateExisting:
            break;
    }
    return flags;
}

// Shares neither reading nor writing: exclusive.
int LockFor(unsigned share) {
    return (share & (QelFile::ShareRead | QelFile::ShareWrite)) == 0 ? LOCK_EX : LOCK_SH;
}

// A pipe opened for writing with no reader, and a socket, fail with ENXIO: not files either.
bool OpenFailed(int err, const std::string& native) {
    return err == ENXIO ? QelFail(ERROR_NOT_SUPPORTED) : QelFailFromErrnoAt(err, native);
}

}  // namespace

QelFile::~QelFile() {
    Close();
}

QelFile::QelFile(QelFile&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)), m_status(other.m_status) {}

QelFile& QelFile::operator=(QelFile&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_status = other.m_status;
    }
    return *this;
}

bool QelFile::Open(const Chaine& path, unsigned access, unsigned share, Disposition disposition) {
    return OpenPath(path, access, share, disposition, Adoption::Opened);
}

bool QelFile::OpenToHold(const Chaine& path, unsigned access, unsigned share, Disposition disposition) {
    return OpenPath(path, access, share, disposition, Adoption::Held);
}

bool QelFile::OpenForBriefRead(const Chaine& path) {
    return OpenPath(path, GenericRead, ShareAll, Disposition::OpenExisting, Adoption::BriefRead);
}

bool QelFile::OpenPath(const Chaine& path, unsigned access, unsigned share, Disposition disposition,
                       Adoption adoption) {
    Close();
    QelOpenFileLimit::RaiseOnce();
    if (path.IsEmpty()) {
        return QelFail(ERROR_PATH_NOT_FOUND);
    }
    // Wildcards are no part of a name, as on Windows; a '?' is also what a name that
    // Windows-1252 cannot hold reads as, and must never open or create "???".
    if (path.View().find('?') != std::string_view::npos || path.View().find('*') != std::string_view::npos) {
        return QelFail(ERROR_INVALID_NAME);
    }
    if (const unsigned fault = QelFileFault::Check(QelFileFault::Step::Open, path); fault != 0) {
        return QelFail(fault);
    }
    if (disposition == Disposition::TruncateExisting && (access & GenericWrite) == 0) {
        return QelFail(ERROR_INVALID_PARAMETER);
    }
    std::string native;
    int fd = -1;
    bool existed = true;
    const int flags = OpenFlags(access, disposition);
    if ((flags & O_CREAT) == 0) {
        // Nothing is created: the path as written serves whenever it opens.
        NativePath::CallOnNative(path, native, [&](const std::string& p) {
            fd = ::open(p.c_str(), flags);
            return fd >= 0;
        });
    } else if (native = NativePath::ToNative(path); (flags & O_EXCL) == 0) {
        // Tell an existing file from a created one without a race, for the 183 of OpenAlways.
        for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
            fd = ::open(native.c_str(), flags & ~O_CREAT);
            if (fd < 0 && errno == ENOENT) {
                const DirectoryNameCache::Change change(native);
                fd = ::open(native.c_str(), flags | O_EXCL, 0666);
                existed = fd < 0;
                if (!existed) {
                    change.Added();
                }
            }
            if (fd < 0 && errno != ENOENT && errno != EEXIST) {
                break;
            }
        }
    } else {
        const DirectoryNameCache::Change change(native);
        fd = ::open(native.c_str(), flags, 0666);
        existed = false;
        if (fd >= 0) {
            change.Added();
        }
    }
    if (fd < 0) {
        return OpenFailed(errno, native);
    }
    if (!Adopt(fd, share, adoption)) {
        return false;
    }
    // Truncation comes after the lock, so that a file in use elsewhere keeps its contents.
    const bool truncate =
        disposition == Disposition::TruncateExisting || (disposition == Disposition::CreateAlways && existed);
    // CreateAlways empties the file even for an open that only reads, as on Windows.
    const bool readOnly = (access & GenericWrite) == 0;
    if (truncate && (readOnly ? ::truncate(native.c_str(), 0) : ::ftruncate(m_fd, 0)) != 0) {
        const int err = errno;
        Close();
        return QelFailFromErrno(err);
    }
    const bool reportExisting =
        existed && (disposition == Disposition::OpenAlways || disposition == Disposition::CreateAlways);
    QelSetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return true;
}

bool QelFile::Adopt(int fd, unsigned share, Adoption adoption) {
    FdIo::UniqueFd held(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return QelFailFromErrno(errno);
    }
    if (S_ISDIR(st.st_mode) || !S_ISREG(st.st_mode)) {
        return QelFail(S_ISDIR(st.st_mode) ? ERROR_ACCESS_DENIED : ERROR_NOT_SUPPORTED);
    }
    m_status = st;
    if (adoption == Adoption::BriefRead) {
        m_fd = held.Release();
        return true;
    }
    // A regular file: reads and writes wait for the disk as usual. A descriptor opened here has
    // no other status flag to keep, so that its flags need no reading first.
    if (adoption != Adoption::Held) {
        const bool opened = adoption == Adoption::Opened;
        ::fcntl(fd, F_SETFL, (opened ? 0 : ::fcntl(fd, F_GETFL)) & ~O_NONBLOCK);
    }
    if (::flock(fd, LockFor(share) | LOCK_NB) != 0) {
        return QelFail(errno == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : QelErrorFromErrno(errno));
    }
    m_fd = held.Release();
    return true;
}

bool QelFile::OpenExistingNative(const std::string& native, unsigned access, unsigned share) {
    return OpenNative(native, access, share, Disposition::OpenExisting);
}

bool QelFile::CreateNewNative(const std::string& native, unsigned access, unsigned share) {
    return OpenNative(native, access, share, Disposition::CreateNew);
}

bool QelFile::OpenNative(const std::string& native, unsigned access, unsigned share,
                         Disposition disposition) {
    Close();
    QelOpenFileLimit::RaiseOnce();
    const Chaine path = NativePath::FromNativeName(native);
    if (const unsigned fault = QelFileFault::Check(QelFileFault::Step::Open, path); fault != 0) {
        return QelFail(fault);
    }
    // A new name is news for the names remembered of its directory.
    std::optional<DirectoryNameCache::Change> change;
    if (disposition == Disposition::CreateNew) {
        change.emplace(native);
    }
    const int fd = ::open(native.c_str(), OpenFlags(access, disposition), 0666);
    if (fd < 0) {
        return OpenFailed(errno, native);
    }
    if (change) {
        change->Added();
    }
    if (!Adopt(fd, share, Adoption::Opened)) {
        return false;
    }
    QelSetLastError(ERROR_SUCCESS);
    return true;
}

bool QelFile::OpenDuplicate(int fd, unsigned share) {
    Close();
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return QelFailFromErrno(errno);
    }
    if (!Adopt(copy, share, Adoption::Duplicate)) {
        return false;
    }
    QelSetLastError(ERROR_SUCCESS);
    return true;
}

bool QelFile::Close() {
    if (m_fd < 0) {
        return true;
    }
    const int fd = std::exchange(m_fd, -1);
    // Closing the descriptor releases the lock with it.
    if (::close(fd) != 0 && errno != EINTR) {
        return QelFailFromErrno(errno);
    }
    return true;
}

long long QelFile::Read(void* buffer, std::size_t size) {
    if (m_fd < 0) {
        QelSetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    return FdIo::ReadFully(m_fd, buffer, size);
}

bool QelFile::Write(const void* buffer, std::size_t size) {
    return m_fd < 0 ? QelFail(ERROR_INVALID_HANDLE) : FdIo::WriteFully(m_fd, buffer, size);
}

long long QelFile::ReadAt(void* buffer, std::size_t size, std::int64_t offset) {
    if (m_fd < 0 || offset < 0) {
        QelSetLastError(m_fd < 0 ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return -1;
    }
    return FdIo::ReadFully(m_fd, buffer, size, offset);
}

bool QelFile::WriteAt(const void* buffer, std::size_t size, std::int64_t offset) {
    if (m_fd < 0 || offset < 0) {
        return QelFail(m_fd < 0 ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    }
    return FdIo::WriteFully(m_fd, buffer, size, offset);
}

bool QelFile::Seek(std::int64_t offset) {
    if (m_fd < 0) {
        return QelFail(ERROR_INVALID_HANDLE);
    }
    if (::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        return QelFailFromErrno(errno);
    }
    return true;
}

std::int64_t QelFile::Size() const {
    struct stat st {};
    if (m_fd < 0) {
        QelSetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    if (::fstat(m_fd, &st) != 0) {
        QelFailFromErrno(errno);
        return -1;
    }
    return static_cast<std::int64_t>(st.st_size);
}

bool QelFile::SetSize(std::int64_t size) {
    if (m_fd < 0) {
        return QelFail(ERROR_INVALID_HANDLE);
    }
    if (size < 0) {
        return QelFail(ERROR_INVALID_PARAMETER);
    }
    if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0) {
        return QelFailFromErrno(errno);
    }
    return true;
}

bool QelFile::Flush() {
    if (m_fd < 0) {
        return QelFail(ERROR_INVALID_HANDLE);
    }
    if (::fsync(m_fd) != 0) {
        return QelFailFromErrno(errno);
    }
    return true;
}

namespace {

// Whether an open through the layer holds the file so that a lock of this kind would fail.
bool LockRefused(const Chaine& path, int lock) {
    const std::string native = NativePath::ToNative(path);
    const FdIo::UniqueFd fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    return fd.Get() >= 0 && ::flock(fd.Get(), lock | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

}  // namespace

bool QelFile::IsInUse(const Chaine& path) {
    return LockRefused(path, LOCK_SH);
}

bool QelFile::IsOpenAnywhere(const Chaine& path) {
    return LockRefused(path, LOCK_EX);
}

bool QelFile::HeldExclusivelyByAnother() const {
    // A brief read holds no share-mode lock: the shared one taken to tell goes with Close.
    return m_fd >= 0 && ::flock(m_fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}
