#include "catalogue/QelFolderIdentity.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/CodePage.h"
#include "platform/NativePath.h"

namespace QelFolderIdentity {
namespace {

// The non-empty components of text between any of the separators.
std::vector<std::string> Split(std::string_view text, std::string_view separators) {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(separators, pos), text.size());
        if (end > pos) {
            parts.emplace_back(text.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    return parts;
}

// Whether a native path is absolute and every component of it a plain name (no "", "." or
// ".."): then its prefixes up to each "/" are the paths of the directories above it.
bool IsPlainAbsolute(std::string_view path) {
    if (path.size() < 2 || path.front() != '/' || path.back() == '/') {
        return false;
    }
    std::size_t start = 1;  // of the current component
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::size_t length = i - start;
            if (length == 0 ||
                (path[start] == '.' && (length == 1 || (length == 2 && path[start + 1] == '.')))) {
                return false;
            }
            start = i + 1;
        }
    }
    return true;
}

// How many components a path has between "/" or "\" (`backslashes`).
std::size_t ComponentCount(std::string_view path, bool backslashes) {
    std::size_t count = 0;
    bool inside = false;
    for (const char c : path) {
        const bool separator = c == '/' || (backslashes && c == '\\');
        count += !separator && !inside ? 1 : 0;
        inside = !separator;
    }
    return count;
}

bool PlainRealPath(const std::string& path, std::string& real) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) {
        return false;
    }
    real = resolved.get();
    return true;
}

}  // namespace

// The directories' real paths, and the latest path a listing showed to be no link, with its real
// path and the length of its part above the components shown (those below it are directories
// known by the same note).
struct DirectoryMemo::State {
    // Looked up by views of the paths of the directories above a name.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept {
            return std::hash<std::string_view>{}(text);
        }
    };
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> directories;
    std::string listed;
    std::string listedReal;
    std::size_t listedBase = 0;
};

namespace {

// What the thread's DirectoryMemo remembers, or null without one.
DirectoryMemo::State* TheMemo() noexcept {
    return ThreadScope<DirectoryMemo::State>::Current();
}

bool RealPath(const std::string& path, std::string& real);

// Whether `directory` is one of the components shown by the latest note, whose real path is then
// the latest real path without the components that follow it.
bool NotedDirectoryRealPath(std::string_view directory, std::string& real) {
    const std::string& listed = TheMemo()->listed;
    if (directory.size() <= TheMemo()->listedBase || directory.size() >= listed.size() ||
        listed[directory.size()] != '/' || !listed.starts_with(directory)) {
        return false;
    }
    real = TheMemo()->listedReal;
    for (std::size_t i = directory.size(); i < listed.size(); ++i) {
        if (listed[i] == '/') {
            real.resize(real.rfind('/'));
        }
    }
    return true;
}

// The real path of a directory, remembered by the thread's memo.
bool DirectoryRealPath(std::string_view directory, std::string& real) {
    if (const auto found = TheMemo()->directories.find(directory); found != TheMemo()->directories.end()) {
        real = found->second;
        return true;
    }
    if (NotedDirectoryRealPath(directory, real)) {
        return true;
    }
    std::string path(directory);
    if (!RealPath(path, real)) {
        return false;
    }
    TheMemo()->directories.emplace(std::move(path), real);
    return true;
}

bool RealPath(const std::string& path, std::string& real) {
    // An absolute path whose last component is a plain name: its directory's real path (from
    // the memo, or resolved and remembered) and the name, when the name is no link.
    const std::size_t cut = path.find_last_of('/');
    const std::string_view leaf =
        cut == std::string::npos ? std::string_view() : std::string_view(path).substr(cut + 1);
    if (TheMemo() == nullptr || path.front() != '/' || cut == 0 || leaf.empty() || leaf == "." ||
        leaf == "..") {
        return PlainRealPath(path, real);
    }
    if (path == TheMemo()->listed) {
        real = TheMemo()->listedReal;
        return true;
    }
    std::string parentReal;
    if (!DirectoryRealPath(std::string_view(path).substr(0, cut), parentReal)) {
        return false;
    }
    char target[1];
    if (::readlink(path.c_str(), target, sizeof target) >= 0) {
        return PlainRealPath(path, real);  // a link: resolved in full
    }
    if (errno != EINVAL) {
        return false;  // missing, or below a file: as the real path would fail
    }
    real = parentReal == "/" ? parentReal : parentReal + "/";
    real += leaf;
    return true;
}

// The first `count` components of a native path, as a path.
std::string Prefix(const std::vector<std::string>& parts, bool absolute, std::size_t count) {
    std::string prefix = absolute ? "/" : ".";
    for (std::size_t i = 0; i < count; ++i) {
        prefix += (i == 0 && absolute) ? "" : "/";
        prefix += parts[i];
    }
    return prefix;
}

// The real path of the deepest directory (or file) that exists among the first components of
// the path, as components; `existing` gets how many of the path's components it stands for.
// `written` is the path as written (AsWritten), whose real path was already asked for when
// `writtenTried`.
std::vector<std::string> ExistingBase(const Chaine& path, const std::string& written, bool writtenTried,
                                      std::size_t& existing) {
    // A path that is there as written is what ToNative would give: its real path answers
    // without ToNative's own look at it.
    if (!writtenTried) {
        const std::vector<std::string> parts = Split(written, "/");
        std::string real;
        if (!written.empty() && RealPath(Prefix(parts, written.front() == '/', parts.size()), real)) {
            existing = parts.size();
            return Split(real, "/");
        }
    }
    const std::string native = NativePath::ToNative(path);
    const bool absolute = native.front() == '/';
    const std::vector<std::string> parts = Split(native, "/");
    for (existing = parts.size();; --existing) {
        std::string real;
        if (RealPath(Prefix(parts, absolute, existing), real)) {
            return Split(real, "/");
        }
        if (existing == 0) {
            return {};  // a relative path whose current directory is gone
        }
    }
}

}  // namespace

