#include "platform/LastError.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

thread_local unsigned t_lastError = ERROR_SUCCESS;

bool DirectoryPartExists(const std::string& nativePath) {
    std::string dir = nativePath;
    while (!dir.empty() && dir.back() == '/') {
        dir.pop_back();
    }
    const auto slash = dir.rfind('/');
    if (slash == std::string::npos) {
        return true;  // relative to the current directory, which exists
    }
    dir.resize(slash == 0 ? 1 : slash);
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

unsigned QelGetLastError() noexcept {
    return t_lastError;
}

void QelSetLastError(unsigned code) noexcept {
    t_lastError = code;
}

unsigned QelErrorFromErrno(int errnoValue, QelErrnoContext context) noexcept {
    switch (errnoValue) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
            return ERROR_ACCESS_DENIED;
        case EROFS:
            return ERROR_WRITE_PROTECT;
        case EEXIST:
            return context == QelErrnoContext::Directory ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISK_FULL;
        case EFBIG:
            return ERROR_HANDLE_DISK_FULL;
        case EINVAL:
        case EILSEQ:
            return ERROR_INVALID_NAME;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case EBUSY:
        case ETXTBSY:
        case EWOULDBLOCK:
            return ERROR_SHARING_VIOLATION;
        case ENOLCK:
        case EDEADLK:
            return ERROR_LOCK_VIOLATION;
        case EXDEV:
            return ERROR_NOT_SAME_DEVICE;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM:
            return ERROR_NOT_READY;
        case ELOOP:
            return ERROR_CANNOT_MAKE;
        case ENOTSUP:
            return ERROR_NOT_SUPPORTED;
        default:
            return ERROR_IO_DEVICE;
    }
}

unsigned QelErrorFromErrnoAt(int errnoValue, const std::string& nativePath, QelErrnoContext context) {
    if ((errnoValue == ENOENT || errnoValue == ENOTDIR) && !DirectoryPartExists(nativePath)) {
        return ERROR_PATH_NOT_FOUND;
    }
    if (errnoValue == ENOTDIR) {
        return ERROR_DIRECTORY;
    }
    return QelErrorFromErrno(errnoValue, context);
}

bool QelFailFromErrno(int errnoValue, QelErrnoContext context) noexcept {
    return QelFail(QelErrorFromErrno(errnoValue, context));
}

bool QelFailFromErrnoAt(int errnoValue, const std::string& nativePath, QelErrnoContext context) {
    return QelFail(QelErrorFromErrnoAt(errnoValue, nativePath, context));
}

bool QelFail(unsigned code) noexcept {
    t_lastError = code;
    return false;
}
