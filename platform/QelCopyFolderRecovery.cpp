#include "platform/QelCopyFolderRecovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sstream>

#include "platform/FdIo.h"
#include "platform/LastError.h"
#include "platform/QelLeftovers.h"

namespace QelCopyFolderRecovery {
namespace {

constexpr const char* kJournalSuffix = ".qeljournal";
constexpr const char* kMarkerName = ".qelmove.qeljournal";
constexpr const char* kMagic = "qeljournal 1";

std::string Parent(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') {
        p.pop_back();
    }
    const auto cut = p.find_last_of('/');
    return cut == std::string::npos ? "." : cut == 0 ? "/" : p.substr(0, cut);
}

std::string Base(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') {
        p.pop_back();
    }
    const auto cut = p.find_last_of('/');
    return cut == std::string::npos ? p : p.substr(cut + 1);
}

std::uint64_t Checksum(std::string_view text) {
    std::uint64_t h = 1469598103934665603ULL;  // FNV-1a
    for (const char c : text) {
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    return h;
}

// A field without blanks: bytes that are blanks, controls or '%' as %XX.
std::string Field(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == '%' || c == 0x7F) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out.empty() ? std::string("%") : out;  // "%" alone: the empty field
}

int Hex(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

bool Unfield(const std::string& field, std::string& out) {
    out.clear();
    if (field == "%") {
        return true;
    }
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            out += field[i];
            continue;
        }
        if (i + 2 >= field.size() + 0 || Hex(field[i + 1]) < 0 || Hex(field[i + 2]) < 0) {
            return false;
        }
        out += static_cast<char>(Hex(field[i + 1]) * 16 + Hex(field[i + 2]));
        i += 2;
    }
    return true;
}

std::string Serialize(const Plan& plan) {
    std::ostringstream out;
    out << kMagic << "\n";
    out << "mode " << (plan.move ? "move" : "copy") << "\n";
    out << "run " << Field(plan.runId) << "\n";
    out << "source " << Field(plan.sourceDir) << "\n";
    out << "dest " << Field(plan.destDir) << "\n";
    out << "descriptor " << Field(plan.destDescriptor) << " " << (plan.hadDestDescriptor ? 1 : 0) << " "
        << Field(plan.destDescriptorBytes) << "\n";
    out << "sourcedescriptor " << Field(plan.sourceDescriptor) << " " << Field(plan.sourceDescriptorBytes)
        << "\n";
    for (const std::string& dir : plan.dirs) {
        out << "dir " << Field(dir) << "\n";
    }
    for (const Plan::File& f : plan.files) {
        out << "file " << Field(f.source) << " " << Field(f.dest) << " " << (f.sourceExisted ? 1 : 0) << " "
            << (f.destExisted ? 1 : 0) << "\n";
    }
    std::string text = out.str();
    char end[40];
    std::snprintf(end, sizeof end, "end %016llx\n", static_cast<unsigned long long>(Checksum(text)));
    return text + end;
}

bool Parse(const std::string& text, Plan& plan) {
    const auto endAt = text.rfind("end ");
    if (text.rfind(kMagic, 0) != 0 || endAt == std::string::npos || text.back() != '\n') {
        return false;
    }
    char expected[40];
    std::snprintf(expected, sizeof expected, "end %016llx\n",
                  static_cast<unsigned long long>(Checksum(std::string_view(text).substr(0, endAt))));
    if (text.compare(endAt, std::string::npos, expected) != 0) {
        return false;
    }
    std::istringstream in(text.substr(0, endAt));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        std::vector<std::string> fields;
        words >> kind;
        for (std::string w; words >> w;) {
            std::string value;
            if (!Unfield(w, value)) {
                return false;
            }
            fields.push_back(value);
        }
        const auto need = [&](std::size_t n) { return fields.size() == n; };
        if (kind == "mode" && need(1)) {
            plan.move = fields[0] == "move";
        } else if (kind == "run" && need(1)) {
            plan.runId = fields[0];
        } else if (kind == "source" && need(1)) {
            plan.sourceDir = fields[0];
        } else if (kind == "dest" && need(1)) {
            plan.destDir = fields[0];
        } else if (kind == "descriptor" && need(3)) {
            plan.destDescriptor = fields[0];
            plan.hadDestDescriptor = fields[1] == "1";
            plan.destDescriptorBytes = fields[2];
        } else if (kind == "sourcedescriptor" && need(2)) {
            plan.sourceDescriptor = fields[0];
            plan.sourceDescriptorBytes = fields[1];
        } else if (kind == "dir" && need(1)) {
            plan.dirs.push_back(fields[0]);
        } else if (kind == "file" && need(4)) {
            plan.files.push_back({fields[0], fields[1], fields[2] == "1", fields[3] == "1"});
        } else {
            return false;
        }
    }
    return !plan.runId.empty() && !plan.destDir.empty();
}

