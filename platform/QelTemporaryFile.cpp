#include "platform/QelTemporaryFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "platform/DirectoryNameCache.h"
#include "platform/QelLeftovers.h"

namespace {

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

QelTemporaryFile::QelTemporaryFile(const std::string& target, mode_t mode, bool unnamed) {
    // Made without a name where the file system allows it, and locked before it takes a
    // temporary name (when one is asked for), which then shows an owned file from its first
    // instant. A file that never has one needs no lock: no sweep can find it.
    m_fd.Reset(::open(DirectoryOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (m_fd.Get() >= 0 && !unnamed) {
        const std::string named = QelLeftovers::TemporaryName(target);
        if (QelLeftovers::TakeOwnerLock(m_fd.Get(), true) && Link(named) == 0) {
            m_path = named;
        } else {
            m_fd.Reset();
        }
    }
    for (int attempt = 0; m_fd.Get() < 0 && attempt < 16; ++attempt) {
        if (!CreateNamed(target, mode) && m_error != EEXIST) {
            break;
        }
    }
    // The umask may have taken permission bits that the file must have.
    if (m_fd.Get() >= 0 && (mode & Umask()) != 0 && ::fchmod(m_fd.Get(), mode) != 0) {
        m_error = errno;
        m_fd.Reset();
    }
}

QelTemporaryFile::~QelTemporaryFile() {
    if (!m_path.empty()) {
        ::unlink(m_path.c_str());
    }
    m_fd.Reset();
}

bool QelTemporaryFile::CreateNamed(const std::string& target, mode_t mode) {
    m_path = QelLeftovers::TemporaryName(target);
    m_fd.Reset(::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    struct stat opened {};
    struct stat named {};
    if (m_fd.Get() >= 0 && QelLeftovers::TakeOwnerLock(m_fd.Get(), true) &&
        ::fstat(m_fd.Get(), &opened) == 0 && ::lstat(m_path.c_str(), &named) == 0 &&
        opened.st_ino == named.st_ino) {
        return true;
    }
    // EEXIST also when a sweep took the new file for a leftover before its lock was on: the next
    // attempt takes another name.
    m_error = m_fd.Get() < 0 ? errno : EEXIST;
    m_fd.Reset();
    m_path.clear();
    return false;
}

int QelTemporaryFile::Commit(const std::string& target, bool noReplace, Durability durability) {
    if (durability != Durability::None && ::fdatasync(m_fd.Get()) != 0) {
        return errno;
    }
    if (const int error = Name(target, noReplace); error != 0) {
        return error;
    }
    if (durability == Durability::DataAndName) {
        const FdIo::UniqueFd dir(::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.Get() >= 0) {
            ::fsync(dir.Get());
        }
    }
    return 0;
}

int QelTemporaryFile::Name(const std::string& target, bool noReplace) {
    if (m_path.empty()) {
        // Unnamed: link it to the target, or to a temporary name to replace a target that
        // appeared meanwhile. The new name joins the names remembered of the directory, so
        // that the next copy into it need not read it again.
        const DirectoryNameCache::Change change(target);
        if (Link(target) == 0) {
            change.Added();
            m_fd.Reset();
            return 0;
        }
        if (errno != EEXIST || noReplace) {
            return errno;
        }
        const std::string named = QelLeftovers::TemporaryName(target);
        if (!QelLeftovers::TakeOwnerLock(m_fd.Get(), true) || Link(named) != 0) {
            return errno;
        }
        m_path = named;
    }
    // Renamed while still open, so that the owner lock covers the file until it has its name.
    const int rc = noReplace
                       ? ::renameat2(AT_FDCWD, m_path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE)
                       : ::rename(m_path.c_str(), target.c_str());
    if (rc != 0) {
        return errno;
    }
    m_path.clear();
    m_fd.Reset();
    return 0;
}

int QelTemporaryFile::Link(const std::string& name) const {
    // Directly where the system lets the opener do it, else through the /proc entry.
    if (::linkat(m_fd.Get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
        return 0;
    }
    if (errno != EPERM && errno != ENOENT && errno != EINVAL) {
        return -1;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd.Get());
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
}

mode_t QelTemporaryFile::Umask() {
    static const mode_t mask = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("Umask:", 0) == 0) {
                return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
            }
        }
        return static_cast<mode_t>(022);
    }();
    return mask;
}
