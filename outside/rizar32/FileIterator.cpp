#include "outside/rizar32/FileIterator.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/CaseFolding.h"
#include "foundation/QelPath.h"
#include "platform/LastError.h"
#include "platform/NativePath.h"
#include "platform/QelDirectoryReader.h"
#include "platform/QelDirectorySearch.h"
#include "platform/QelFileFault.h"

namespace {

struct Entry {
    Chaine name;         // family form, exact (NativePath::FromNativeName)
    std::string native;  // on-disk name
    bool folder = false;
    bool link = false;
    bool special = false;  // neither a file nor a directory (a pipe, a socket, a device)
};

bool IsSpecial(mode_t mode) {
    return !S_ISREG(mode) && !S_ISDIR(mode);
}

// The entries of `dir`; false with errno when it cannot be read (all of it).
bool ReadDirectory(const std::string& dir, std::vector<Entry>& entries, QelDirectoryReader::Use use) {
    entries.clear();
    QelDirectoryReader reader(dir, use);
    if (!reader.IsOpen()) {
        errno = reader.Error();
        return false;
    }
    QelDirectoryReader::Entry listed;
    while (reader.Next(listed)) {
        const QelDirectoryReader::Entry* e = &listed;
        Entry entry;
        entry.native = std::string(e->name);
        entry.name = NativePath::FromNativeName(entry.native);
        const std::string full = dir + "/" + entry.native;
        struct stat st {};
        if (e->type == DT_UNKNOWN || e->type == DT_LNK) {
            if (::lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
                entry.link = true;
                const bool target = ::stat(full.c_str(), &st) == 0;
                entry.folder = target && S_ISDIR(st.st_mode);
                entry.special = target && IsSpecial(st.st_mode);
            } else {
                entry.folder = S_ISDIR(st.st_mode);
                entry.special = IsSpecial(st.st_mode);
            }
        } else {
            entry.folder = e->type == DT_DIR;
            entry.special = e->type != DT_DIR && e->type != DT_REG;
        }
        entries.push_back(std::move(entry));
    }
    if (const int err = reader.Error(); err != 0) {
        errno = err;
        return false;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int c = CaseFolding::Compare(a.name.View(), b.name.View());
        return c != 0 ? c < 0 : a.native < b.native;
    });
    return true;
}

}  // namespace

struct FileIterator::Frame {
    Chaine family;
    std::string native;
    std::vector<Entry> entries;
    std::size_t next = 0;
    int level = 0;  // 0 for the root
};

struct FileIterator::Walk {
    std::vector<Frame> stack;
};

FileIterator::FileIterator() = default;
FileIterator::~FileIterator() = default;

void FileIterator::SetRoot(const char* root) {
    m_root = root;
}
void FileIterator::AddNameInclude(const char* pattern) {
    if (pattern && *pattern) {
        m_includes.emplace_back(pattern);
    }
}
void FileIterator::AddNameExclude(const char* pattern) {
    if (pattern && *pattern) {
        m_excludes.emplace_back(pattern);
    }
}
void FileIterator::IncludeFolders(bool include) {
    m_folders = include;
}
void FileIterator::RememberListings(bool remember) {
    m_remember = remember;
}
void FileIterator::SetDepth(int depth) {
    m_depth = depth < 0 ? 0 : depth;
}

bool FileIterator::Matches(const char* pattern, const char* name) {
    return QelDirectorySearch::Matches(pattern ? pattern : "", name ? name : "");
}

bool FileIterator::Included(const Chaine& name) const {
    if (m_includes.empty()) {
        return true;
    }
    return std::any_of(m_includes.begin(), m_includes.end(),
                       [&](const Chaine& pattern) { return Matches(pattern, name); });
}

bool FileIterator::Excluded(const Chaine& name) const {
    return std::any_of(m_excludes.begin(), m_excludes.end(),
                       [&](const Chaine& pattern) { return Matches(pattern, name); });
}

bool FileIterator::GetFirst() {
    m_walk = std::make_unique<Walk>();
    m_error = 0;
    m_errorPath.Empty();
    m_special.Empty();
    m_current.Empty();
    m_currentNative.clear();
    m_currentIsFolder = false;
    m_currentIsLink = false;
    m_currentLevel = 0;
    if (!m_root.IsEmpty()) {
        const std::string native = NativePath::ToNative(m_root);
        struct stat st {};
        if (::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            m_walk->stack.push_back({m_root, native, {}, 0, 0});
            Read(m_walk->stack.back());
        }
    }
    return GetNext();
}

bool FileIterator::GetNext() {
    if (!m_walk) {
        return GetFirst();
    }
    auto& stack = m_walk->stack;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.entries.size()) {
            stack.pop_back();
            continue;
        }
        const Entry entry = frame.entries[frame.next++];
        if (Excluded(entry.name)) {
            continue;
        }
        const Chaine path = QelPath::Join(frame.family, entry.name);
        const bool listed = (!entry.folder || m_folders) && Included(entry.name);
        if (entry.special && listed && m_special.IsEmpty()) {
            m_special = path;
        }
        std::string native = frame.native + "/" + entry.native;
        if (listed) {
            m_currentNative = native;
            m_currentLevel = frame.level;
        }
        if (entry.folder && !entry.link && (m_depth == 0 || frame.level < m_depth)) {
            const int level = frame.level + 1;  // `frame` is not used after the push
            stack.push_back({path, std::move(native), {}, 0, level});
            Read(stack.back());
        }
        if (listed) {
            m_current = path;
            m_currentIsFolder = entry.folder;
            m_currentIsLink = entry.link;
            return true;
        }
    }
    m_current.Empty();
    m_currentNative.clear();
    m_currentIsFolder = false;
    m_currentIsLink = false;
    m_currentLevel = 0;
    return false;
}

void FileIterator::Read(Frame& frame) {
    const unsigned fault = QelFileFault::Check(QelFileFault::Step::List, frame.family);
    const auto use = m_remember ? QelDirectoryReader::Use::Remembered : QelDirectoryReader::Use::Fresh;
    if (fault == 0 && ReadDirectory(frame.native, frame.entries, use)) {
        return;
    }
    if (m_error == 0) {
        m_error = fault != 0 ? fault : QelErrorFromErrno(errno);
        m_errorPath = frame.family;
    }
}

std::vector<Chaine> FileIterator::GetFiles() {
    std::vector<Chaine> files;
    for (bool found = GetFirst(); found; found = GetNext()) {
        files.push_back(m_current);
    }
    return files;
}
