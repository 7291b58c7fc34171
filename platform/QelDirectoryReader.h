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
//
// A listing made to be shown (a catalogue's discovery, a folder's fiscal years) may be made as
// `Remembered`: while a Memo lives on the thread, a directory listed so is kept as it was read
// whole the first time, and a later remembered listing of it on that thread takes the entries
// from there. A refresh pass holds one, so that it reads each folder's directory once for its
// discovery and for the folder's fiscal years. Nothing that writes trusts such a listing.

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/ThreadScope.h"
#include "platform/FdIo.h"

class QelDirectoryReader {
public:
    struct Entry {
        std::string_view name;            // NUL-terminated (name.data()), valid until the next call of Next
        unsigned char type = DT_UNKNOWN;  // as the file system reports it: DT_REG, DT_DIR, DT_LNK...
        ino_t inode = 0;
    };

    enum class Use { Fresh, Remembered };

    // While one lives on a thread, remembered listings on it are kept (see above): what the
    // thread shows of a directory is what it first read there, and a change made since shows
    // once the memo is gone. Memos nest; the outermost holds the listings.
    class Memo {
    private:
        ThreadScope<std::unordered_map<std::string, std::string>> m_scope;  // readings by path
    };

    // Opens `path` (a native path; "." when empty), non-blocking and close-on-exec; a remembered
    // listing under a memo may take a reading already made of the same path instead (then Fd()
    // is -1 and TypeOf looks by the path).
    explicit QelDirectoryReader(const std::string& path, Use use = Use::Fresh) { Open(path, use); }
    // A reader of nothing yet, for Open.
    QelDirectoryReader() = default;
    // Opens `name` below the open directory `directoryFd` without following a final link.
    QelDirectoryReader(int directoryFd, const std::string& name);
    QelDirectoryReader(const QelDirectoryReader&) = delete;
    QelDirectoryReader& operator=(const QelDirectoryReader&) = delete;

    // Opens `path` as the constructor does, in place of what the reader was reading; IsOpen().
    bool Open(const std::string& path, Use use = Use::Fresh);

    bool IsOpen() const { return m_fd.Get() >= 0 || m_fromMemo; }
    // The directory itself, for *at calls on its entries (-1 for a remembered reading).
    int Fd() const { return m_fd.Get(); }
    // The errno value of the failed open or read; 0 while all went well.
    int Error() const { return m_error; }

    // The next entry; false at the end of the directory or on a failure (Error tells).
    bool Next(Entry& entry);

    // A type that the file system did not report is asked with one look that does not follow a
    // final link (DT_LNK for a link).
    unsigned char TypeOf(const Entry& entry) const;
    // The status of what the entry is, a final link followed; false (with errno) when it cannot
    // be looked at.
    bool StatFollowing(const Entry& entry, struct stat& status) const;

private:
    bool NextKept(Entry& entry);
    // fstatat of the entry: by its name below Fd(), or by its path for a remembered reading.
    bool StatOf(const Entry& entry, struct stat& status, int flags) const;

    FdIo::UniqueFd m_fd;
    std::string m_path;  // of a remembered listing: the key of its reading in the memo
    // A remembered listing's reading, each entry as its inode, its type and its name with a NUL:
    // taken from the memo (m_fromMemo) or recorded to be kept there once read whole.
    std::string m_reading;
    bool m_fromMemo = false;
    bool m_recording = false;
    int m_error = 0;
    alignas(dirent64) char m_buffer[32768];
    std::size_t m_used = 0;
    std::size_t m_filled = 0;
};

// Every entry's native name; false (with errno) when the directory cannot be read whole.
bool QelListDirectory(const std::string& path, std::vector<std::string>& names);
