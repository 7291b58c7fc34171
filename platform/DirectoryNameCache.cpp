#include "platform/DirectoryNameCache.h"

#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/utsname.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <deque>
#include <list>
#include <mutex>
#include <unordered_map>

#include "foundation/CaseFolding.h"
#include "foundation/CodePage.h"

namespace DirectoryNameCache {
namespace {

constexpr std::size_t kDirectories = 8;

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool SameState(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && SameTime(a.st_mtim, b.st_mtim) &&
           SameTime(a.st_ctim, b.st_ctim);
}

std::string Folded(std::string bytes) {
    for (char& c : bytes) {
        c = static_cast<char>(CaseFolding::Fold(static_cast<unsigned char>(c)));
    }
    return bytes;
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

struct Directory {
    struct stat status {};
    std::unordered_map<std::string, std::vector<std::string>> byKey;

    // A name that replaced an entry of the same name is there once.
    void Add(std::string_view name) {
        if (const auto key = EntryKey(name)) {
            std::vector<std::string>& names = byKey[*key];
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                names.emplace_back(name);
            }
        }
    }
    void Remove(std::string_view name) {
        const auto key = EntryKey(name);
        const auto it = key ? byKey.find(*key) : byKey.end();
        if (it == byKey.end()) {
            return;
        }
        std::vector<std::string>& names = it->second;
        names.erase(std::remove(names.begin(), names.end(), name), names.end());
        if (names.empty()) {
            byKey.erase(it);
        }
    }
};

bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Linux gives the directories of these file systems fine-grained ("multigrain") times from
// 6.13 on: a change that follows a reading of the times always gets a later time.
bool FineGrainedTimes(const std::string& directory) {
    static const bool kernel = [] {
        utsname u{};
        int major = 0;
        int minor = 0;
        return ::uname(&u) == 0 && std::sscanf(u.release, "%d.%d", &major, &minor) == 2 &&
               (major > 6 || (major == 6 && minor >= 13));
    }();
    struct statfs fs {};
    if (!kernel || ::statfs(directory.c_str(), &fs) != 0) {
        return false;
    }
    switch (static_cast<unsigned long>(fs.f_type)) {
        case EXT4_SUPER_MAGIC:
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
            return true;
        default:
            return false;
    }
}

// The most recently used first.
class Cache {
public:
    std::mutex mutex;

    // Whether any later change of the directory will change the times read in `status` (taken
    // just before): with fine-grained times always; with times from the coarse clock only when
    // they are older than its current tick, since a change within that tick keeps them.
    bool TimesWillChange(const std::string& directory, const struct stat& status) {
        const auto known = m_fineTimes.find(status.st_dev);
        const bool fine = known != m_fineTimes.end()
                              ? known->second
                              : (m_fineTimes[status.st_dev] = FineGrainedTimes(directory));
        if (fine) {
            return true;
        }
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        return Before(status.st_mtim, now) && Before(status.st_ctim, now);
    }

    Directory* Get(const struct stat& status) {
        for (auto it = m_directories.begin(); it != m_directories.end(); ++it) {
            if (it->status.st_dev == status.st_dev && it->status.st_ino == status.st_ino) {
                m_directories.splice(m_directories.begin(), m_directories, it);
                return &m_directories.front();
            }
        }
        return nullptr;
    }
    Directory& Put(const struct stat& status) {
        if (Directory* d = Get(status)) {
            *d = Directory();
            d->status = status;
            return *d;
        }
        if (m_directories.size() >= kDirectories) {
            m_directories.pop_back();
        }
        m_directories.emplace_front();
        m_directories.front().status = status;
        return m_directories.front();
    }

private:
    std::list<Directory> m_directories;
    std::unordered_map<dev_t, bool> m_fineTimes;
};

Cache& TheCache() {
    static Cache* cache = new Cache();  // used until exit
    return *cache;
}

}  // namespace

std::string WantedKey(std::string_view utf8Name) {
    // A wanted name that Windows-1252 cannot hold gets the empty key, which no entry has.
    return EntryKey(utf8Name).value_or(std::string());
}

std::optional<std::string> EntryKey(std::string_view utf8Name) {
    if (IsAscii(utf8Name)) {
        return Folded(std::string(utf8Name));
    }
    // Names are compared composed, so that "Socie\u0301te\u0301" on disk is "Société". A name
    // that Windows-1252 cannot hold must never match, or "??" would designate any
    // two-character name of another script.
    auto bytes = CodePage::Utf8To1252Exact(utf8Name);
    if (!bytes) {
        return std::nullopt;
    }
    return Folded(std::move(*bytes));
}

namespace {

// The directories this process created last, by device and inode.
class CreatedDirectories {
public:
    static constexpr std::size_t kKept = 256;
    void Add(const struct stat& status) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_kept.size() >= kKept) {
            m_kept.pop_front();
        }
        m_kept.emplace_back(status.st_dev, status.st_ino);
    }
    bool Has(const struct stat& status) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::find(m_kept.rbegin(), m_kept.rend(), std::make_pair(status.st_dev, status.st_ino)) !=
               m_kept.rend();
    }

private:
    std::mutex m_mutex;
    std::deque<std::pair<dev_t, ino_t>> m_kept;
};

