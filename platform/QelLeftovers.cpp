#include "platform/QelLeftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/FdIo.h"
#include "platform/NativePath.h"
#include "platform/QelDirectoryReader.h"
#include "platform/QelStagedReplace.h"

namespace QelLeftovers {
namespace {

using FdIo::UniqueFd;

constexpr std::string_view kMark = ".qeltmp-";
constexpr std::size_t kDigits = 12;

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Whether the temporary `name` in `dir` was a replacement marked as staged (it holds a plan).
bool IsStaging(int dir, const std::string& name) {
    struct stat st {};
    return ::fstatat(dir, (name + "/plan").c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Whether another open holds an owner lock on the file open as `fd`. Only a test: the sweep
// takes no lock that could stand in the way of an open elsewhere, even of a file that took its
// final name meanwhile.
bool IsOwned(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
}

// Whether `name` in `dir` still names the file `st` describes.
bool StillNamed(int dir, const std::string& name, const struct stat& st) {
    struct stat now {};
    return ::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == st.st_ino &&
           now.st_dev == st.st_dev;
}

class Sweeper {
public:
    explicit Sweeper(SweepResult& result) : m_result(result) {}

    void Directory(const std::string& path, int fd, dev_t device, bool recursive) {
        std::vector<std::string> temporaries;
        std::vector<std::string> below;
        QelDirectoryReader reader(fd, ".");
        QelDirectoryReader::Entry entry;
        while (reader.Next(entry)) {
            if (IsTemporaryName(entry.name)) {
                temporaries.emplace_back(entry.name);
            } else if (recursive && (entry.type == DT_DIR || entry.type == DT_UNKNOWN)) {
                below.emplace_back(entry.name);
            }
        }
        for (const std::string& name : temporaries) {
            Temporary(path, fd, name);
        }
        for (const std::string& name : below) {
            UniqueFd child(::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat st {};
            if (child.Get() >= 0 && ::fstat(child.Get(), &st) == 0 && st.st_dev == device) {
                Directory(path + "/" + name, child.Get(), device, true);
            }
        }
    }

private:
    // One temporary: removed when its owner lock can be taken, after the roll-back of what it
    // staged.
    void Temporary(const std::string& path, int dir, const std::string& name) {
        struct stat named {};
        if (::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
            return;
        }
        const bool directory = S_ISDIR(named.st_mode);
        if (!directory && !S_ISREG(named.st_mode)) {
            return;  // the library makes no other kind of temporary
        }
        UniqueFd fd(::openat(dir, name.c_str(),
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (directory ? O_DIRECTORY : 0)));
        if (fd.Get() < 0 || !StillNamed(dir, name, named) || IsOwned(fd.Get())) {
            return;  // gone meanwhile, or its owner still works on it
        }
        // One sweeper at a time rolls a directory back; a file that took its final name between
        // the look at its name and the test of its lock is not touched.
        if ((directory && ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) || !StillNamed(dir, name, named)) {
            return;
        }
        const std::string full = path + "/" + name;
        if (directory) {
            if (IsStaging(dir, name) && !QelStagedReplace::RollBack(full)) {
                m_result.failed.push_back(full);
                return;
            }
            std::error_code ec;
            std::filesystem::remove_all(full, ec);
            if (ec) {
                m_result.failed.push_back(full);
                return;
            }
        } else if (::unlinkat(dir, name.c_str(), 0) != 0) {
            if (errno != ENOENT) {
                m_result.failed.push_back(full);
            }
            return;
        }
        m_result.removed.push_back(full);
    }

    SweepResult& m_result;
};

}  // namespace

std::string TemporaryName(const std::string& target) {
    unsigned char random[kDigits / 2] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        std::memcpy(random, &now, sizeof random);
    }
    char suffix[kDigits + 1] = {};
    for (std::size_t i = 0; i < sizeof random; ++i) {
        std::snprintf(suffix + 2 * i, 3, "%02x", random[i]);
    }
    const auto slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    return dir + "." + base + std::string(kMark) + suffix;
}

bool IsTemporaryName(std::string_view name) {
    if (name.size() < 2 + kMark.size() + kDigits || name.front() != '.') {
        return false;
    }
    const std::string_view digits = name.substr(name.size() - kDigits);
    if (name.substr(name.size() - kDigits - kMark.size(), kMark.size()) != kMark) {
        return false;
    }
    for (const char c : digits) {
        if (!IsHexDigit(c)) {
            return false;
        }
    }
    return true;
}

bool TakeOwnerLock(int fd, bool writeOnly) {
    // A read lock where the open can read, else a write lock; no one else asks for either.
    for (const short type : {F_RDLCK, F_WRLCK}) {
        if (writeOnly && type == F_RDLCK) {
            continue;
        }
        struct flock lock {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        int rc = 0;
        while ((rc = ::fcntl(fd, F_OFD_SETLKW, &lock)) != 0 && errno == EINTR) {
        }
        if (rc == 0) {
            return true;
        }
        if (errno != EBADF) {
            return false;
        }
    }
    return false;
}

SweepResult Sweep(const std::string& directory, bool recursive) {
    SweepResult result;
    UniqueFd fd(::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0) {
        return result;
    }
    Sweeper(result).Directory(directory.empty() ? "." : directory, fd.Get(), st.st_dev, recursive);
    return result;
}

bool SweepFolder(const Chaine& directory) {
    const std::string native = NativePath::ToNative(directory);
    return native.empty() || Sweep(native, true).failed.empty();
}

}  // namespace QelLeftovers
