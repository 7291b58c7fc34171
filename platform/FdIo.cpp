#include "platform/FdIo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/LastError.h"

namespace FdIo {
namespace {

// Repeats `step(done)`, which moves the bytes after the first `done`, until `size` bytes moved
// or a step moves none. The count moved, or -1.
template <typename Step>
long long Repeat(std::size_t size, Step step) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = step(done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            QelFailFromErrno(errno);
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(done);
}

// Clears O_NONBLOCK, which a descriptor of a regular file may keep (opens never wait) and
// which Linux ignores for such reads; true when it was set, so that a read that met EAGAIN on a
// file system that honours it is worth repeating. errno is kept.
bool MadeBlocking(int fd) {
    const int err = errno;
    const int flags = ::fcntl(fd, F_GETFL);
    const bool made =
        flags >= 0 && (flags & O_NONBLOCK) != 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    errno = err;
    return made;
}

off_t At(std::int64_t offset, std::size_t done) {
    return static_cast<off_t>(offset) + static_cast<off_t>(done);
}

}  // namespace

long long ReadFully(int fd, void* buffer, std::size_t size, std::int64_t offset) {
    auto* out = static_cast<char*>(buffer);
    return Repeat(size, [&](std::size_t done) {
        for (;;) {
            const ssize_t n = offset < 0 ? ::read(fd, out + done, size - done)
                                         : ::pread(fd, out + done, size - done, At(offset, done));
            if (n >= 0 || errno != EAGAIN || !MadeBlocking(fd)) {
                return n;
            }
        }
    });
}

bool WriteFully(int fd, const void* buffer, std::size_t size, std::int64_t offset) {
    const auto* in = static_cast<const char*>(buffer);
    const long long n = Repeat(size, [&](std::size_t done) {
        return offset < 0 ? ::write(fd, in + done, size - done)
                          : ::pwrite(fd, in + done, size - done, At(offset, done));
    });
    if (n < 0) {
        return false;
    }
    // A write that moves nothing without an error: the device takes no more.
    return n == static_cast<long long>(size) || QelFail(ERROR_HANDLE_DISK_FULL);
}

void UniqueFd::Reset(int fd) noexcept {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = fd;
}

int UniqueFd::Release() noexcept {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

}  // namespace FdIo