CreatedDirectories& Created() {
    static CreatedDirectories* created = new CreatedDirectories();  // used until exit
    return *created;
}

}  // namespace

bool TrustsMisses(const struct stat& status) {
    return Created().Has(status);
}

void NoteCreated(const std::string& directory) {
    struct stat status {};
    if (::stat(directory.c_str(), &status) == 0) {
        Created().Add(status);
    }
}

std::optional<std::vector<std::string>> Find(const struct stat& status, const std::string& key) {
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    const Directory* d = cache.Get(status);
    if (d == nullptr || !SameState(d->status, status)) {
        return std::nullopt;
    }
    const auto it = d->byKey.find(key);
    return it == d->byKey.end() ? std::vector<std::string>() : it->second;
}

void Remember(const std::string& directory, const struct stat& status,
              const std::vector<std::string>& entries) {
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (!cache.TimesWillChange(directory, status)) {
        return;  // a change could go unseen: read again next time
    }
    Directory& d = cache.Put(status);
    for (const std::string& name : entries) {
        d.Add(name);
    }
}

namespace {

bool StatusBefore(const std::string& directory, struct stat& status) {
    return ::stat(directory.empty() ? "." : directory.c_str(), &status) == 0;
}

// Changes of this process under way (between a Change's or a Move's construction and its end),
// and how many have begun or ended. A note trusts the times seen after its change only when no
// other change of this process ran at any moment of its own: one that ran, even one that ended
// meanwhile, is in those times but perhaps in no note (the names may have been remembered, from
// a reading older than it, only once it had ended), so the note then forgets the directory.
std::atomic<int> g_changesUnderWay{0};
std::atomic<unsigned> g_changeEvents{0};

// Gives the events count that AloneSince compares with.
unsigned BeginChange() {
    g_changesUnderWay.fetch_add(1);
    return g_changeEvents.fetch_add(1) + 1;
}

void EndChange() {
    g_changeEvents.fetch_add(1);
    g_changesUnderWay.fetch_sub(1);
}

bool AloneSince(unsigned events) {
    return g_changesUnderWay.load() == 1 && g_changeEvents.load() == events;
}

// Applies `change` to the remembered names of `directory` when they were valid right before
// this process changed it (`before`, taken once the change began with `events`), and keeps
// them valid.
template <class ChangeFn>
void Note(const std::string& directory, const struct stat& before, unsigned events, ChangeFn change) {
    const int savedErrno = errno;
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    Directory* d = cache.Get(before);
    struct stat after {};
    if (d == nullptr || !SameState(d->status, before) || !StatusBefore(directory, after)) {
        // Not remembered, or changed by someone else meanwhile: read again next time.
    } else if (!AloneSince(events) || !cache.TimesWillChange(directory, after)) {
        d->status = {};  // forgotten: a change could go unseen
    } else {
        change(*d);
        d->status = after;
    }
    errno = savedErrno;
}

void NoteAdded(const std::string& directory, const struct stat& before, unsigned events,
               std::string_view name) {
    Note(directory, before, events, [&](Directory& d) { d.Add(name); });
}

void NoteRemoved(const std::string& directory, const struct stat& before, unsigned events,
                 std::string_view name) {
    Note(directory, before, events, [&](Directory& d) { d.Remove(name); });
}

}  // namespace

namespace {

// The directory and the name of the entry at `path`.
void Split(const std::string& path, std::string& directory, std::string& name) {
    const auto slash = path.rfind('/');
    directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Change::Change(const std::string& path) {
    Split(path, m_directory, m_name);
    m_events = BeginChange();
    m_known = StatusBefore(m_directory, m_before);
}

Change::~Change() {
    EndChange();
}

void Change::Added() const {
    if (m_known) {
        NoteAdded(m_directory, m_before, m_events, m_name);
    }
}

void Change::Removed() const {
    if (m_known) {
        NoteRemoved(m_directory, m_before, m_events, m_name);
    }
}

void Change::Renamed(std::string_view to) const {
    if (m_known) {
        Note(m_directory, m_before, m_events, [&](Directory& d) {
            d.Remove(m_name);
            d.Add(to);
        });
    }
}

// One change under way, for both directories: a move counts once against the changes of other
// threads.
Move::Move(const std::string& from, const std::string& to) {
    Split(from, m_fromDirectory, m_fromName);
    Split(to, m_toDirectory, m_toName);
    m_events = BeginChange();
    m_fromKnown = StatusBefore(m_fromDirectory, m_fromBefore);
    m_toKnown = StatusBefore(m_toDirectory, m_toBefore);
}

Move::~Move() {
    EndChange();
}

void Move::Moved() const {
    if (m_fromKnown && m_toKnown && m_fromBefore.st_dev == m_toBefore.st_dev &&
        m_fromBefore.st_ino == m_toBefore.st_ino) {
        Note(m_fromDirectory, m_fromBefore, m_events, [&](Directory& d) {
            d.Remove(m_fromName);
            d.Add(m_toName);
        });
        return;
    }
    if (m_fromKnown) {
        NoteRemoved(m_fromDirectory, m_fromBefore, m_events, m_fromName);
    }
    if (m_toKnown) {
        NoteAdded(m_toDirectory, m_toBefore, m_events, m_toName);
    }
}

}  // namespace DirectoryNameCache
