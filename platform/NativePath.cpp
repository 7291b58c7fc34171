#include "platform/NativePath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/CodePage.h"
#include "platform/DirectoryNameCache.h"
#include "platform/QelDirectoryReader.h"

namespace NativePath {
namespace {

bool Exists(const std::string& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

// The escapes of FromNativeName: a character of a name that Windows-1252 cannot hold, in UTF-8;
// one byte as it is.
constexpr char kCharacterEscape = '\x01';
constexpr char kByteEscape = '\x02';

int HexValue(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The bytes of a UTF-8 sequence by its lead byte (1 for anything else).
std::size_t SequenceLength(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// The length of the well-formed UTF-8 sequence of two to four bytes that `text` starts with; 0
// when it starts with none (a stray byte, an overlong form, a surrogate, past U+10FFFF).
std::size_t ValidSequence(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t n = SequenceLength(lead);
    if (n == 1 || lead > 0xF4 || text.size() < n) {
        return 0;
    }
    char32_t cp = lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(text[k]);
        if ((c & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    return cp < kMinimum[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF ? 0 : n;
}

}  // namespace

namespace {

// FindNoCase in the directory `path`, whose status (links followed) is `status`.
std::string FindNoCaseIn(const std::string& path, const struct stat& status, std::string_view name) {
    const std::string key = DirectoryNameCache::WantedKey(name);
    const auto entryOf = [&](std::string_view entry) {
        std::string full;
        full.reserve(path.size() + 1 + entry.size());
        return full.append(path).append(1, '/').append(entry);
    };
    if (const auto names = DirectoryNameCache::Find(status, key)) {
        const auto exact = std::find(names->begin(), names->end(), name);
        const std::string& answer = exact != names->end() ? *exact
                                    : names->empty()      ? std::string()
                                                          : names->front();
        if (answer.empty() && DirectoryNameCache::TrustsMisses(status)) {
            // Nothing equal ignoring case; a name that cannot be compared that way may still
            // exist exactly.
            return !DirectoryNameCache::EntryKey(name) && Exists(entryOf(name)) ? std::string(name)
                                                                                : std::string();
        }
        if (!answer.empty() && Exists(entryOf(answer))) {
            return answer;
        }
        // A remembered name has gone, or a name missing may have come from another program:
        // read the directory again.
    }
    QelDirectoryReader reader(path);
    if (!reader.IsOpen()) {
        return {};
    }
    std::vector<std::string> entries;
    std::string found;
    bool exact = false;
    QelDirectoryReader::Entry e;
    while (reader.Next(e)) {
        entries.emplace_back(e.name);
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
    if (reader.Error() == 0) {  // a directory read only in part is not remembered
        DirectoryNameCache::Remember(path, status, entries);
    }
    return found;
}

}  // namespace

std::string FindNoCase(const std::string& directory, std::string_view name) {
    const std::string path = directory.empty() ? "." : directory;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return {};
    }
    return FindNoCaseIn(path, status, name);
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
    const std::string_view family = path.View();
    if (family.find(kCharacterEscape) == std::string_view::npos &&
        family.find(kByteEscape) == std::string_view::npos) {
        std::string utf8 = CodePage::Utf8From1252(family);
        for (auto at = utf8.find('\\'); at != std::string::npos; at = utf8.find('\\', at + 1)) {
            utf8[at] = '/';
        }
        return utf8;
    }
    // Names carried from the disk: the escaped bytes go back as they were.
    std::string utf8;
    utf8.reserve(family.size() + family.size() / 4);
    for (std::size_t i = 0; i < family.size(); ++i) {
        const char c = family[i];
        if (c == kCharacterEscape && i + 1 < family.size()) {
            const std::size_t n =
                std::min(SequenceLength(static_cast<unsigned char>(family[i + 1])), family.size() - i - 1);
            utf8.append(family.substr(i + 1, n));
            i += n;
        } else if (c == kByteEscape && i + 2 < family.size() && HexValue(family[i + 1]) >= 0 &&
                   HexValue(family[i + 2]) >= 0) {
            utf8 += static_cast<char>(HexValue(family[i + 1]) * 16 + HexValue(family[i + 2]));
            i += 2;
        } else if (c == '\\') {
            utf8 += '/';
        } else {
            utf8 += CodePage::Utf8From1252(family.substr(i, 1));
        }
    }
    return utf8;
}

bool IsOwnFamilyName(std::string_view native) noexcept {
    return std::all_of(native.begin(), native.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x80 && b != 0x01 && b != 0x02 && b != '\\' && b != ':';
    });
}

Chaine FromNativeName(std::string_view native) {
    if (IsOwnFamilyName(native)) {
        return Chaine(native);
    }
    std::string family;
    family.reserve(native.size());
    for (std::size_t i = 0; i < native.size();) {
        const auto b = static_cast<unsigned char>(native[i]);
        const std::size_t n = b < 0x80 ? 1 : ValidSequence(native.substr(i));
        if (n <= 1) {
            if (n == 0 || b == 0x01 || b == 0x02 || b == '\\' || b == ':') {
                static constexpr char kHex[] = "0123456789ABCDEF";
                family += kByteEscape;
                family += kHex[b >> 4];
                family += kHex[b & 15];
            } else {
                family += static_cast<char>(b);
            }
            ++i;
            continue;
        }
        const std::string_view character = native.substr(i, n);
        const auto single = CodePage::Utf8To1252Exact(character);
        if (single && single->size() == 1 && CodePage::Utf8From1252(*single) == character) {
            family += *single;
        } else {
            family += kCharacterEscape;
            family.append(character);
        }
        i += n;
    }
    return Chaine(family);
}

bool ExactNames::Active() noexcept {
    return ThreadScope<Mode>::Current() != nullptr;
}

std::string ToNative(const Chaine& path) {
    std::string utf8 = AsWritten(path);
    if (utf8.empty() || ExactNames::Active() || Exists(utf8)) {
        return utf8;
    }
    // Start below the deepest directory that exists as written (usually the parent, so a new
    // file costs one more lookup), then correct the case of each component that does not.
    std::string out;
    std::size_t pos = 0;
    // The status of that directory, when it is one (not a link), serves the search in it.
    struct stat deepest {};
    for (auto cut = utf8.find_last_of('/'); cut != std::string::npos && cut > 0;
         cut = utf8.find_last_of('/', cut - 1)) {
        if (::lstat(utf8.substr(0, cut).c_str(), &deepest) == 0) {
            out = utf8.substr(0, cut + 1);
            pos = cut + 1;
            break;
        }
    }
    const std::string deepestDir = S_ISDIR(deepest.st_mode) ? out : std::string();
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
                const std::string found = !out.empty() && out == deepestDir
                                              ? FindNoCaseIn(out, deepest, comp)
                                              : FindNoCase(out.empty() ? "." : out, comp);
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
