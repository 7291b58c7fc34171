#include "platform/QelDirectoryReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_DIRECTORY;

}  // namespace

QelDirectoryReader::QelDirectoryReader(const std::string& path)
    : m_fd(::open(path.empty() ? "." : path.c_str(), kOpenFlags)) {
    m_error = m_fd.Get() < 0 ? errno : 0;
}

QelDirectoryReader::QelDirectoryReader(int directoryFd, const std::string& name)
    : m_fd(::openat(directoryFd, name.c_str(), kOpenFlags | O_NOFOLLOW)) {
    m_error = m_fd.Get() < 0 ? errno : 0;
}

bool QelDirectoryReader::Next(Entry& entry) {
    if (m_fd.Get() < 0) {
        return false;
    }
    for (;;) {
        if (m_used >= m_filled) {
            const ssize_t n = ::getdents64(m_fd.Get(), m_buffer, sizeof m_buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                m_error = n < 0 ? errno : 0;
                return false;
            }
            m_filled = static_cast<std::size_t>(n);
            m_used = 0;
        }
        const auto* e = reinterpret_cast<const dirent64*>(m_buffer + m_used);
        m_used += e->d_reclen;
        const std::string_view name(e->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        entry.name = name;
        entry.type = e->d_type;
        entry.inode = e->d_ino;
        return true;
    }
}

unsigned char QelDirectoryReader::TypeOf(const Entry& entry) const {
    if (entry.type != DT_UNKNOWN) {
        return entry.type;
    }
    struct stat st {};
    if (::fstatat(m_fd.Get(), entry.name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return DT_UNKNOWN;
    }
    return S_ISREG(st.st_mode)    ? DT_REG
           : S_ISDIR(st.st_mode)  ? DT_DIR
           : S_ISLNK(st.st_mode)  ? DT_LNK
           : S_ISFIFO(st.st_mode) ? DT_FIFO
           : S_ISSOCK(st.st_mode) ? DT_SOCK
           : S_ISCHR(st.st_mode)  ? DT_CHR
           : S_ISBLK(st.st_mode)  ? DT_BLK
                                  : DT_UNKNOWN;
}

bool QelListDirectory(const std::string& path, std::vector<std::string>& names) {
    QelDirectoryReader reader(path);
    QelDirectoryReader::Entry entry;
    while (reader.Next(entry)) {
        names.emplace_back(entry.name);
    }
    errno = reader.Error();
    return errno == 0;
}
