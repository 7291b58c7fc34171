#include "platform/window/FileList.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/NativePath.h"
#include "platform/QelDirectoryReader.h"
#include "platform/WildcardMatch.h"

bool FileList::Matches(const Chaine& name, const Chaine& pattern) {
    if (pattern == "*.*") {
        return true;
    }
    return WildcardMatch::Matches(pattern.View(), name.View());
}

std::vector<Chaine> FileList::SplitPatterns(const Chaine& list) {
    std::vector<Chaine> patterns;
    int start = 0;
    while (start <= list.GetLength()) {
        int end = list.Find(';', start);
        if (end < 0) {
            end = list.GetLength();
        }
        Chaine one = list.Mid(start, end - start);
        one.Trim();
        if (!one.IsEmpty()) {
            patterns.push_back(one);
        }
        start = end + 1;
    }
    return patterns;
}

bool FileList::Load(const Chaine& folder, const std::vector<Chaine>& patterns) {
    m_items.clear();
    const std::string native = NativePath::ToNative(folder);
    if (native.empty()) {
        return false;
    }
    QelDirectoryReader reader(native);
    if (!reader.IsOpen()) {
        return false;
    }
    QelDirectoryReader::Entry entry;
    while (reader.Next(entry)) {
        if (entry.name[0] == '.') {
            continue;
        }
        struct stat st {};
        const bool directory =
            entry.type == DT_DIR ||
            ((entry.type == DT_LNK || entry.type == DT_UNKNOWN) &&
             ::fstatat(reader.Fd(), entry.name.data(), &st, 0) == 0 && S_ISDIR(st.st_mode));
        Item item{NativePath::FromNative(entry.name), directory};
        if (!item.directory && std::none_of(patterns.begin(), patterns.end(), [&](const Chaine& pattern) {
                return Matches(item.name, pattern);
            })) {
            continue;
        }
        m_items.push_back(std::move(item));
    }
    std::sort(m_items.begin(), m_items.end(), [](const Item& a, const Item& b) {
        if (a.directory != b.directory) {
            return a.directory;
        }
        const int order = a.name.CompareDisplay(b.name);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    return true;
}

int FileList::Find(const Chaine& name) const {
    for (int i = 0; i < Count(); ++i) {
        if (m_items[static_cast<std::size_t>(i)].name.EqualsNoCase(name.View())) {
            return i;
        }
    }
    return -1;
}
