#pragma once
// QelFoldersWatch: watches the directories where a catalogue's folders live, so that folders
// changed on disk by another process show by themselves, without waiting for a refresh request.
//
// The refresh thread hands over, after each pass, the roots it searched and its entries'
// folder directories; the watch follows them with one inotify watch per directory (never one per
// file), in this order of priority: the roots, the entries' directories in catalogue order (most
// recently used first), then the other directories directly below the roots (where descriptors
// are searched). A directory made in a root is watched at once, so a folder's files that arrive
// after its directory are seen too. A change (a name made, removed or renamed, a file written)
// wakes the catalogue once per burst: after a quiet moment, or after at most a second of
// continuous changes.
//
// The number of watches is capped: the per-user inotify limit is shared by all the user's
// processes. Changes in directories beyond the cap, or on file systems that do not report them
// (a network share changed from another machine), are seen at the next requested pass, as
// without a watch. When inotify cannot be had at all the watch does nothing.
//
// Threads: the watch has its own thread, which reads the changes and calls `wake`; Watch may be
// called from any one thread. Its lock is taken alone (it is never held while `wake` runs).

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/FdIo.h"

class QelFoldersWatch {
public:
    // A catalogue takes at most 256 watches, and never more than a sixteenth of the user's limit
    // (fs.inotify.max_user_watches), which all the user's processes share.
    static constexpr unsigned kMostWatches = 256;
    static unsigned DefaultMaxWatches();
    // A burst ends after this long without a change, or this long after its first change.
    static constexpr std::chrono::milliseconds kQuiet{200};
    static constexpr std::chrono::milliseconds kLongestBurst{1000};

    QelFoldersWatch(std::function<void()> wake, unsigned maxWatches = DefaultMaxWatches());
    ~QelFoldersWatch();
    QelFoldersWatch(const QelFoldersWatch&) = delete;
    QelFoldersWatch& operator=(const QelFoldersWatch&) = delete;

    // Whether changes can be watched here at all.
    bool IsActive() const { return m_fd.Get() >= 0; }
    // Watches these directories (on-disk paths, without a trailing "/") and no others: the roots,
    // then `directories`, then the directories directly below the roots, as far as the cap
    // allows. Missing directories and repeats are skipped.
    void Watch(const std::vector<std::string>& roots, const std::vector<std::string>& directories);
    // The number of directories watched, and whether one is.
    unsigned Count() const;
    bool IsWatched(const std::string& directory) const;

private:
    void Run();
    // Reads the pending changes; true when one of them is worth a refresh.
    bool ReadChanges();
    // Adds a watch unless the cap is reached; the lock is held.
    bool Add(const std::string& directory, bool root);
    void Remove(int wd);

    const std::function<void()> m_wake;
    const unsigned m_maxWatches;
    FdIo::UniqueFd m_fd;    // the inotify instance; closing it removes every watch
    FdIo::UniqueFd m_stop;  // an eventfd that ends the thread

    mutable std::mutex m_lock;
    std::map<int, std::string> m_byWatch;  // watch descriptor -> directory
    std::map<std::string, int> m_byPath;
    std::set<int> m_roots;  // watches of roots, whose new subdirectories are watched at once
    std::thread m_thread;
};
