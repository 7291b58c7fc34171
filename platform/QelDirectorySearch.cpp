#include "platform/QelDirectorySearch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "foundation/CaseFolding.h"
#include "platform/CodePage.h"
#include "platform/LastError.h"
#include "platform/NativePath.h"
#include "platform/QelOpenFileLimit.h"

struct QelDirectorySearch::State {
    DIR* dir = nullptr;
    std::string pattern;  // Windows-1252
    ~State() {
        if (dir != nullptr) {
            ::closedir(dir);
        }
    }
};

namespace {

bool Wildcard(std::string_view pattern, std::string_view name) noexcept {
    // Iterative matching with backtracking to the last '*': linear in practice, no recursion.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::string_view::npos;
    std::size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || CaseFolding::Fold(static_cast<unsigned char>(pattern[p])) ==
                                             CaseFolding::Fold(static_cast<unsigned char>(name[n])))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace

QelDirectorySearch::QelDirectorySearch() = default;
QelDirectorySearch::~QelDirectorySearch() = default;

bool QelDirectorySearch::Matches(std::string_view pattern, std::string_view name) noexcept {
    if (Wildcard(pattern, name)) {
        return true;
    }
    // As on Windows, a final ".*" also matches a name without extension ("*.*" matches all).
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
           name.find('.') == std::string_view::npos && Wildcard(pattern.substr(0, pattern.size() - 2), name);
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
    auto state = std::make_unique<State>();
    if (cut == std::string_view::npos) {
        state->dir = ::opendir(".");
    } else {
        std::string directory;
        NativePath::CallOnNative(Chaine(whole.substr(0, cut + 1)), directory, [&state](const std::string& p) {
            state->dir = ::opendir(p.c_str());
            return state->dir != nullptr;
        });
    }
    if (state->dir == nullptr) {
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
        const dirent* e = ::readdir(m_state->dir);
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
        const int dirFd = ::dirfd(m_state->dir);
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