bool ReadAll(int fd, std::string& text) {
    text.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

bool IsOwned(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
}

bool Exists(const std::string& path, struct stat* st = nullptr) {
    struct stat local {};
    return ::lstat(path.c_str(), st != nullptr ? st : &local) == 0;
}

void SyncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Makes the missing directories above `path`.
void MakeParents(const std::string& path) {
    const std::string parent = Parent(path);
    if (parent == path || Exists(parent)) {
        return;
    }
    MakeParents(parent);
    ::mkdir(parent.c_str(), 0777);
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::string current;
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in >= 0) {
        const bool same = ReadAll(in, current) && current == bytes;
        ::close(in);
        if (same) {
            return true;
        }
    }
    const std::string temp = QelLeftovers::TemporaryName(path);
    const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        return false;
    }
    const bool written = FdIo::WriteFully(out, bytes.data(), bytes.size()) && ::fsync(out) == 0;
    ::close(out);
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// Renames `from` to `to`; across file systems (a move to another disk), copies it under a
// temporary name beside `to`, flushed, renames that in and then removes `from`.
bool MoveBack(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) {
        return true;
    }
    if (errno != EXDEV) {
        return false;
    }
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) {
        return false;
    }
    std::string bytes;
    const bool read = ReadAll(in, bytes);
    ::close(in);
    if (!read || !WriteBytes(to, bytes)) {
        return false;
    }
    return ::unlink(from.c_str()) == 0 || errno == ENOENT;
}

// The roll-back itself; every step tests what is there, so that it can be done again.
bool RollBack(const Plan& plan, std::string& detail) {
    bool ok = true;
    const auto fail = [&](const std::string& what, const std::string& path) {
        if (ok) {
            detail = what + " " + path + ": " + std::strerror(errno);
        }
        ok = false;
    };
    for (auto it = plan.files.rbegin(); it != plan.files.rend(); ++it) {
        const Plan::File& f = *it;
        struct stat src {};
        struct stat dst {};
        const bool atSource = Exists(f.source, &src);
        const bool atDest = f.source != f.dest && Exists(f.dest, &dst);
        if (plan.move && f.sourceExisted && !atSource && atDest) {
            MakeParents(f.source);
            if (!MoveBack(f.dest, f.source)) {
                fail("cannot move back", f.dest);
                continue;
            }
        } else if (atDest && !f.destExisted && (atSource || dst.st_size == 0)) {
            // A copy, a placeholder or a file half moved across file systems: the source holds it.
            if (::unlink(f.dest.c_str()) != 0 && errno != ENOENT) {
                fail("cannot remove", f.dest);
            }
        }
        const std::string aside = AsideOf(f.dest, plan.runId);
        if (Exists(aside) && ::rename(aside.c_str(), f.dest.c_str()) != 0) {
            fail("cannot restore", aside);
        }
        // A placeholder that locking made at the source for a missing name.
        if (!f.sourceExisted && Exists(f.source, &src) && S_ISREG(src.st_mode) && src.st_size == 0) {
            ::unlink(f.source.c_str());
        }
    }
    if (!plan.sourceDescriptor.empty() && plan.move && Exists(plan.sourceDescriptor) &&
        !WriteBytes(plan.sourceDescriptor, plan.sourceDescriptorBytes)) {
        fail("cannot restore", plan.sourceDescriptor);
    }
    if (plan.hadDestDescriptor) {
        if (!WriteBytes(plan.destDescriptor, plan.destDescriptorBytes)) {
            fail("cannot restore", plan.destDescriptor);
        }
    } else if (Exists(plan.destDescriptor) && (plan.move ? Exists(plan.sourceDescriptor) : true)) {
        ::unlink(plan.destDescriptor.c_str());
    }
    for (auto it = plan.dirs.rbegin(); it != plan.dirs.rend(); ++it) {
        ::rmdir(it->c_str());  // only when empty
    }
    return ok;
}

}  // namespace

std::string AsideOf(const std::string& dest, const std::string& runId) {
    return Parent(dest) + "/.qelcopy-" + runId + "-" + Base(dest);
}

