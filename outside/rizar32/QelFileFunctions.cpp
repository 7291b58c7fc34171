#include "outside/rizar32/QelFileFunctions.h"

#include "foundation/QelPath.h"
#include "platform/QelFileSystem.h"
#include "platform/QelPathOnDisk.h"

int IsFileExist(const char* path) {
    return path && *path && QelPath::Exists(path) ? 1 : 0;
}

int IsDirectory(const char* path) {
    return path && *path && QelPath::DirectoryExists(path) ? 1 : 0;
}

int SafeMoveFileEx(const char* from, const char* to, unsigned int flags) {
    return QelFileSystem::MoveFileEx(from ? from : "", to ? to : "", flags) ? 1 : 0;
}
