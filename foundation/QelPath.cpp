#include "foundation/QelPath.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/CaseFolding.h"

namespace QelPath {
namespace {

constexpr std::string_view kForbiddenInName = "\\/:*?\"<>|";

bool IsSlash(char c) noexcept {
    return c == '\\' || c == '/';
}

int LastSeparator(const Chaine& path) noexcept {
    for (int i = path.GetLength() - 1; i >= 0; --i) {
        if (IsSeparator(path[i])) {
            return i;
        }
    }
    return -1;
}

bool IsDriveLetter(char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Length of the root at the start of path (0 when relative).
int RootLength(const Chaine& path) {
    const int n = path.GetLength();
    if (n >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
        return n >= 3 && IsSlash(path[2]) ? 3 : 2;
    }
    if (n >= 2 && path[0] == '\\' && path[1] == '\\') {
        // \\server\share\ : the server, the share and the separator after it.
        int i = path.FindOneOf("\\/", 2);
        if (i < 0) {
            return n;
        }
        const int j = path.FindOneOf("\\/", i + 1);
        return j < 0 ? n : j + 1;
    }
    if (n >= 1 && IsSlash(path[0])) {
        return 1;
    }
    return 0;
}

}  // namespace

bool IsSeparator(char c) noexcept {
    return c == '\\' || c == '/' || c == ':';
}

Chaine ForDisplay(const Chaine& path) {
    Chaine shown = path;
    shown.Replace('\\', '/');
    return shown;
}

Chaine DirectoryPart(const Chaine& path) {
    return path.Left(DirectoryLength(path));
}

int DirectoryLength(const Chaine& path) noexcept {
    return LastSeparator(path) + 1;
}

Chaine ParentDirectory(const Chaine& path) {
    Chaine dir = DirectoryPart(path);
    if (dir.IsEmpty() || IsBareRoot(dir)) {
        return dir;
    }
    return dir.Left(dir.GetLength() - 1);
}

Chaine FileName(const Chaine& path) {
    if (IsBareRoot(path)) {
        return {};
    }
    return path.Mid(LastSeparator(path) + 1);
}

Chaine Extension(const Chaine& path) {
    if (IsBareRoot(path)) {
        return {};
    }
    const std::string_view name = path.View().substr(static_cast<std::size_t>(LastSeparator(path) + 1));
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? Chaine() : Chaine(name.substr(dot + 1));
}

Chaine FileTitle(const Chaine& path) {
    const Chaine name = FileName(path);
    const int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}

bool IsBareRoot(const Chaine& path) {
    const int n = path.GetLength();
    if (n == 0) {
        return false;
    }
    if (IsDriveLetter(path[0]) && n >= 2 && path[1] == ':') {
        return n == 2 || (n == 3 && IsSlash(path[2]));
    }
    if (n == 1) {
        return IsSlash(path[0]);
    }
    if (path[0] == '\\' && path[1] == '\\') {
        // \\server\share or \\server\share\ with non-empty names.
        const int i = path.FindOneOf("\\/", 2);
        if (i <= 2 || i + 1 >= n) {
            return false;
        }
        const int j = path.FindOneOf("\\/", i + 1);
        return j < 0 || (j == n - 1 && j > i + 1);
    }
    return false;
}

bool IsAbsolute(const Chaine& path) {
    const int n = path.GetLength();
    if (n >= 1 && path[0] == '/') {
        return true;
    }
    return n >= 2 && ((path[0] == '\\' && path[1] == '\\') || (n >= 3 && path[1] == ':' && path[2] == '\\'));
}

Chaine Root(const Chaine& path) {
    return path.Left(RootLength(path));
}

Chaine Join(const Chaine& a, const Chaine& b) {
    if (a.IsEmpty()) {
        return b;
    }
    const bool aEnds = IsSeparator(a[a.GetLength() - 1]);
    const bool bStarts = !b.IsEmpty() && IsSlash(b[0]);
    if (aEnds && bStarts) {
        return Chaine::Concat({a.View(), b.View().substr(1)});
    }
    if (aEnds || bStarts) {
        return a + b;
    }
    return Chaine::Concat({a.View(), "\\", b.View()});
}

namespace {
// Whether every component after the root is a plain name (no "", "." or ".."; a final
// separator allowed): then normalising gives the path back as it is.
bool IsNormal(std::string_view rest) {
    std::size_t pos = 0;
    while (pos < rest.size()) {
        const std::size_t end = std::min(rest.find_first_of("\\/", pos), rest.size());
        const std::string_view name = rest.substr(pos, end - pos);
        if (name.empty() || name == "." || name == "..") {
            return false;
        }
        pos = end + 1;
    }
    return true;
}
}  // namespace

Chaine Normalize(const Chaine& path) {
    if (IsBareRoot(path)) {
        return path;
    }
    const int rootLen = RootLength(path);
    if (IsNormal(path.View().substr(static_cast<std::size_t>(rootLen)))) {
        return path;
    }
    struct Part {
        Chaine name;
        char separator;  // the separator that followed it, or 0 at the end
    };
    std::vector<Part> parts;
    int pos = rootLen;
    const int n = path.GetLength();
    while (pos < n) {
        int end = path.FindOneOf("\\/", pos);
        if (end < 0) {
            end = n;
        }
        Chaine name = path.Mid(pos, end - pos);
        const char sep = end < n ? path[end] : '\0';
        if (name == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!name.IsEmpty() && name != ".") {
            parts.push_back({name, sep});
        }
        pos = end + 1;
    }
    Chaine out = path.Left(rootLen);
    for (const Part& p : parts) {
        out += p.name;
        if (p.separator != '\0') {
            out += p.separator;
        }
    }
    return out;
}

void Combine(Chaine& a, const Chaine& b) {
    if (b.IsEmpty()) {
        return;
    }
    if (IsAbsolute(b)) {
        a = b;
    } else if (b[0] == '\\') {
        a = Join(Root(a), b);
    } else {
        a = Join(a, b);
    }
    a = Normalize(a);
}

bool IsValidFilePath(const Chaine& path) {
    return !path.IsEmpty() && FileName(path).FindOneOf(kForbiddenInName) < 0;
}

bool IsCreatableName(const Chaine& name) {
    if (name.IsEmpty() || name.FindOneOf(kForbiddenInName) >= 0 || name.EndsWith(".") || name.EndsWith(" ")) {
        return false;
    }
    const std::string_view bytes = name.View();
    return std::none_of(bytes.begin(), bytes.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

Chaine ShortForm(const Chaine& path) {
    return path;
}

Chaine SanitizeFileName(const Chaine& text, bool deviceNames) {
    Chaine s = text;
    s.Remove('\0');
    s.Replace("\r\r\n", " ");
    s.Replace("\r\n", " ");
    s.Replace('\r', ' ');
    s.Replace('\n', ' ');
    s.Replace('\t', ' ');
    static const std::string removed = [] {
        std::string r;
        for (char c = 1; c < 0x20; ++c) {
            r += c;
        }
        return r + "<>:\"/\\|?*";
    }();
    s.RemoveOneOf(removed);
    s.TrimLeft(' ');
    s.TrimRight(" .");
    if (deviceNames) {
        static constexpr std::string_view kDevices[] = {
            "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
            "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
        for (std::string_view d : kDevices) {
            if (CaseFolding::Equals(s.View(), d)) {
                s += '_';
                break;
            }
        }
        if (s.IsEmpty()) {
            s = "_";
        }
    }
    return s;
}

}  // namespace QelPath