DirectoryMemo::DirectoryMemo() = default;

void DirectoryMemo::NoteListed(const std::string& path, std::size_t plain) {
    if (TheMemo() == nullptr || path.empty() || path.front() != '/' || plain == 0) {
        return;
    }
    // The path without empty components, whose prefixes are the keys of its directories.
    std::string joined;
    std::string_view normal = path;
    if (path.find("//") != std::string::npos || path.back() == '/') {
        const std::vector<std::string> parts = Split(path, "/");
        joined = Prefix(parts, true, parts.size());
        normal = joined;
    }
    // Where the last `plain` components begin (at the "/" before the first of them); there must
    // be a directory above them.
    std::size_t cut = normal.size();
    for (std::size_t k = 0; k < plain; ++k) {
        cut = cut > 1 ? normal.rfind('/', cut - 1) : 0;
        if (cut == 0 || cut == std::string_view::npos) {
            return;
        }
    }
    const std::size_t base = cut;
    std::string real;
    if (!DirectoryRealPath(normal.substr(0, base), real)) {
        return;
    }
    while (cut < normal.size()) {
        const std::size_t end = std::min(normal.find('/', cut + 1), normal.size());
        const std::string_view name = normal.substr(cut + 1, end - cut - 1);
        if (name == "." || name == "..") {
            return;
        }
        real += real == "/" ? "" : "/";
        real += name;
        cut = end;
    }
    TheMemo()->listed = normal;
    TheMemo()->listedReal = std::move(real);
    TheMemo()->listedBase = base;
}

DirectoryMemo::~DirectoryMemo() = default;

std::string Of(const Chaine& path) {
    return Resolve(path).identity;
}

Resolution Resolve(const Chaine& path) {
    const bool mapped = !path.IsEmpty() && !NativePath::HasNoMapping(path);
    const std::string asWritten = mapped ? NativePath::AsWritten(path) : std::string();
    // A plain absolute path that is on disk as written, component for component (as a walk
    // finds a folder): its real path is the identity.
    const bool plain =
        IsPlainAbsolute(asWritten) && ComponentCount(path.View(), true) == ComponentCount(asWritten, false);
    if (plain) {
        Resolution resolution;
        if (RealPath(asWritten, resolution.identity)) {
            resolution.onDisk = true;
            return resolution;
        }
    }
    const std::vector<std::string> written = Split(path.View(), "\\/");
    std::size_t existing = 0;
    std::vector<std::string> parts =
        mapped ? ExistingBase(path, asWritten, plain, existing) : std::vector<std::string>();
    Resolution resolution;
    resolution.onDisk = mapped && existing == written.size();
    // The components below the existing base line up with the written ones: resolving the case
    // keeps every component in its place.
    for (std::size_t i = existing; i < written.size(); ++i) {
        if (written[i] == ".") {
            continue;
        }
        if (written[i] == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
            continue;
        }
        parts.push_back(CodePage::Utf8From1252(written[i]));
    }
    std::string& identity = resolution.identity;
    identity = mapped ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        identity += i == 0 ? "" : "/";
        identity += parts[i];
    }
    return resolution;
}

std::string Folded(std::string_view identity) {
    std::string folded(identity);
    for (std::size_t i = 0; i < folded.size(); ++i) {
        auto c = static_cast<unsigned char>(folded[i]);
        if (c >= 'A' && c <= 'Z') {
            folded[i] = static_cast<char>(c - 'A' + 'a');
        } else if (c == 0xC3 && i + 1 < folded.size()) {
            // U+00C0..U+00DE (but U+00D7, the multiplication sign) are the capitals of U+00E0..
            auto next = static_cast<unsigned char>(folded[i + 1]);
            if (next >= 0x80 && next <= 0x9E && next != 0x97) {
                folded[i + 1] = static_cast<char>(next + 0x20);
            }
            ++i;
        }
    }
    return folded;
}

}  // namespace QelFolderIdentity
