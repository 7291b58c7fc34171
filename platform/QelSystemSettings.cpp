#include "platform/QelSystemSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

#include "foundation/CaseFolding.h"
#include "foundation/QelResources.h"
#include "platform/FdIo.h"
#include "platform/QelLeftovers.h"
#include "platform/QelTemporaryFile.h"

namespace QelSystemSettings {

namespace {

constexpr std::size_t kMaxSize = 1 << 20;
constexpr unsigned kIgnoredMessage = 30190;  // "%s ignored: %s"
constexpr unsigned kProblemTexts = 30191;    // the problems, in the order of Problem from kNotRegular

struct Location {
    std::mutex mutex;
    std::string path = kDefaultPath;
    uid_t owner = 0;
    std::set<std::string> warned;
};

Location& Where() {
    static Location location;
    return location;
}

struct Contents {
    Problem problem = Problem::kMissing;
    std::string text;
};

Contents Load(const std::string& path, uid_t owner) {
    Contents contents;
    // Non-blocking, so that a named pipe put in its place cannot hang the application.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        contents.problem = errno == ENOENT || errno == ENOTDIR ? Problem::kMissing : Problem::kUnreadable;
        return contents;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        contents.problem = Problem::kUnreadable;
    } else if (!S_ISREG(st.st_mode)) {
        contents.problem = Problem::kNotRegular;
    } else if (st.st_uid != owner) {
        contents.problem = Problem::kWrongOwner;
    } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        contents.problem = Problem::kWritableByOthers;
    } else {
        contents.problem = Problem::kNone;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
            if (n < 0 || contents.text.size() > kMaxSize) {
                contents.problem = Problem::kUnreadable;
                contents.text.clear();
                break;
            }
            contents.text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return contents;
}

void Warn(const std::string& path, Problem problem) {
    {
        Location& where = Where();
        const std::lock_guard<std::mutex> lock(where.mutex);
        if (!where.warned.insert(path).second) {
            return;
        }
    }
    const unsigned why =
        kProblemTexts + static_cast<unsigned>(problem) - static_cast<unsigned>(Problem::kNotRegular);
    const Chaine message = Chaine::FormatResource(kIgnoredMessage, Chaine::FromUtf8(path), Chaine::Load(why));
    std::fprintf(stderr, "qel: %s\n", message.ToUtf8().c_str());
}

std::string Trimmed(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) {
        return std::string();
    }
    const std::size_t end = text.find_last_not_of(" \t\r");
    return std::string(text.substr(begin, end - begin + 1));
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (CaseFolding::Fold(static_cast<unsigned char>(a[i])) !=
            CaseFolding::Fold(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The name of a setting line, empty for comments and blank lines.
std::string NameOf(std::string_view line, std::string* value = nullptr) {
    const std::string trimmed = Trimmed(line);
    const std::size_t equals = trimmed.find('=');
    if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';' || equals == std::string::npos) {
        return std::string();
    }
    if (value != nullptr) {
        *value = Trimmed(std::string_view(trimmed).substr(equals + 1));
    }
    return Trimmed(std::string_view(trimmed).substr(0, equals));
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool Fail(int* error, int code) {
    if (error != nullptr) {
        *error = code;
    }
    return false;
}

}  // namespace

void SetLocation(const std::string& path, uid_t owner) {
    Location& where = Where();
    const std::lock_guard<std::mutex> lock(where.mutex);
    where.path = path;
    where.owner = owner;
}

void ResetLocation() {
    SetLocation(kDefaultPath, 0);
}

std::string Path() {
    Location& where = Where();
    const std::lock_guard<std::mutex> lock(where.mutex);
    return where.path;
}

uid_t ExpectedOwner() {
    Location& where = Where();
    const std::lock_guard<std::mutex> lock(where.mutex);
    return where.owner;
}

Problem Check() {
    return Load(Path(), ExpectedOwner()).problem;
}

std::optional<Chaine> Text(std::string_view name) {
    const std::string path = Path();
    const Contents contents = Load(path, ExpectedOwner());
    if (contents.problem != Problem::kNone) {
        if (contents.problem != Problem::kMissing) {
            Warn(path, contents.problem);
        }
        return std::nullopt;
    }
    std::optional<Chaine> found;
    for (const std::string& line : SplitLines(contents.text)) {
        std::string value;
        if (SameName(NameOf(line, &value), name)) {
            found = Chaine::FromUtf8(value);  // the last one wins, as in the registry's imports
        }
    }
    return found;
}

std::optional<bool> Flag(std::string_view name) {
    const std::optional<Chaine> text = Text(name);
    if (!text) {
        return std::nullopt;
    }
    for (const char* yes : {"1", "true", "yes", "on"}) {
        if (text->EqualsNoCase(yes)) {
            return true;
        }
    }
    for (const char* no : {"0", "false", "no", "off"}) {
        if (text->EqualsNoCase(no)) {
            return false;
        }
    }
    return std::nullopt;
}

bool Write(std::string_view name, const std::optional<Chaine>& value, int* error) {
    const std::string path = Path();
    const uid_t owner = ExpectedOwner();
    const uid_t me = ::geteuid();
    if (me != 0 && me != owner) {
        return Fail(error, EACCES);
    }
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    if (::mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST) {
        return Fail(error, errno);
    }
    const Contents old = Load(path, owner);
    std::string text;
    bool written = false;
    for (const std::string& line : SplitLines(old.problem == Problem::kNone ? old.text : std::string())) {
        if (!SameName(NameOf(line), name)) {
            text += line + "\n";
        } else if (value && !written) {
            text += std::string(name) + " = " + value->ToUtf8() + "\n";
            written = true;
        }
    }
    if (value && !written) {
        text += std::string(name) + " = " + value->ToUtf8() + "\n";
    }
    // Written unnamed beside the file and put in its place once on the disk: a kill leaves the
    // old file whole and nothing else (what one left between naming and renaming goes first).
    QelLeftovers::Sweep(directory, false);
    QelTemporaryFile file(path, 0644, true);
    if (file.Fd() < 0) {
        return Fail(error, file.Error());
    }
    if (!FdIo::WriteFully(file.Fd(), text.data(), text.size()) ||
        (me == 0 && ::fchown(file.Fd(), owner, 0) != 0) || ::fsync(file.Fd()) != 0) {
        return Fail(error, errno);
    }
    if (const int failure = file.Commit(path, false, QelTemporaryFile::Durability::DataAndName);
        failure != 0) {
        return Fail(error, failure);
    }
    return true;
}

}  // namespace QelSystemSettings
