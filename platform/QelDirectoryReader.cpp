#include "platform/QelDirectoryReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>

namespace {

constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_DIRECTORY;

// The readings kept by the thread's memo, by directory path (null: no memo).
using Readings = std::unordered_map<std::string, std::string>;

// One form per directory: "dir/" and "dir" are the same listing.
std::string MemoKey(const std::string& path) {
    std::string key = path.empty() ? "." : path;
    while (key.size() > 1 && key.back() == '/') {
        key.pop_back();
    }
    return key;
}

}  // namespace

bool QelDirectoryReader::Open(const std::string& path, Use use) {
    m_fd.Reset();
    m_path.clear();
    m_reading.clear();
    m_fromMemo = m_recording = false;
    m_used = m_filled = 0;
    Readings* readings = ThreadScope<Readings>::Current();
    if (use == Use::Remembered && readings != nullptr) {
        m_path = MemoKey(path);
        if (const auto kept = readings->find(m_path); kept != readings->end()) {
            m_reading = kept->second;
            m_fromMemo = true;
            m_error = 0;
            return true;
        }
        m_recording = true;
    }
    m_fd.Reset(::open(path.empty() ? "." : path.c_str(), kOpenFlags));
    m_error = m_fd.Get() < 0 ? errno : 0;
    m_recording = m_recording && m_error == 0;
    return m_error == 0;
}

QelDirectoryReader::QelDirectoryReader(int directoryFd, const std::string& name)
    : m_fd(::openat(directoryFd, name.c_str(), kOpenFlags | O_NOFOLLOW)) {
    m_error = m_fd.Get() < 0 ? errno : 0;
}

bool QelDirectoryReader::Next(Entry& entry) {
    if (m_fromMemo) {
        return NextKept(entry);
    }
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
                Readings* readings = ThreadScope<Readings>::Current();
                if (m_recording && m_error == 0 && readings != nullptr) {
                    readings->insert_or_assign(m_path, std::move(m_reading));
                }
                m_recording = false;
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
        if (m_recording) {
            const ino_t inode = e->d_ino;
            m_reading.append(reinterpret_cast<const char*>(&inode), sizeof inode);
            m_reading.push_back(static_cast<char>(e->d_type));
            m_reading.append(name.data(), name.size() + 1);
        }
        return true;
    }
}

bool QelDirectoryReader::NextKept(Entry& entry) {
    if (m_used >= m_reading.size()) {
        return false;
    }
    const char* at = m_reading.data() + m_used;
    std::memcpy(&entry.inode, at, sizeof entry.inode);
    entry.type = static_cast<unsigned char>(at[sizeof entry.inode]);
    entry.name = std::string_view(at + sizeof entry.inode + 1);
    m_used += sizeof entry.inode + 1 + entry.name.size() + 1;
    return true;
}

bool QelDirectoryReader::StatOf(const Entry& entry, struct stat& status, int flags) const {
    if (!m_fromMemo) {
        return ::fstatat(m_fd.Get(), entry.name.data(), &status, flags) == 0;
    }
    const std::string path = m_path + "/" + std::string(entry.name);
    return ::fstatat(AT_FDCWD, path.c_str(), &status, flags) == 0;
}

bool QelDirectoryReader::StatFollowing(const Entry& entry, struct stat& status) const {
    return StatOf(entry, status, 0);
}

unsigned char QelDirectoryReader::TypeOf(const Entry& entry) const {
    if (entry.type != DT_UNKNOWN) {
        return entry.type;
    }
    struct stat st {};
    if (!StatOf(entry, st, AT_SYMLINK_NOFOLLOW)) {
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
