#include "platform/QelDirectorySearch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "foundation/CodePage.h"
#include "platform/LastError.h"
#include "platform/NativePath.h"
#include "platform/QelOpenFileLimit.h"
#include "platform/WildcardMatch.h"

// The directory read straight from its descriptor: a DIR stream would look at the directory
// once more on opening it, for a buffer size that this fixed buffer makes useless.
struct QelDirectorySearch::State {
    int fd = -1;
    std::string pattern;  // Windows-1252
    alignas(dirent64) char buffer[32768];
    std::size_t used = 0;
    std::size_t filled = 0;

    ~State() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    bool Open(const char* path) {
        fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_DIRECTORY);
        return fd >= 0;
    }
    // The next entry, or null at the end (errno 0) or on a failure (errno set).
    const dirent64* Next() {
        if (used >= filled) {
            const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
            if (n <= 0) {
                return nullptr;
            }
            filled = static_cast<std::size_t>(n);
            used = 0;
        }
        const auto* e = reinterpret_cast<const dirent64*>(buffer + used);
        used += e->d_reclen;
        return e;
    }
};

QelDirectorySearch::QelDirectorySearch() = default;
QelDirectorySearch::~QelDirectorySearch() = default;

bool QelDirectorySearch::Matches(std::string_view pattern, std::string_view name) noexcept {
    if (WildcardMatch::Matches(pattern, name)) {
        return true;
    }
    // As on Windows, a final ".*" also matches a name without extension ("*.*" matches all).
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
           name.find('.') == std::string_view::npos &&
           WildcardMatch::Matches(pattern.substr(0, pattern.size() - 2), name);
}

bool QelDirectorySearch::FindFirst(const Chaine& pathWithPattern) {
    Close();
    QelOpenFileLimit::RaiseOnce();
    const std::string_view whole = pathWithPattern.View();
    const auto cut = whole.find_last_of("\\/");
    const std::string_view pattern = cut == std::string_view::npos ? whole : whole.substr(cut + 1);
    if (pattern.empty()) {
        return QelFail(ERROR_FILE_NOT_FOUND);
    }
    auto state = std::make_unique_for_overwrite<State>();  // the buffer needs no clearing
    if (cut == std::string_view::npos) {
        state->Open(".");
    } else {
        std::string directory;
        NativePath::CallOnNative(Chaine(whole.substr(0, cut + 1)), directory,
                                 [&state](const std::string& p) { return state->Open(p.c_str()); });
    }
    if (state->fd < 0) {
        const int err = errno;
        return QelFail(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : QelErrorFromErrno(err));
    }
    state->pattern = std::string(pattern);
    m_state = std::move(state);
    if (!FindNext()) {
        if (QelGetLastError() == ERROR_NO_MORE_FILES) {
            QelSetLastError(ERROR_FILE_NOT_FOUND);
        }
        Close();
        return false;
    }
    return true;
}

bool QelDirectorySearch::FindNext() {
    if (!m_state) {
        return QelFail(ERROR_INVALID_HANDLE);
    }
    for (;;) {
        errno = 0;
        const dirent64* e = m_state->Next();
        if (e == nullptr) {
            return QelFail(errno == 0 ? ERROR_NO_MORE_FILES : QelErrorFromErrno(errno));
        }
        const std::string_view native = e->d_name;
        if (native == "." || native == "..") {
            continue;
        }
        std::string name = CodePage::Utf8To1252(native);
        if (!Matches(m_state->pattern, name)) {
            continue;
        }
        struct stat st {};
        const int dirFd = m_state->fd;
        if (::fstatat(dirFd, e->d_name, &st, 0) != 0 &&
            ::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;  // removed since it was listed
        }
        m_current.name = Chaine(name);
        m_current.directory = S_ISDIR(st.st_mode);
        m_current.size = m_current.directory ? 0 : static_cast<std::int64_t>(st.st_size);
        m_current.modifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
        QelSetLastError(ERROR_SUCCESS);
        return true;
    }
}

void QelDirectorySearch::Close() {
    m_state.reset();
    m_current = Entry();
}
