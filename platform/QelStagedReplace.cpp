/*
 * Replaces several entries of one directory as a group, undoing the whole group when a step fails.
 * The order of calls is Begin, Stage for each name, creating the new entry at each returned path,
 * then Commit. The new entries wait in a staging directory inside the target directory, so plain
 * renames can swap them with the old ones. A plan flushed to disk before the first rename tells
 * RollBack what to undo, even after a crash, and renaming that plan to the done mark settles the
 * commit.
 */
#include "platform/QelStagedReplace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/QelLeftovers.h"

namespace {

using FdIo::UniqueFd;

constexpr const char* kPlan = "/plan";
constexpr const char* kDone = "/done";

struct RenameHook {
    std::function<void(int)> hook;
    int next = 0;
};

RenameHook& TheHook() {
    static RenameHook hook;
    return hook;
}

// rename(2) and renameat2(2) with RENAME_NOREPLACE, after the test seam.
int Rename(const std::string& from, const std::string& to, bool noReplace = false) {
    // The hook runs before the rename and gets its running number, which counts the renames of a
    // rollback as well.
    if (RenameHook& seam = TheHook(); seam.hook) {
        seam.hook(seam.next++);
    }
    return noReplace ? ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE)
                     : ::rename(from.c_str(), to.c_str());
}

// lstat does not follow links, so a symbolic link with a missing target still counts as present.
bool Present(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

void Flush(const std::string& directory) {
    UniqueFd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0) {
        ::fsync(fd.Get());
    }
}

std::string NewEntry(const std::string& staging, std::size_t k) {
    return staging + "/new-" + std::to_string(k);
}

std::string OldEntry(const std::string& staging, std::size_t k) {
    return staging + "/old-" + std::to_string(k);
}

// One name of the directory: no separator, not "." or "..".
bool PlainName(const std::string& name) {
    // Names are appended to the directory's path, so a separator or ".." would lead outside it.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The plan: for each entry, '1' when it existed or '0', its name, a NUL.
struct PlanEntry {
    bool existed;
    std::string name;
};

// An existing "a" and a new "b" are written as 1a, NUL, 0b, NUL. The file is synced first and then
// its directory, so that both the bytes and the name are on disk before Commit renames anything.
bool WritePlan(const std::string& staging, const std::vector<PlanEntry>& entries) {
    std::string bytes;
    for (const PlanEntry& entry : entries) {
        bytes += entry.existed ? '1' : '0';
        bytes += entry.name;
        bytes += '\0';
    }
    UniqueFd fd(::open((staging + kPlan).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.Get() < 0 || !FdIo::WriteFully(fd.Get(), bytes.data(), bytes.size()) || ::fsync(fd.Get()) != 0) {
        return false;
    }
    Flush(staging);
    return true;
}

// The entries of a plan; an entry cut short by a crash is no entry (nothing was renamed before
// the plan was complete on the disk).
std::vector<PlanEntry> ReadPlan(const std::string& staging) {
    std::ifstream in(staging + kPlan, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<PlanEntry> entries;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find('\0', at);
        if (end == std::string::npos) {
            break;
        }
        entries.push_back({bytes[at] == '1', bytes.substr(at + 1, end - at - 1)});
        at = end + 1;
    }
    return entries;
}

}  // namespace

QelStagedReplace::QelStagedReplace(std::string directory) : m_directory(std::move(directory)) {}

// After a commit this deletes the old entries moved aside. An empty m_staging means there is
// nothing to delete, or that a failed rollback left entries there that must be kept.
QelStagedReplace::~QelStagedReplace() {
    if (!m_staging.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_staging, ec);
    }
}

