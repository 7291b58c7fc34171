#include "catalogue/QelFoldersWatch.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <memory>

#include "platform/QelDirectoryReader.h"
#include "platform/QelThread.h"

namespace {

// What is worth a refresh: names made, removed or renamed, files written (not merely closed:
// the refresh itself opens files for writing and closes them unchanged), and the directory
// itself removed or moved.
constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

// The directories directly below a directory; after a pass, as its discovery listed them (a
// directory made since is an event of the watch on this one).
std::vector<std::string> SubDirectories(const std::string& directory) {
    std::vector<std::string> found;
    QelDirectoryReader reader(directory, QelDirectoryReader::Use::Remembered);
    QelDirectoryReader::Entry e;
    while (reader.Next(e)) {
        const std::string path = directory + "/" + std::string(e.name);
        struct stat st {};
        if (e.type == DT_DIR ||
            (e.type == DT_UNKNOWN && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
            found.push_back(path);
        }
    }
    return found;
}

}  // namespace

unsigned QelFoldersWatch::DefaultMaxWatches() {
    static const unsigned most = [] {
        unsigned long limit = 0;
        std::ifstream("/proc/sys/fs/inotify/max_user_watches") >> limit;
        return limit == 0 ? kMostWatches
                          : static_cast<unsigned>(std::min<unsigned long>(kMostWatches, limit / 16));
    }();
    return most;
}

QelFoldersWatch::QelFoldersWatch(std::function<void()> wake, unsigned maxWatches)
    : m_wake(std::move(wake)), m_maxWatches(maxWatches) {
    m_fd.Reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (m_fd.Get() < 0) {
        return;  // no watches here (or the user's instances are used up): refresh on request only
    }
    m_stop.Reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (m_stop.Get() < 0) {
        m_fd.Reset();
        return;
    }
    m_thread = std::thread([this] { Run(); });
}

QelFoldersWatch::~QelFoldersWatch() {
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_stop.Get(), &one, sizeof one);
        m_thread.join();
    }
}

void QelFoldersWatch::Watch(const std::vector<std::string>& roots,
                            const std::vector<std::string>& directories) {
    if (!IsActive()) {
        return;
    }
    // In order of priority, without repeats: the roots, the entries' directories (most recently
    // used first), then the other directories below the roots.
    std::vector<std::string> wanted;
    std::set<std::string> seen;
    const auto want = [&](const std::string& directory) {
        if (!directory.empty() && seen.insert(directory).second) {
            wanted.push_back(directory);
        }
    };
    for (const std::string& root : roots) {
        want(root);
    }
    const std::size_t rootCount = wanted.size();
    for (const std::string& directory : directories) {
        want(directory);
    }
    for (const std::string& root : roots) {
        for (const std::string& below : SubDirectories(root)) {
            want(below);
        }
    }

    const std::lock_guard lock(m_lock);
    // Those no longer wanted go first, to make room.
    for (auto it = m_byPath.begin(); it != m_byPath.end();) {
        const int wd = it->second;
        if (seen.count(it->first) != 0) {
            ++it;
            continue;
        }
        it = m_byPath.erase(it);
        const bool shared = std::any_of(m_byPath.begin(), m_byPath.end(),
                                        [wd](const auto& other) { return other.second == wd; });
        if (!shared) {
            ::inotify_rm_watch(m_fd.Get(), wd);
            m_byWatch.erase(wd);
            m_roots.erase(wd);
        }
    }
    m_roots.clear();
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const auto held = m_byPath.find(wanted[i]);
        if (held != m_byPath.end()) {
            if (i < rootCount) {
                m_roots.insert(held->second);
            }
        } else if (!Add(wanted[i], i < rootCount) && m_byWatch.size() >= m_maxWatches) {
            break;  // the cap: the rest is refreshed on request only
        }
    }
}

bool QelFoldersWatch::Add(const std::string& directory, bool root) {
    if (m_byWatch.size() >= m_maxWatches) {
        return false;
    }
    const int wd = ::inotify_add_watch(m_fd.Get(), directory.c_str(), kMask);
    if (wd < 0) {
        return false;  // missing, not a directory, or the user's limit reached
    }
    m_byWatch.emplace(wd, directory);  // an inode watched under two paths keeps one watch
    m_byPath[directory] = wd;
    if (root) {
        m_roots.insert(wd);
    }
    return true;
}

void QelFoldersWatch::Remove(int wd) {
    m_byWatch.erase(wd);
    m_roots.erase(wd);
    for (auto it = m_byPath.begin(); it != m_byPath.end();) {
        it = it->second == wd ? m_byPath.erase(it) : std::next(it);
    }
}

unsigned QelFoldersWatch::Count() const {
    const std::lock_guard lock(m_lock);
    return static_cast<unsigned>(m_byWatch.size());
}

bool QelFoldersWatch::IsWatched(const std::string& directory) const {
    const std::lock_guard lock(m_lock);
    return m_byPath.count(directory) != 0;
}

bool QelFoldersWatch::ReadChanges() {
    bool worth = false;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(m_fd.Get(), buffer, sizeof buffer);
        if (n <= 0) {
            return worth;  // drained (EAGAIN) or failed
        }
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                worth = true;
                continue;
            }
            const std::lock_guard lock(m_lock);
            if ((event->mask & IN_IGNORED) != 0) {
                Remove(event->wd);  // the directory is gone, or the watch was removed
                continue;
            }
            worth = true;
            if ((event->mask & IN_MOVE_SELF) != 0) {
                // The watch would follow the directory to wherever it went.
                ::inotify_rm_watch(m_fd.Get(), event->wd);
                Remove(event->wd);
            } else if ((event->mask & IN_ISDIR) != 0 && (event->mask & (IN_CREATE | IN_MOVED_TO)) != 0 &&
                       event->len > 0 && m_roots.count(event->wd) != 0) {
                // A folder directory made in a root: its files arrive next.
                const auto root = m_byWatch.find(event->wd);
                if (root != m_byWatch.end()) {
                    const std::string made = root->second + "/" + event->name;
                    if (m_byPath.count(made) == 0) {
                        Add(made, false);
                    }
                }
            }
        }
    }
}

void QelFoldersWatch::Run() {
    QelThread::SetCurrentPriority(QelThread::Priority::Lowest);
    using Clock = std::chrono::steady_clock;
    pollfd fds[2] = {{m_fd.Get(), POLLIN, 0}, {m_stop.Get(), POLLIN, 0}};
    bool pending = false;
    Clock::time_point first;
    Clock::time_point last;
    for (;;) {
        int timeout = -1;
        if (pending) {
            const Clock::time_point due = std::min(last + kQuiet, first + kLongestBurst);
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
            timeout = static_cast<int>(std::max<long long>(0, left));
        }
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR) {
            return;
        }
        if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
            return;
        }
        const Clock::time_point now = Clock::now();
        if (ready > 0 && (fds[0].revents & POLLIN) != 0 && ReadChanges()) {
            if (!pending) {
                pending = true;
                first = now;
            }
            last = now;
        }
        if (pending && (now >= last + kQuiet || now >= first + kLongestBurst)) {
            pending = false;
            m_wake();
        }
    }
}
