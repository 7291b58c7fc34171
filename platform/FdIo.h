#pragma once
// Whole transfers on POSIX file descriptors (not the folders' descriptor files), for the layer's
// own files: reads and writes repeated until every byte moved (or the end of the file),
// interruptions retried. Failures set the last error.

#include <cstddef>
#include <cstdint>

namespace FdIo {

// At the current position when offset is negative, else at offset (the position unchanged).
// The number of bytes read (fewer only at the end of the file), -1 on failure. A non-blocking
// descriptor that has nothing to give (EAGAIN) is made blocking and read again.
long long ReadFully(int fd, void* buffer, std::size_t size, std::int64_t offset = -1);
// All `size` bytes, or false.
bool WriteFully(int fd, const void* buffer, std::size_t size, std::int64_t offset = -1);

// Closes a descriptor when it goes out of scope.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) noexcept : m_fd(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int Get() const noexcept { return m_fd; }
    void Reset(int fd = -1) noexcept;
    // Gives the descriptor up without closing it.
    int Release() noexcept;

private:
    int m_fd;
};

}  // namespace FdIo
