#pragma once
// QelReplaceLock: the lock under which one process at a time reads, changes and rewrites a file
// that is replaced as a whole (a crash-safe write: a new file renamed over the old one), so that
// writers in several processes never lose each other's changes.
//
// It is a byte-range lock of the open (an OFD lock) on the file itself: there is no lock file.
// Readers are not held up: they read the old file or the new one, never a torn one. Once locked
// the path is checked to still name the locked file; a writer that was waiting while another
// renamed a new file over it locks that new file instead.
//
// The share-mode layer sees the lock's open as a shared open (QelFile), so that a copy run
// holding the file exclusively refuses it (32) and the other way round.
//
// Only processes of this machine, or of other Linux clients of the same network file system,
// see the lock: Windows clients of a shared drive do not. Two writers there, one of them a
// Windows application, can still lose one of their changes, as two Windows applications can.

#include <chrono>
#include <cstddef>
#include <string>

#include "foundation/Chaine.h"
#include "platform/QelFile.h"

class QelReplaceLock {
public:
    static constexpr std::chrono::milliseconds kDefaultWait{10000};

    QelReplaceLock() = default;
    ~QelReplaceLock() { Unlock(); }
    QelReplaceLock(const QelReplaceLock&) = delete;
    QelReplaceLock& operator=(const QelReplaceLock&) = delete;

    // Locks the file at `path` (a family path), made empty when it is missing, waiting up to
    // `wait` while another process holds it. False with the last error: 32 when it stayed
    // locked (or is held exclusively through the share-mode layer), else why it failed.
    bool Lock(const Chaine& path, std::chrono::milliseconds wait = kDefaultWait);
    void Unlock();
    bool IsLocked() const { return m_file.IsOpen(); }

    // The locked file's contents as they are now; false (ERROR_NOT_ENOUGH_MEMORY) beyond
    // maxBytes.
    bool Read(std::string& bytes, std::size_t maxBytes);

private:
    QelFile m_file;
};
