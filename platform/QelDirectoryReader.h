#pragma once
// QelDirectoryReader: one pass over a directory's entries as the directory holds them, for every
// listing of the layer and the modules above it. Names are the native bytes (anything but "/" and
// NUL, whatever their encoding); "." and ".." are left out. The directory is read straight from
// its descriptor into a fixed buffer (no DIR stream, which would look at the directory once more
// on opening). A read that fails half-way is a failure, never taken for the end of the list.
//
//     QelDirectoryReader reader(path.c_str());
//     QelDirectoryReader::Entry entry;
//     while (reader.Next(entry)) { ... entry.name ... }
//     if (reader.Error() != 0) { ... errno value: the directory could not be read whole ... }

#include <dirent.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FdIo.h"

class QelDirectoryReader {
public:
    struct Entry {
        std::string_view name;            // NUL-terminated (name.data()), valid until the next call of Next
        unsigned char type = DT_UNKNOWN;  // as the file system reports it: DT_REG, DT_DIR, DT_LNK...
        ino_t inode = 0;
    };

    // Opens `path` (a native path; "." when empty), non-blocking and close-on-exec.
    explicit QelDirectoryReader(const std::string& path);
    // Opens `name` below the open directory `directoryFd` without following a final link.
    QelDirectoryReader(int directoryFd, const std::string& name);
    QelDirectoryReader(const QelDirectoryReader&) = delete;
    QelDirectoryReader& operator=(const QelDirectoryReader&) = delete;

    bool IsOpen() const { return m_fd.Get() >= 0; }
    // The directory itself, for *at calls on its entries.
    int Fd() const { return m_fd.Get(); }
    // The errno value of the failed open or read; 0 while all went well.
    int Error() const { return m_error; }

    // The next entry; false at the end of the directory or on a failure (Error tells).
    bool Next(Entry& entry);

    // A type that the file system did not report is asked with one look that does not follow a
    // final link (DT_LNK for a link).
    unsigned char TypeOf(const Entry& entry) const;

private:
    FdIo::UniqueFd m_fd;
    int m_error = 0;
    alignas(dirent64) char m_buffer[32768];
    std::size_t m_used = 0;
    std::size_t m_filled = 0;
};

// Every entry's native name; false (with errno) when the directory cannot be read whole.
bool QelListDirectory(const std::string& path, std::vector<std::string>& names);
