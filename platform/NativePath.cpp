#include "platform/NativePath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/CodePage.h"
#include "platform/DirectoryNameCache.h"

namespace NativePath {
namespace {

bool Exists(const std::string& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace

std::string FindNoCase(const std::string& directory, std::string_view name) {
    const std::string path = directory.empty() ? "." : directory;
    const std::string key = DirectoryNameCache::WantedKey(name);
    const auto entryOf = [&](std::string_view entry) {
        std::string full;
        full.reserve(path.size() + 1 + entry.size());
        return full.append(path).append(1, '/').append(entry);
    };
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return {};
    }
    if (const auto names = DirectoryNameCache::Find(status, key)) {
        const auto exact = std::find(names->begin(), names->end(), name);
        const std::string& answer = exact != names->end() ? *exact
                                    : names->empty()      ? std::string()
                                                          : names->front();
        if (answer.empty()) {
            // Nothing equal ignoring case; a name that cannot be compared that way may still
            // exist exactly.
            return !DirectoryNameCache::EntryKey(name) && Exists(entryOf(name)) ? std::string(name)
                                                                                : std::string();
        }
        if (Exists(entryOf(answer))) {
            return answer;
        }
        // A remembered name has gone: read the directory again.
    }
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
    if (!dir) {
        return {};
    }
    std::vector<std::string> entries;
    std::string found;
    bool exact = false;
    while (const dirent* e = ::readdir(dir.get())) {
        entries.emplace_back(e->d_name);
        const std::string& entry = entries.back();
        if (exact) {
            continue;
        }
        if (entry == name) {
            found = entry;
            exact = true;
        } else if (found.empty() && DirectoryNameCache::EntryKey(entry) == key) {
            found = entry;
        }
    }
    DirectoryNameCache::Remember(path, status, entries);
    return found;
}

bool HasNoMapping(const Chaine& path) noexcept {
    const int n = path.GetLength();
    const char c = n > 0 ? path[0] : '\0';
    const bool drive = n >= 2 && path[1] == ':' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
    const bool share = n >= 2 && path[0] == '\\' && path[1] == '\\';
    return drive || share;
}

std::string AsWritten(const Chaine& path) {
    if (HasNoMapping(path)) {
        return {};
    }
    std::string utf8 = CodePage::Utf8From1252(path.View());
    for (char& c : utf8) {
        if (c == '\\') {
            c = '/';
        }
    }
    return utf8;
}

std::string ToNative(const Chaine& path) {
    std::string utf8 = AsWritten(path);
    if (utf8.empty() || Exists(utf8)) {
        return utf8;
    }
    // Start below the deepest directory that exists as written (usually the parent, so a new
    // file costs one more lookup), then correct the case of each component that does not.
    std::string out;
    std::size_t pos = 0;
    for (auto cut = utf8.find_last_of('/'); cut != std::string::npos && cut > 0;
         cut = utf8.find_last_of('/', cut - 1)) {
        if (Exists(utf8.substr(0, cut))) {
            out = utf8.substr(0, cut + 1);
            pos = cut + 1;
            break;
        }
    }
    if (pos == 0 && utf8[0] == '/') {
        out.assign(1, '/');
        pos = 1;
    }
    bool missing = false;
    while (pos <= utf8.size()) {
        const auto slash = utf8.find('/', pos);
        const std::size_t end = slash == std::string::npos ? utf8.size() : slash;
        const std::string comp = utf8.substr(pos, end - pos);
        if (!comp.empty()) {
            std::string candidate = out + comp;
            // The whole path as written is known to be missing: it was tried first.
            if (!missing && comp != "." && comp != ".." && (candidate == utf8 || !Exists(candidate))) {
                const std::string found = FindNoCase(out.empty() ? "." : out, comp);
                if (found.empty()) {
                    missing = true;
                } else {
                    candidate = out + found;
                }
            }
            out = std::move(candidate);
        }
        if (slash == std::string::npos) {
            break;
        }
        out += '/';
        pos = slash + 1;
    }
    return out;
}

Chaine FromNative(std::string_view native) {
    return Chaine::FromUtf8(native);
}

}  // namespace NativePath
