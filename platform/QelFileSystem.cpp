#include "platform/QelFileSystem.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/DirectoryNameCache.h"
#include "platform/FdIo.h"
#include "platform/LastError.h"
#include "platform/NativePath.h"
#include "platform/NativeStat.h"
#include "platform/QelFile.h"
#include "platform/QelFileFault.h"
#include "platform/QelLeftovers.h"
#include "platform/QelOpenFileLimit.h"
#include "platform/QelTemporaryFile.h"

namespace QelFileSystem {
namespace {

using FdIo::UniqueFd;

std::string DirectoryOf(const std::string& native) {
    const auto slash = native.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : native.substr(0, slash);
}

// Whether another open through the layer holds the file behind `fd` exclusively.
bool HeldExclusively(int fd) {
    return ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

bool HeldExclusively(const std::string& native) {
    UniqueFd fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    return fd.Get() >= 0 && HeldExclusively(fd.Get());
}

// The device of the last source whose file system cannot share blocks at all, so that the
// copies from it do not ask again for each file.
std::atomic<dev_t> g_noReflinkDevice{static_cast<dev_t>(-1)};

// Copies all bytes of `in` (on `device`) to `out`: a reflink when the file system shares blocks,
// else copy_file_range (done in the kernel), else plain reads and writes.
bool CopyContents(int in, dev_t device, int out, off_t size) {
    if (size > 0 && g_noReflinkDevice.load() != device) {
        if (::ioctl(out, FICLONE, in) == 0) {
            return true;
        }
        if (errno == EOPNOTSUPP || errno == ENOTTY) {
            g_noReflinkDevice.store(device);
        }
    }
    off_t copied = 0;
    while (copied < size) {
        const ssize_t n =
            ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(size - copied), 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A non-blocking source on a file system that honours it (EAGAIN) is read below, where
        // reads wait as need be.
        if (n < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP &&
            errno != EAGAIN) {
            return QelFailFromErrno(errno);
        }
        if (n <= 0) {
            break;  // not available here, or the source shrank under us
        }
        copied += n;
    }
    if (copied >= size) {
        return true;
    }
    static constexpr std::size_t kBuffer = 1 << 17;
    std::string buffer(kBuffer, '\0');
    for (std::int64_t at = copied;;) {
        const long long n = FdIo::ReadFully(in, buffer.data(), kBuffer, at);
        if (n <= 0) {
            return n == 0;
        }
        if (!FdIo::WriteFully(out, buffer.data(), static_cast<std::size_t>(n), at)) {
            return false;
        }
        at += n;
    }
}

// Whether the fault seam makes this step fail (with its code as the last error).
bool Faulted(QelFileFault::Step step, const Chaine& path) {
    const unsigned code = QelFileFault::Check(step, path);
    return code != 0 && !QelFail(code);
}

bool Succeed() {
    QelSetLastError(ERROR_SUCCESS);
    return true;
}

// Opens the source of a copy for reading, with a shared lock for the copy's time.
bool OpenSource(const std::string& from, UniqueFd& in, struct stat& source) {
    // Never waits for a named pipe or a device, which is no file to copy.
    in.Reset(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (in.Get() < 0) {
        return errno == ENXIO ? QelFail(ERROR_NOT_SUPPORTED) : QelFailFromErrnoAt(errno, from);
    }
    if (::fstat(in.Get(), &source) != 0) {
        return QelFailFromErrno(errno);
    }
    if (S_ISDIR(source.st_mode)) {
        return QelFail(ERROR_ACCESS_DENIED);
    }
    if (!S_ISREG(source.st_mode)) {
        return QelFail(ERROR_NOT_SUPPORTED);
    }
    if (HeldExclusively(in.Get())) {
        return QelFail(ERROR_SHARING_VIOLATION);
    }
    return true;
}

// CopyNative once its source is open as `in` (with the status `source`).
bool CopyOpened(const UniqueFd& in, const struct stat& source, const std::string& to, bool failIfExists,
                bool durable) {
    QelTemporaryFile temp(to, source.st_mode & 07777, true);
    if (temp.Fd() < 0) {
        return QelFailFromErrnoAt(temp.Error(), to);
    }
    if (!CopyContents(in.Get(), source.st_dev, temp.Fd(), source.st_size)) {
        return false;
    }
    const timespec times[2] = {source.st_atim, source.st_mtim};
    if (::futimens(temp.Fd(), times) != 0) {
        return QelFailFromErrno(errno);
    }
    // A new target is the common case: the copy takes the name only where none is there, and a
    // file it would replace is looked at only when there is one.
    using Durability = QelTemporaryFile::Durability;
    int err = temp.Commit(to, true, durable ? Durability::Data : Durability::None);
    if (err == EEXIST && !failIfExists) {
        struct stat target {};
        if (::stat(to.c_str(), &target) == 0) {
            if (S_ISDIR(target.st_mode)) {
                return QelFail(ERROR_ACCESS_DENIED);
            }
            if (target.st_dev == source.st_dev && target.st_ino == source.st_ino) {
                return QelFail(ERROR_SHARING_VIOLATION);  // a file cannot be copied onto itself
            }
            if (HeldExclusively(to)) {
                return QelFail(ERROR_SHARING_VIOLATION);
            }
        }
        // On the disk before it takes the name, so that a crash cannot lose the file it replaces.
        err = temp.Commit(to, false, Durability::Data);
    }
    if (err != 0) {
        return QelFailFromErrno(err);
    }
    return Succeed();
}

// CopyFile on native paths. With durable the copy is on the disk before it takes the target's
// name; a copy that replaces a file always is, so that a crash cannot lose the file it replaces.
bool CopyNative(const std::string& from, const std::string& to, bool failIfExists, bool durable) {
    UniqueFd in;
    struct stat source {};
    return OpenSource(from, in, source) && CopyOpened(in, source, to, failIfExists, durable);
}

// Renames `from` to `to` in the same directory, keeping the names remembered of it; 0 or errno.
int RenameBeside(const std::string& from, const std::string& to, bool noReplace) {
    const DirectoryNameCache::Change change(from);
    const int rc = noReplace ? ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE)
                             : ::rename(from.c_str(), to.c_str());
    if (rc != 0) {
        return errno;
    }
    change.Renamed(std::string_view(to).substr(to.rfind('/') + 1));
    return 0;
}

// CopyFileOntoPlaceholder once the placeholder is open (`out`) and put aside under `hidden`.
// Gives the placeholder `out` the contents, permissions and times of the source `in`.
bool FillFrom(int in, const struct stat& source, int out, const struct stat& placeholder) {
    if (!CopyContents(in, source.st_dev, out, source.st_size)) {
        return false;
    }
    const mode_t mode = source.st_mode & 07777;
    if ((placeholder.st_mode & 07777) != mode && ::fchmod(out, mode) != 0) {
        return QelFailFromErrno(errno);
    }
    const timespec times[2] = {source.st_atim, source.st_mtim};
    return ::futimens(out, times) == 0 || QelFailFromErrno(errno);
}

bool FillPlaceholder(int in, const struct stat& source, int out, const struct stat& placeholder,
                     const std::string& hidden, const std::string& to) {
    if (!FillFrom(in, source, out, placeholder)) {
        return false;
    }
    int err = RenameBeside(hidden, to, true);
    if (err == EEXIST) {
        // A file took the name meanwhile: it is replaced, as CopyFile replaces, once the copy
        // is on the disk.
        err = ::fdatasync(out) != 0 ? errno : RenameBeside(hidden, to, false);
    }
    return err == 0 || QelFailFromErrno(err);
}

// CopyFileOntoPlaceholder through a writable open `out` of a held placeholder: filled in place,
// emptied again on failure. `locked`, when open, is an open of the source that this process
// locks exclusively, read in place of a new open; the status it found still holds, as no open
// through the layer can have written to the file since.
bool FillHeld(const Chaine& from, int out, const struct stat& placeholder, const QelFile* locked = nullptr) {
    UniqueFd in;
    struct stat src {};
    std::string source;
    if (locked != nullptr) {
        src = locked->StatusWhenOpened();
    } else if (!NativePath::CallOnNative(
                   from, source, [&](const std::string& native) { return OpenSource(native, in, src); })) {
        return false;
    }
    if (src.st_dev == placeholder.st_dev && src.st_ino == placeholder.st_ino) {
        return QelFail(ERROR_SHARING_VIOLATION);  // a file cannot be copied onto itself
    }
    // A brief read of a record file takes no share-mode lock, only the byte-range lock that the
    // record engine's changes hold: the fill holds it too, so that no reader sees the file half
    // filled. It goes when `out` is closed.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    while (::fcntl(out, F_OFD_SETLKW, &lock) != 0 && errno == EINTR) {
    }
    if (FillFrom(locked != nullptr ? locked->Descriptor() : in.Get(), src, out, placeholder)) {
        return Succeed();
    }
    const unsigned error = QelGetLastError();
    if (::ftruncate(out, 0) != 0) {
        // The first error is the one to report; the owner removes the placeholder either way.
    }
    return QelFail(error);
}

}  // namespace

bool GetAttributes(const Chaine& path, Attributes& attributes) {
    attributes = Attributes();
    std::string native;
    struct stat st {};
    if (!StatNative(path, native, st, true)) {
        return false;
    }
    attributes.exists = true;
    attributes.directory = S_ISDIR(st.st_mode);
    attributes.readOnly = (st.st_mode & 0222) == 0;
    attributes.size = attributes.directory ? 0 : static_cast<std::int64_t>(st.st_size);
    attributes.modifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    attributes.modifiedNanoseconds = st.st_mtim.tv_nsec;
    attributes.mode = st.st_mode & 07777;
    return Succeed();
}

bool Exists(const Chaine& path) {
    Attributes a;
    return GetAttributes(path, a);
}

bool IsDirectory(const Chaine& path) {
    Attributes a;
    return GetAttributes(path, a) && a.directory;
}

bool IsFile(const Chaine& path) {
    Attributes a;
    return GetAttributes(path, a) && !a.directory;
}

bool CreateDirectory(const Chaine& path) {
    if (Faulted(QelFileFault::Step::CreateDirectory, path)) {
        return false;
    }
    const std::string native = NativePath::ToNative(path);
    if (native.empty()) {
        return QelFail(ERROR_PATH_NOT_FOUND);
    }
    const DirectoryNameCache::Change change(native);
    if (::mkdir(native.c_str(), 0777) != 0) {
        return QelFailFromErrnoAt(errno, native, QelErrnoContext::Directory);
    }
    change.Added();
    DirectoryNameCache::NoteCreated(native);
    return Succeed();
}

bool RemoveDirectory(const Chaine& path) {
    if (Faulted(QelFileFault::Step::RemoveDirectory, path)) {
        return false;
    }
    const std::string native = NativePath::ToNative(path);
    if (native.empty()) {
        return QelFail(ERROR_PATH_NOT_FOUND);
    }
    const DirectoryNameCache::Change change(native);
    if (::rmdir(native.c_str()) != 0) {
        const int err = errno;
        if (err == EEXIST || err == ENOTEMPTY) {
            return QelFail(ERROR_DIR_NOT_EMPTY);
        }
        if (err == ENOTDIR) {
            struct stat st {};
            if (::stat(native.c_str(), &st) == 0) {
                return QelFail(ERROR_DIRECTORY);
            }
        }
        return QelFailFromErrnoAt(err, native);
    }
    change.Removed();
    return Succeed();
}

bool DeleteFile(const Chaine& path) {
    if (Faulted(QelFileFault::Step::Delete, path)) {
        return false;
    }
    std::string native;
    struct stat st {};
    if (!StatNative(path, native, st, false)) {
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        return QelFail(ERROR_ACCESS_DENIED);
    }
    if (S_ISREG(st.st_mode) && HeldExclusively(native)) {
        return QelFail(ERROR_SHARING_VIOLATION);
    }
    const DirectoryNameCache::Change change(native);
    if (::unlink(native.c_str()) != 0) {
        return QelFailFromErrnoAt(errno, native);
    }
    change.Removed();
    return Succeed();
}

bool CopyFile(const Chaine& from, const Chaine& to, bool failIfExists) {
    if (Faulted(QelFileFault::Step::Read, from) || Faulted(QelFileFault::Step::Write, to)) {
        return false;
    }
    QelOpenFileLimit::RaiseOnce();
    const std::string target = NativePath::ToNative(to);
    if (NativePath::AsWritten(from).empty() || target.empty()) {
        return QelFail(ERROR_PATH_NOT_FOUND);
    }
    // The source opened as written first: no lookup for a path spelled as on disk.
    UniqueFd in;
    struct stat status {};
    std::string source;
    return NativePath::CallOnNative(
               from, source, [&](const std::string& native) { return OpenSource(native, in, status); }) &&
           CopyOpened(in, status, target, failIfExists, false);
}

namespace {

// Whether `fd` is an empty file with one name, as a placeholder is; `status` is its status.
bool IsEmptyPlaceholder(int fd, struct stat& status) {
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0 &&
           status.st_nlink == 1;
}

// CopyFileOntoPlaceholder where no open holds the placeholder: filled under a hidden name.
bool CopyOntoPlaceholderByName(const Chaine& from, const Chaine& to) {
    const std::string source = NativePath::ToNative(from);
    std::string target;
    UniqueFd out;
    NativePath::CallOnNative(to, target, [&](const std::string& native) {
        out.Reset(::open(native.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        return out.Get() >= 0;
    });
    if (source.empty() || target.empty()) {
        return QelFail(ERROR_PATH_NOT_FOUND);
    }
    struct stat placeholder {};
    if (out.Get() < 0 || ::fstat(out.Get(), &placeholder) != 0 || !S_ISREG(placeholder.st_mode) ||
        placeholder.st_size != 0 || placeholder.st_nlink != 1) {
        out.Reset();
        return CopyNative(source, target, false, false);
    }
    UniqueFd in;
    struct stat src {};
    if (!OpenSource(source, in, src)) {
        return false;
    }
    if (src.st_dev == placeholder.st_dev && src.st_ino == placeholder.st_ino) {
        return QelFail(ERROR_SHARING_VIOLATION);  // a file cannot be copied onto itself
    }
    if (HeldExclusively(out.Get())) {
        return QelFail(ERROR_SHARING_VIOLATION);
    }
    // Under a hidden name while it fills, so that the target never shows a partial copy, and
    // owned, so that the leftover sweep leaves it alone meanwhile.
    if (!QelLeftovers::TakeOwnerLock(out.Get(), true)) {
        return QelFailFromErrnoAt(errno, target);
    }
    const std::string hidden = QelLeftovers::TemporaryName(target);
    if (const int err = RenameBeside(target, hidden, true); err != 0) {
        return QelFailFromErrnoAt(err, target);
    }
    if (!FillPlaceholder(in.Get(), src, out.Get(), placeholder, hidden, target)) {
        const unsigned error = QelGetLastError();
        ::unlink(hidden.c_str());
        QelSetLastError(error);
        return false;
    }
    return Succeed();
}

// CopyFileOntoOwnPlaceholder once its steps have been let through the fault seam.
bool CopyOntoOwnPlaceholder(const Chaine& from, const Chaine& to, QelFile* source) {
    std::string target;
    UniqueFd out;
    NativePath::CallOnNative(to, target, [&](const std::string& native) {
        out.Reset(::open(native.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        return out.Get() >= 0;
    });
    if (out.Get() >= 0) {
        // Locked before it is looked at, so that no open through the layer writes to it meanwhile.
        if (::flock(out.Get(), LOCK_EX | LOCK_NB) != 0) {
            return errno == EWOULDBLOCK ? QelFail(ERROR_SHARING_VIOLATION) : QelFailFromErrno(errno);
        }
        struct stat placeholder {};
        if (IsEmptyPlaceholder(out.Get(), placeholder)) {
            return FillHeld(from, out.Get(), placeholder,
                            source != nullptr && source->IsOpen() ? source : nullptr);
        }
    }
    out.Reset();
    if (source != nullptr) {
        source->Close();  // the copy's own open of the source needs the lock gone
    }
    return CopyOntoPlaceholderByName(from, to);
}

}  // namespace

bool CopyFileOntoPlaceholder(const Chaine& from, const Chaine& to, QelFile* held) {
    if (Faulted(QelFileFault::Step::Read, from) || Faulted(QelFileFault::Step::Write, to)) {
        return false;
    }
    QelOpenFileLimit::RaiseOnce();
    struct stat kept {};
    if (held != nullptr && held->IsOpen() && IsEmptyPlaceholder(held->Descriptor(), kept)) {
        // A writable open of the file itself (through /proc, whatever its name is now); the
        // lock stays on the held open.
        const std::string self = "/proc/self/fd/" + std::to_string(held->Descriptor());
        UniqueFd out(::open(self.c_str(), O_WRONLY | O_CLOEXEC));
        struct stat opened {};
        if (out.Get() >= 0 && ::fstat(out.Get(), &opened) == 0 && opened.st_dev == kept.st_dev &&
            opened.st_ino == kept.st_ino) {
            return FillHeld(from, out.Get(), kept);
        }
    }
    if (held != nullptr) {
        held->Close();
    }
    return CopyOntoPlaceholderByName(from, to);
}

bool CopyFileOntoOwnPlaceholder(const Chaine& from, const Chaine& to, QelFile* source) {
    if (Faulted(QelFileFault::Step::Read, from) || Faulted(QelFileFault::Step::Write, to)) {
        return false;
    }
    QelOpenFileLimit::RaiseOnce();
    return CopyOntoOwnPlaceholder(from, to, source);
}

bool CreatePlaceholder(const Chaine& path) {
    if (path.FindOneOf("?*") >= 0) {
        return QelFail(ERROR_INVALID_NAME);  // as QelFile::Open refuses it
    }
    if (Faulted(QelFileFault::Step::Open, path)) {
        return false;
    }
    QelOpenFileLimit::RaiseOnce();
    const std::string native = NativePath::AsWritten(path);
    if (native.empty()) {
        return QelFail(ERROR_PATH_NOT_FOUND);
    }
    // The directory's remembered names, if any, are left to its times, which the create changes.
    const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return QelFailFromErrnoAt(errno, native);
    }
    ::close(fd);
    return Succeed();
}

bool MoveFileOntoPlaceholder(QelFile& lock, const Chaine& from, const Chaine& to, bool& sourceLeft) {
    sourceLeft = false;
    if (Faulted(QelFileFault::Step::Rename, from)) {
        return false;
    }
    const std::string source = NativePath::AsWritten(from);
    const std::string target = NativePath::AsWritten(to);
    if (source.empty() || target.empty()) {
        return QelFail(ERROR_PATH_NOT_FOUND);
    }
    // The lock keeps every other open away until the file has its new name; the remembered
    // names of both directories are left to their times, which the rename changes.
    if (::rename(source.c_str(), target.c_str()) == 0) {
        lock.Close();
        return Succeed();
    }
    const int err = errno;
    if (err != EXDEV) {
        return QelFailFromErrnoAt(err, err == ENOENT ? source : target);
    }
    const bool copied = !Faulted(QelFileFault::Step::Read, from) && !Faulted(QelFileFault::Step::Write, to) &&
                        CopyOntoOwnPlaceholder(from, to, &lock);
    lock.Close();
    if (!copied) {
        return false;
    }
    sourceLeft = true;
    return Succeed();
}

bool DeleteMovedFile(const Chaine& path) {
    if (Faulted(QelFileFault::Step::Delete, path)) {
        return false;
    }
    const std::string native = NativePath::AsWritten(path);
    if (native.empty()) {
        return QelFail(ERROR_PATH_NOT_FOUND);
    }
    if (::unlink(native.c_str()) != 0) {
        return QelFailFromErrnoAt(errno, native);
    }
    return Succeed();
}

bool MoveFileEx(const Chaine& from, const Chaine& to, unsigned flags) {
    if (Faulted(QelFileFault::Step::Rename, from)) {
        return false;
    }
    const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
    std::string source;
    struct stat src {};
    if (!StatNative(from, source, src, false)) {
        return false;
    }
    std::string target = NativePath::ToNative(to);
    if (target.empty()) {
        return QelFail(ERROR_PATH_NOT_FOUND);
    }
    if (S_ISREG(src.st_mode) && HeldExclusively(source)) {
        return QelFail(ERROR_SHARING_VIOLATION);
    }
    struct stat dst {};
    if (::lstat(target.c_str(), &dst) == 0) {
        if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
            // The target names the source ignoring case: a change of case only.
            const std::string_view given = to.View();
            const auto cut = given.find_last_of("\\/");
            target = DirectoryOf(target) + "/" +
                     Chaine(cut == std::string_view::npos ? given : given.substr(cut + 1)).ToUtf8();
            const DirectoryNameCache::Move move(source, target);
            if (::rename(source.c_str(), target.c_str()) != 0) {
                return QelFailFromErrnoAt(errno, target);
            }
            move.Moved();
            return Succeed();
        }
        if (!replace) {
            return QelFail(ERROR_ALREADY_EXISTS);
        }
        if (S_ISDIR(dst.st_mode) || S_ISDIR(src.st_mode)) {
            return QelFail(ERROR_ACCESS_DENIED);
        }
        if (HeldExclusively(target)) {
            return QelFail(ERROR_SHARING_VIOLATION);
        }
    }
    // Noted, so that the next lookup in either directory does not read it again: a move of a
    // directory of n files would read n² entries.
    const DirectoryNameCache::Move move(source, target);
    const int rc = replace
                       ? ::rename(source.c_str(), target.c_str())
                       : ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (rc == 0) {
        move.Moved();
        return Succeed();
    }
    const int err = errno;
    if (err == EEXIST) {
        return QelFail(ERROR_ALREADY_EXISTS);
    }
    if (err != EXDEV) {
        return QelFailFromErrnoAt(err, target);
    }
    if ((flags & MOVEFILE_COPY_ALLOWED) == 0 || S_ISDIR(src.st_mode)) {
        return QelFail(ERROR_NOT_SAME_DEVICE);
    }
    // The source goes once the copy is on the disk.
    if (!CopyNative(source, target, !replace, true)) {
        return false;
    }
    if (::unlink(source.c_str()) != 0) {
        // Keep one copy only: the source stays, the copy goes.
        const int unlinkError = errno;
        ::unlink(target.c_str());
        return QelFailFromErrnoAt(unlinkError, source);
    }
    return Succeed();
}

bool FlushLater::Active() noexcept {
    return ThreadScope<Mode>::Current() != nullptr;
}

bool WriteFileAtomic(const Chaine& path, std::string_view bytes, const Chaine& keepPermissionsOf) {
    if (Faulted(QelFileFault::Step::Write, path)) {
        return false;
    }
    const std::string target = NativePath::ToNative(path);
    if (target.empty()) {
        return QelFail(ERROR_PATH_NOT_FOUND);
    }
    mode_t mode = 0666 & ~QelTemporaryFile::Umask();
    struct stat st {};
    if (!keepPermissionsOf.IsEmpty() && ::stat(NativePath::ToNative(keepPermissionsOf).c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    }
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return QelFail(ERROR_ACCESS_DENIED);
        }
        if (HeldExclusively(target)) {
            return QelFail(ERROR_SHARING_VIOLATION);
        }
    }
    QelTemporaryFile temp(target, mode, true);
    if (temp.Fd() < 0) {
        return QelFailFromErrnoAt(temp.Error(), target);
    }
    if (!FdIo::WriteFully(temp.Fd(), bytes.data(), bytes.size())) {
        return false;
    }
    const QelTemporaryFile::Durability durability =
        FlushLater::Active() ? QelTemporaryFile::Durability::None : QelTemporaryFile::Durability::DataAndName;
    if (const int err = temp.Commit(target, false, durability); err != 0) {
        return QelFailFromErrno(err);
    }
    return Succeed();
}

bool FlushFileSystem(const Chaine& path) {
    const std::string native = NativePath::ToNative(path);
    UniqueFd fd(::open(native.empty() ? "." : native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) {
        return QelFailFromErrnoAt(errno, native);
    }
    if (::syncfs(fd.Get()) != 0) {
        return QelFailFromErrno(errno);
    }
    return Succeed();
}

bool ReadWholeFile(const Chaine& path, std::string& bytes, std::int64_t maxBytes) {
    bytes.clear();
    // The share modes of an open sharing reads and writes, in one call: an exclusive holder
    // refuses the read, and the shared lock taken to tell keeps one from starting until Close.
    QelFile file;
    if (!file.OpenForBriefRead(path)) {
        return false;
    }
    if (file.HeldExclusivelyByAnother()) {
        return QelFail(ERROR_SHARING_VIOLATION);
    }
    const std::int64_t size = file.SizeWhenOpened();
    if (size > maxBytes) {
        return QelFail(ERROR_NOT_ENOUGH_MEMORY);
    }
    bytes.resize(static_cast<std::size_t>(size));
    const long long n = file.Read(bytes.data(), bytes.size());
    if (n < 0) {
        bytes.clear();
        return false;
    }
    bytes.resize(static_cast<std::size_t>(n));
    return Succeed();
}

}  // namespace QelFileSystem
