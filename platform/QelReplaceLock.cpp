#include "platform/QelReplaceLock.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <thread>

#include "platform/LastError.h"
#include "platform/NativePath.h"

namespace {

// One attempt at the write lock over the whole file; EAGAIN (or EACCES) while another holds it.
int TryLock(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

// Whether `path` still names the file open on `fd`.
bool StillNamed(int fd, const Chaine& path) {
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::stat(NativePath::ToNative(path).c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

bool QelReplaceLock::Lock(const Chaine& path, std::chrono::milliseconds wait) {
    Unlock();
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::microseconds(50);
    for (;;) {
        if (!m_file.Open(path, QelFile::GenericReadWrite, QelFile::ShareRead | QelFile::ShareWrite,
                         QelFile::Disposition::OpenAlways)) {
            return false;
        }
        int err = 0;
        while ((err = TryLock(m_file.Descriptor())) == EINTR) {
        }
        if (err == 0 && StillNamed(m_file.Descriptor(), path)) {
            QelSetLastError(ERROR_SUCCESS);
            return true;
        }
        m_file.Close();
        if (err != 0 && err != EAGAIN && err != EACCES) {
            return QelFailFromErrno(err);
        }
        // Held by another writer, or replaced meanwhile (then the next attempt locks the new
        // file at once).
        if (std::chrono::steady_clock::now() >= deadline) {
            return QelFail(ERROR_SHARING_VIOLATION);
        }
        if (err != 0) {
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::microseconds(5000));
        }
    }
}

void QelReplaceLock::Unlock() {
    m_file.Close();  // the lock goes with the open
}

bool QelReplaceLock::Read(std::string& bytes, std::size_t maxBytes) {
    bytes.clear();
    const std::int64_t size = m_file.Size();
    if (size < 0) {
        return false;
    }
    if (static_cast<std::uint64_t>(size) > maxBytes) {
        return QelFail(ERROR_NOT_ENOUGH_MEMORY);
    }
    bytes.resize(static_cast<std::size_t>(size));
    const long long n = m_file.ReadAt(bytes.data(), bytes.size(), 0);
    if (n < 0) {
        bytes.clear();
        return false;
    }
    bytes.resize(static_cast<std::size_t>(n));
    return true;
}
