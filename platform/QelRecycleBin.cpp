#include "platform/QelRecycleBin.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/LastError.h"
#include "platform/NativePath.h"
#include "platform/NativeStat.h"
#include "platform/QelDirectoryWalk.h"
#include "platform/QelFile.h"

namespace QelRecycleBin {
namespace {

unsigned FromGioError(const GError* error) {
    if (error == nullptr || error->domain != G_IO_ERROR) {
        return ERROR_ACCESS_DENIED;
    }
    switch (error->code) {
        case G_IO_ERROR_NOT_FOUND:
            return ERROR_FILE_NOT_FOUND;
        case G_IO_ERROR_NO_SPACE:
            return ERROR_DISK_FULL;
        case G_IO_ERROR_READ_ONLY:
            return ERROR_WRITE_PROTECT;
        case G_IO_ERROR_BUSY:
            return ERROR_SHARING_VIOLATION;
        case G_IO_ERROR_FILENAME_TOO_LONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case G_IO_ERROR_INVALID_FILENAME:
            return ERROR_INVALID_NAME;
        default:
            // No trash on that file system, no permission, and the rest: the trash refused it.
            return ERROR_ACCESS_DENIED;
    }
}

bool MoveToTrash(const std::string& native) {
    std::unique_ptr<GFile, decltype(&g_object_unref)> file(g_file_new_for_path(native.c_str()),
                                                           g_object_unref);
    GError* error = nullptr;
    if (!g_file_trash(file.get(), nullptr, &error)) {
        const unsigned code = FromGioError(error);
        g_clear_error(&error);
        return QelFail(code);
    }
    return true;
}

// Whether some file of the tree is held exclusively by an open through the layer; false with the
// last error set when a directory of the tree cannot be listed, since nothing can then be said.
bool AnyInUse(const std::string& root, bool& inUse) {
    inUse = false;
    struct stat st {};
    if (::lstat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        inUse = S_ISREG(st.st_mode) && QelFile::IsInUse(NativePath::FromNativeName(root));
        return true;
    }
    QelDirectoryWalk walk;
    return walk.Run(root, [&inUse](const QelDirectoryWalk::Entry& entry) {
        inUse = entry.type == DT_REG && QelFile::IsInUse(NativePath::FromNativeName(entry.path));
        return inUse ? QelDirectoryWalk::Stop : QelDirectoryWalk::Continue;
    });
}

bool DeleteTree(const std::string& native) {
    std::error_code ec;
    std::filesystem::remove_all(native, ec);
    if (ec) {
        return QelFailFromErrnoAt(ec.value(), native);
    }
    return true;
}

}  // namespace

bool Delete(const Chaine& path, bool permanent) {
    std::string native;
    struct stat st {};
    if (!StatNative(path, native, st, false)) {
        return false;
    }
    // Files in use stop the deletion before anything goes, so that a folder is not half deleted.
    bool inUse = false;
    if (!AnyInUse(native, inUse)) {
        return false;
    }
    if (inUse) {
        return QelFail(ERROR_SHARING_VIOLATION);
    }
    if (!(permanent ? DeleteTree(native) : MoveToTrash(native))) {
        return false;
    }
    QelSetLastError(ERROR_SUCCESS);
    return true;
}

}  // namespace QelRecycleBin
