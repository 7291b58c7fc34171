#include "platform/NativePath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "foundation/CaseFolding.h"
#include "platform/CodePage.h"

namespace NativePath {
namespace {

bool Exists(const std::string& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace

std::string FindNoCase(const std::string& directory, std::string_view name) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.empty() ? "." : directory.c_str()),
                                            ::closedir);
    if (!dir) {
        return {};
    }
    // Names on disk are UTF-8; the family's folding works on Windows-1252 bytes. A name that
    // Windows-1252 cannot hold converts with '?' in it and must never match, or "??" would
    // designate any two-character name of another script.
    const std::string wanted = CodePage::Utf8To1252(name);
    std::string found;
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string_view entry(e->d_name);
        if (entry == name) {
            return std::string(entry);
        }
        if (!found.empty()) {
            continue;
        }
        const std::string entry1252 = CodePage::Utf8To1252(entry);
        if (CaseFolding::Equals(entry1252, wanted) && CodePage::Utf8From1252(entry1252) == entry) {
            found = entry;
        }
    }
    return found;
}

bool HasNoMapping(const Chaine& path) noexcept {
    const int n = path.GetLength();
    const char c = n > 0 ? path[0] : '\0';
    const bool drive = n >= 2 && path[1] == ':' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
    const bool share = n >= 2 && path[0] == '\\' && path[1] == '\\';
    return drive || share;
}

std::string ToNative(const Chaine& path) {
    if (HasNoMapping(path)) {
        return {};
    }
    std::string utf8 = CodePage::Utf8From1252(path.View());
    for (char& c : utf8) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (utf8.empty() || Exists(utf8)) {
        return utf8;
    }
    // Walk the components, correcting the case of each one that does not exist as written.
    std::string out;
    std::size_t pos = 0;
    if (utf8[0] == '/') {
        out = "/";
        pos = 1;
    }
    bool missing = false;
    while (pos <= utf8.size()) {
        const auto slash = utf8.find('/', pos);
        const std::size_t end = slash == std::string::npos ? utf8.size() : slash;
        const std::string comp = utf8.substr(pos, end - pos);
        if (!comp.empty()) {
            std::string candidate = out + comp;
            if (!missing && comp != "." && comp != ".." && !Exists(candidate)) {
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
