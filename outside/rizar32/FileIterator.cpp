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

// A listed name that the walk lists or enters (the others are dropped as they are read).
struct Entry {
    Chaine name;         // family form, exact (NativePath::FromNativeName)
    std::string native;  // on-disk name
    bool folder = false;
    bool link = false;
    bool special = false;  // neither a file nor a directory (a pipe, a socket, a device)
    bool listed = false;
    bool entered = false;
};

bool IsSpecial(mode_t mode) {
    return !S_ISREG(mode) && !S_ISDIR(mode);
}

// What the entry is: a link as what it points to (a dangling one as a file), and an entry that
// cannot be looked at as neither a file nor a directory.
void Classify(const QelDirectoryReader& reader, const QelDirectoryReader::Entry& listed, Entry& entry) {
    const unsigned char type = reader.TypeOf(listed);
    if (type == DT_LNK) {
        entry.link = true;
        struct stat st {};
        const bool target = reader.StatFollowing(listed, st);
        entry.folder = target && S_ISDIR(st.st_mode);
        entry.special = target && IsSpecial(st.st_mode);
    } else {
        entry.folder = type == DT_DIR;
        entry.special = type != DT_DIR && type != DT_REG;
    }
}

}  // namespace

struct FileIterator::Frame {
    Chaine family;
    Chaine prefix;  // the family path with a separator after it, which an entry's name completes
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
void FileIterator::EnterFolders(bool enter) {
    m_enter = enter;
}

bool FileIterator::Matches(const char* pattern, const char* name) {
    return QelDirectorySearch::Matches(pattern ? pattern : "", name ? name : "");
}

bool FileIterator::Included(std::string_view name) const {
    if (m_includes.empty()) {
        return true;
    }
    return std::any_of(m_includes.begin(), m_includes.end(), [&](const Chaine& pattern) {
        return QelDirectorySearch::Matches(pattern.View(), name);
    });
}

bool FileIterator::Excluded(std::string_view name) const {
    return std::any_of(m_excludes.begin(), m_excludes.end(), [&](const Chaine& pattern) {
        return QelDirectorySearch::Matches(pattern.View(), name);
    });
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
            m_walk->stack.push_back({m_root, QelPath::Join(m_root, Chaine()), native, {}, 0, 0});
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
        // Names are never empty and hold no separator: the prefix joins them as QelPath::Join.
        const Entry& entry = frame.entries[frame.next++];
        const bool listed = entry.listed;
        const bool folder = entry.folder;
        const bool link = entry.link;
        const int level = frame.level;
        Chaine path = frame.prefix + entry.name;
        if (entry.special && listed && m_special.IsEmpty()) {
            m_special = path;
        }
        m_currentNative.assign(frame.native).append(1, '/').append(entry.native);
        if (entry.entered) {
            // `frame` and `entry` are not used after the push.
            stack.push_back({path, QelPath::Join(path, Chaine()), m_currentNative, {}, 0, level + 1});
            Read(stack.back());
        }
        if (listed) {
            m_current = std::move(path);
            m_currentIsFolder = folder;
            m_currentIsLink = link;
            m_currentLevel = level;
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
    const int err = fault != 0 ? 0 : ReadDirectory(frame);
    if ((fault != 0 || err != 0) && m_error == 0) {
        m_error = fault != 0 ? fault : QelErrorFromErrno(err);
        m_errorPath = frame.family;
    }
}

int FileIterator::ReadDirectory(Frame& frame) const {
    std::vector<Entry>& entries = frame.entries;
    QelDirectoryReader reader(
        frame.native, m_remember ? QelDirectoryReader::Use::Remembered : QelDirectoryReader::Use::Fresh);
    if (!reader.IsOpen()) {
        return reader.Error();
    }
    // Its directories are entered unless the walk's depth ends here.
    const bool deeper = m_enter && (m_depth == 0 || frame.level < m_depth);
    QelDirectoryReader::Entry listed;
    while (reader.Next(listed)) {
        // The family form is made only for a name kept, unless the bytes on disk are not it.
        Entry entry;
        const bool own = NativePath::IsOwnFamilyName(listed.name);
        if (!own) {
            entry.name = NativePath::FromNativeName(listed.name);
        }
        const std::string_view family = own ? listed.name : entry.name.View();
        if (Excluded(family)) {
            continue;
        }
        const bool included = Included(family);
        // A name no pattern includes matters only as a directory to enter: a link never is, and
        // whatever the listing did not type may be one.
        if (!included && !(deeper && (listed.type == DT_DIR || listed.type == DT_UNKNOWN))) {
            continue;
        }
        Classify(reader, listed, entry);
        entry.listed = included && (!entry.folder || m_folders);
        entry.entered = deeper && entry.folder && !entry.link;
        if (entry.listed || entry.entered) {
            if (own) {
                entry.name = Chaine(listed.name);
            }
            entry.native = std::string(listed.name);
            entries.push_back(std::move(entry));
        }
    }
    if (const int err = reader.Error(); err != 0) {
        entries.clear();
        return err;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int c = CaseFolding::Compare(a.name.View(), b.name.View());
        return c != 0 ? c < 0 : a.native < b.native;
    });
    return 0;
}

std::vector<Chaine> FileIterator::GetFiles() {
    std::vector<Chaine> files;
    for (bool found = GetFirst(); found; found = GetNext()) {
        files.push_back(m_current);
    }
    return files;
}