int QelStagedReplace::Begin() {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string staging = QelLeftovers::TemporaryName(m_directory + "/staging");
        if (::mkdir(staging.c_str(), 0700) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            return errno;
        }
        m_lock.Reset(::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // Comparing inodes shows whether the name still leads to the directory that was locked;
        // m_staging is set only then, so the destructor cannot remove a directory that is not
        // ours.
        struct stat opened {};
        struct stat named {};
        if (m_lock.Get() >= 0 && QelLeftovers::TakeOwnerLock(m_lock.Get()) &&
            ::fstat(m_lock.Get(), &opened) == 0 && ::lstat(staging.c_str(), &named) == 0 &&
            opened.st_ino == named.st_ino) {
            m_staging = staging;
            return 0;
        }
        // A sweep took the new directory for a leftover before its lock was on: another name.
        m_lock.Reset();
    }
    return EEXIST;
}

// Only records the name; the caller creates the entry at the returned path. The position in
// m_names numbers the new entry, the old entry and the plan entry, so the order must not change.
std::string QelStagedReplace::Stage(const std::string& name) {
    m_names.push_back(name);
    return NewEntry(m_staging, m_names.size() - 1);
}

int QelStagedReplace::Commit() {
    std::vector<PlanEntry> plan;
    // All names and staged entries are checked before anything moves, so a refusal here leaves the
    // directory as it was.
    for (std::size_t k = 0; k < m_names.size(); ++k) {
        if (!PlainName(m_names[k])) {
            return EINVAL;
        }
        if (!Present(NewEntry(m_staging, k))) {
            return ENOENT;
        }
        plan.push_back({Present(m_directory + "/" + m_names[k]), m_names[k]});
    }
    if (!WritePlan(m_staging, plan)) {
        return errno != 0 ? errno : EIO;
    }
    for (std::size_t k = 0; k < plan.size(); ++k) {
        const std::string target = m_directory + "/" + plan[k].name;
        // An existing entry is moved aside before the new one takes its name. The second rename
        // refuses to replace, so an entry that someone else created meanwhile is not overwritten
        // and the commit fails instead.
        if ((plan[k].existed && Rename(target, OldEntry(m_staging, k)) != 0) ||
            Rename(NewEntry(m_staging, k), target, true) != 0) {
            // Saved first, because the calls in RollBack can change errno.
            const int error = errno;
            if (!RollBack(m_staging)) {
                // What could not be put back stays in the staging directory, for the sweep.
                m_staging.clear();
            }
            return error;
        }
    }
    Flush(m_directory);
    // This rename is the turning point: before it RollBack undoes the entries, after it RollBack
    // leaves them alone. The directory is flushed first so that the mark does not reach the disk
    // ahead of the renames it vouches for.
    if (Rename(m_staging + kPlan, m_staging + kDone) != 0) {
        const int error = errno;
        if (!RollBack(m_staging)) {
            m_staging.clear();
        }
        return error;
    }
    Flush(m_staging);
    return 0;
}

// Works from the staging path and the files in it, without the object's list of names. True means
// nothing is left to put back.
bool QelStagedReplace::RollBack(const std::string& staging) {
    if (Present(staging + kDone)) {
        return true;
    }
    const std::string directory = staging.substr(0, staging.rfind('/'));
    const std::vector<PlanEntry> plan = ReadPlan(staging);
    bool ok = true;
    for (std::size_t k = plan.size(); k-- > 0;) {
        if (!PlainName(plan[k].name)) {
            ok = false;
            continue;
        }
        // The files present show how far an entry got. If the commit stopped between its two
        // renames, both the staged and the old entry exist, so only the old one moves back; an
        // entry not yet reached needs neither rename.
        const std::string target = directory + "/" + plan[k].name;
        const std::string staged = NewEntry(staging, k);
        const std::string old = OldEntry(staging, k);
        // The new entry back where it was staged (it is missing there once placed), then the old
        // one back under its name.
        if (!Present(staged) && Rename(target, staged) != 0 && errno != ENOENT) {
            ok = false;
            continue;
        }
        if (plan[k].existed && Present(old) && Rename(old, target, true) != 0) {
            ok = false;
        }
    }
    Flush(directory);
    return ok;
}

// Numbering restarts at 0 with each new hook; an empty function switches the hook off.
void QelStagedReplace::SetRenameHook(std::function<void(int rename)> hook) {
    TheHook() = {std::move(hook), 0};
}
