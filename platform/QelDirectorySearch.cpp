#include "platform/QelDirectorySearch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "foundation/CodePage.h"
#include "platform/LastError.h"
#include "platform/NativePath.h"
#include "platform/QelDirectoryReader.h"
#include "platform/QelOpenFileLimit.h"
#include "platform/WildcardMatch.h"

struct QelDirectorySearch::State {
    std::optional<QelDirectoryReader> reader;
    std::string pattern;  // Windows-1252

    bool Open(const std::string& path) {
        reader.emplace(path);
        return reader->IsOpen();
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
    auto state = std::make_unique_for_overwrite<State>();  // the reader's buffer needs no clearing
    if (cut == std::string_view::npos) {
        state->Open(".");
    } else {
        std::string directory;
        NativePath::CallOnNative(Chaine(whole.substr(0, cut + 1)), directory,
                                 [&state](const std::string& p) { return state->Open(p); });
    }
    if (!state->reader || !state->reader->IsOpen()) {
        const int err = state->reader ? state->reader->Error() : ENOENT;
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
    QelDirectoryReader& reader = *m_state->reader;
    QelDirectoryReader::Entry e;
    for (;;) {
        if (!reader.Next(e)) {
            return QelFail(reader.Error() == 0 ? ERROR_NO_MORE_FILES : QelErrorFromErrno(reader.Error()));
        }
        const std::string_view native = e.name;
        std::string name = CodePage::Utf8To1252(native);
        if (!Matches(m_state->pattern, name)) {
            continue;
        }
        struct stat st {};
        const int dirFd = reader.Fd();
        if (::fstatat(dirFd, native.data(), &st, 0) != 0 &&
            ::fstatat(dirFd, native.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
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