std::string JournalOf(const std::string& destDir) {
    return Parent(destDir) + "/." + Base(destDir) + kJournalSuffix;
}

std::string MarkerOf(const std::string& sourceDir) {
    std::string dir = sourceDir;
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    return dir + "/" + kMarkerName;
}

bool IsJournalName(const std::string& name) {
    const std::size_t n = std::strlen(kJournalSuffix);
    return name.size() > n && name[0] == '.' && name.compare(name.size() - n, n, kJournalSuffix) == 0;
}

Journal::~Journal() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool Journal::Write(const Plan& plan) {
    m_path = JournalOf(plan.destDir);
    m_destDir = plan.destDir;
    const std::string text = Serialize(plan);
    const std::string temp = QelLeftovers::TemporaryName(m_path);
    const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    const bool ok = QelLeftovers::TakeOwnerLock(fd) && FdIo::WriteFully(fd, text.data(), text.size()) &&
                    ::fdatasync(fd) == 0 && ::rename(temp.c_str(), m_path.c_str()) == 0;
    if (!ok) {
        const int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = err;
        return false;
    }
    m_fd = fd;
    if (plan.move) {
        m_marker = MarkerOf(plan.sourceDir);
        const int marker = ::open(m_marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (marker < 0 || !FdIo::WriteFully(marker, m_path.data(), m_path.size()) ||
            ::fdatasync(marker) != 0) {
            const int err = errno;
            if (marker >= 0) {
                ::close(marker);
            }
            Remove();
            errno = err;
            return false;
        }
        ::close(marker);
        SyncDirectory(plan.sourceDir);
    }
    SyncDirectory(Parent(m_path));
    return true;
}

bool Journal::Commit() {
    if (m_fd < 0) {
        return true;
    }
    // The data first: a power cut after the journal is gone must find every file whole.
    const int dir = ::open(m_destDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool flushed = dir >= 0 && ::syncfs(dir) == 0;
    if (dir >= 0) {
        ::close(dir);
    }
    if (!flushed) {
        return false;
    }
    Remove();
    return true;
}

void Journal::Discard() {
    if (m_fd >= 0) {
        Remove();
    }
}

void Journal::Remove() {
    ::unlink(m_path.c_str());
    SyncDirectory(Parent(m_path));
    if (!m_marker.empty()) {
        ::unlink(m_marker.c_str());
        m_marker.clear();
    }
    ::close(m_fd);
    m_fd = -1;
}

Result Recover(const std::string& folderDir) {
    Result result;
    std::string journal = JournalOf(folderDir);
    if (!Exists(journal)) {
        const std::string marker = MarkerOf(folderDir);
        const int fd = ::open(marker.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            return result;
        }
        const bool read = ReadAll(fd, journal);
        ::close(fd);
        if (!read || !Exists(journal)) {
            // The move's journal is gone: it committed or was rolled back; the marker is stale.
            ::unlink(marker.c_str());
            return result;
        }
    }
    result.journal = journal;
    const int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        result.outcome = Outcome::Failed;
        result.detail = journal + ": " + std::strerror(errno);
        return result;
    }
    std::string text;
    Plan plan;
    const bool owned = IsOwned(fd);
    const bool parsed = !owned && ReadAll(fd, text) && Parse(text, plan);
    ::close(fd);
    if (owned) {
        result.outcome = Outcome::Alive;
        return result;
    }
    if (!parsed) {
        result.outcome = Outcome::Damaged;
        result.detail = journal;
        return result;
    }
    if (!RollBack(plan, result.detail)) {
        result.outcome = Outcome::Failed;
        return result;
    }
    if (plan.move) {
        ::unlink(MarkerOf(plan.sourceDir).c_str());
    }
    ::unlink(journal.c_str());
    SyncDirectory(Parent(journal));
    result.outcome = Outcome::RolledBack;
    return result;
}

unsigned ErrorOf(Outcome outcome) {
    switch (outcome) {
        case Outcome::Nothing:
        case Outcome::RolledBack:
            return 0;
        case Outcome::Alive:
            return ERROR_SHARING_VIOLATION;
        case Outcome::Damaged:
            return ERROR_FILE_CORRUPT;
        case Outcome::Failed:
            break;
    }
    return ERROR_ACCESS_DENIED;
}

bool Pending(const std::string& folderDir) {
    return Exists(JournalOf(folderDir)) || Exists(MarkerOf(folderDir));
}

}  // namespace QelCopyFolderRecovery
