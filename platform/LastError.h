#pragma once
// The last error of the calling thread, as a Windows error code.
//
// Every operation of the operating-system layer that fails sets it; callers read it as they would
// GetLastError. The codes keep their Windows numbers because they are stored, compared and shown
// by number (their French and German texts are string resources).

#include <string>

inline constexpr unsigned ERROR_SUCCESS = 0;
inline constexpr unsigned ERROR_FILE_NOT_FOUND = 2;
inline constexpr unsigned ERROR_PATH_NOT_FOUND = 3;
inline constexpr unsigned ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr unsigned ERROR_ACCESS_DENIED = 5;
inline constexpr unsigned ERROR_INVALID_HANDLE = 6;
inline constexpr unsigned ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr unsigned ERROR_NOT_SAME_DEVICE = 17;
inline constexpr unsigned ERROR_NO_MORE_FILES = 18;
inline constexpr unsigned ERROR_WRITE_PROTECT = 19;
inline constexpr unsigned ERROR_NOT_READY = 21;
inline constexpr unsigned ERROR_SHARING_VIOLATION = 32;
inline constexpr unsigned ERROR_LOCK_VIOLATION = 33;
inline constexpr unsigned ERROR_HANDLE_DISK_FULL = 39;
inline constexpr unsigned ERROR_NOT_SUPPORTED = 50;
inline constexpr unsigned ERROR_FILE_EXISTS = 80;
inline constexpr unsigned ERROR_CANNOT_MAKE = 82;
inline constexpr unsigned ERROR_INVALID_PARAMETER = 87;
inline constexpr unsigned ERROR_DISK_FULL = 112;
inline constexpr unsigned ERROR_INVALID_NAME = 123;
inline constexpr unsigned ERROR_DIR_NOT_EMPTY = 145;
inline constexpr unsigned ERROR_ALREADY_EXISTS = 183;
inline constexpr unsigned ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr unsigned ERROR_DIRECTORY = 267;
inline constexpr unsigned ERROR_IO_DEVICE = 1117;
inline constexpr unsigned ERROR_CANCELLED = 1223;
inline constexpr unsigned ERROR_FILE_CORRUPT = 1392;

unsigned QelGetLastError() noexcept;
void QelSetLastError(unsigned code) noexcept;

// What the failing call was doing, where errno alone does not decide the Windows code.
enum class QelErrnoContext {
    File,       // EEXIST is ERROR_FILE_EXISTS (80), as CreateFile and CopyFile report it
    Directory,  // EEXIST is ERROR_ALREADY_EXISTS (183), as CreateDirectory reports it
};

// The Windows code for an errno value. ENOENT gives ERROR_FILE_NOT_FOUND; use
// QelErrorFromErrnoAt to tell a missing file (2) from a missing directory part (3).
unsigned QelErrorFromErrno(int errnoValue, QelErrnoContext context = QelErrnoContext::File) noexcept;
// As QelErrorFromErrno, with ENOENT and ENOTDIR given as 3 when the directory part of
// `nativePath` does not exist.
unsigned QelErrorFromErrnoAt(int errnoValue, const std::string& nativePath,
                             QelErrnoContext context = QelErrnoContext::File);

// Sets the last error from errno (or the given value) and returns false, for `return Fail...;`.
bool QelFailFromErrno(int errnoValue, QelErrnoContext context = QelErrnoContext::File) noexcept;
bool QelFailFromErrnoAt(int errnoValue, const std::string& nativePath,
                        QelErrnoContext context = QelErrnoContext::File);
// Sets the last error to `code` and returns false.
bool QelFail(unsigned code) noexcept;
