#include <gtest/gtest.h>

#include <cerrno>

#include "platform/LastError.h"
#include "support/TempDir.h"

TEST(LastError, ErrnoValuesMapToTheWindowsCodes) {
    struct Case {
        int err;
        QelErrnoContext context;
        unsigned code;
    };
    const Case cases[] = {
        {ENOENT, QelErrnoContext::File, ERROR_FILE_NOT_FOUND},
        {EACCES, QelErrnoContext::File, ERROR_ACCESS_DENIED},
        {EPERM, QelErrnoContext::File, ERROR_ACCESS_DENIED},
        {EEXIST, QelErrnoContext::File, ERROR_FILE_EXISTS},
        {EEXIST, QelErrnoContext::Directory, ERROR_ALREADY_EXISTS},
        {ENOSPC, QelErrnoContext::File, ERROR_DISK_FULL},
        {EINVAL, QelErrnoContext::File, ERROR_INVALID_NAME},
        {ENAMETOOLONG, QelErrnoContext::File, ERROR_FILENAME_EXCED_RANGE},
        {ENOTEMPTY, QelErrnoContext::File, ERROR_DIR_NOT_EMPTY},
        {EMFILE, QelErrnoContext::File, ERROR_TOO_MANY_OPEN_FILES},
        {ENFILE, QelErrnoContext::File, ERROR_TOO_MANY_OPEN_FILES},
        {EBUSY, QelErrnoContext::File, ERROR_SHARING_VIOLATION},
        {EROFS, QelErrnoContext::File, ERROR_WRITE_PROTECT},
        {EXDEV, QelErrnoContext::File, ERROR_NOT_SAME_DEVICE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QelErrorFromErrno(c.err, c.context), c.code) << "errno " << c.err;
    }
}

TEST(LastError, AMissingDirectoryPartIsPathNotFound) {
    TempDir dir;
    const std::string base = dir.Path().string();
    EXPECT_EQ(QelErrorFromErrnoAt(ENOENT, base + "/missing.txt"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(QelErrorFromErrnoAt(ENOENT, base + "/missing/file.txt"), ERROR_PATH_NOT_FOUND);
}

TEST(LastError, FailSetsTheCodeOfThisThreadAndReturnsFalse) {
    EXPECT_FALSE(QelFail(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(QelGetLastError(), ERROR_SHARING_VIOLATION);
    QelSetLastError(0);
    EXPECT_EQ(QelGetLastError(), 0u);
}
