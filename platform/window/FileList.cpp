#include "platform/window/FileList.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/NativePath.h"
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
    std::error_code error;
    std::filesystem::directory_iterator it(native.empty() ? std::string(".") : native, error);
    if (native.empty() || error) {
        return false;
    }
    for (const std::filesystem::directory_entry& entry : it) {
        const std::string utf8 = entry.path().filename().string();
        if (utf8.empty() || utf8[0] == '.') {
            continue;
        }
        Item item{NativePath::FromNative(utf8), entry.is_directory(error)};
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
