#include "platform/NativeStat.h"

#include <cerrno>

#include "platform/LastError.h"
#include "platform/NativePath.h"

bool StatNative(const Chaine& path, std::string& native, struct stat& status, bool followLinks) {
    status = {};
    const bool found = NativePath::CallOnNative(path, native, [&](const std::string& p) {
        return (followLinks ? ::stat(p.c_str(), &status) : ::lstat(p.c_str(), &status)) == 0;
    });
    if (found) {
        return true;
    }
    const int err = errno;
    status = {};
    if (native.empty()) {
        return QelFail(ERROR_PATH_NOT_FOUND);  // no mapping on this system (drive, share) or empty
    }
    return QelFailFromErrnoAt(err, native);
}
