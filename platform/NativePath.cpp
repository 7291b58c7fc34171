#include "platform/NativePath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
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
    // ASCII folds to ASCII and nothing else does, so an ASCII name can only match an ASCII
    // entry of its length, compared in place (a directory is searched once per new file).
    const bool ascii =
        std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string found;
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string_view entry(e->d_name);
        if (entry == name) {
            return std::string(entry);
        }
        if (!found.empty()) {
            continue;
        }
        if (ascii) {
            if (entry.size() == name.size() && CaseFolding::Equals(entry, name)) {
                found = entry;
            }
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
