#include "platform/NativeStat.h"

#include <cerrno>

#include "platform/LastError.h"
#include "platform/NativePath.h"

bool StatNative(const Chaine& path, std::string& native, struct stat& status, bool followLinks) {
    native = NativePath::ToNative(path);
    status = {};
    if (native.empty()) {
        return QelFail(ERROR_PATH_NOT_FOUND);  // no mapping on this system (drive, share) or empty
    }
    if ((followLinks ? ::stat(native.c_str(), &status) : ::lstat(native.c_str(), &status)) != 0) {
        return QelFailFromErrnoAt(errno, native);
    }
    return true;
}
