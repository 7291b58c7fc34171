#include "platform/QelPathOnDisk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "foundation/QelPath.h"
#include "platform/CodePageRefusal.h"
#include "platform/NativePath.h"

namespace QelPath {
namespace {

bool IsSlash(char c) noexcept {
    return c == '\\' || c == '/';
}

struct Stat {
    bool exists = false;
    bool directory = false;
};

Stat StatOf(const Chaine& path) {
    struct stat st {};
    std::string native;
    if (!NativePath::CallOnNative(path, native,
                                  [&st](const std::string& p) { return ::stat(p.c_str(), &st) == 0; })) {
        return {};
    }
    return {true, S_ISDIR(st.st_mode)};
}

}  // namespace

bool FileExists(const Chaine& path) {
    if (!IsValidFilePath(path) || IsBareRoot(path)) {
        return false;
    }
    const Stat s = StatOf(path);
    return s.exists && !s.directory;
}

bool DirectoryExists(const Chaine& path) {
    Chaine p = path;
    while (p.GetLength() > 1 && IsSlash(p[p.GetLength() - 1]) && !IsBareRoot(p)) {
        p = p.Left(p.GetLength() - 1);
    }
    if (!IsValidFilePath(p)) {
        return false;
    }
    const Stat s = StatOf(p);
    return s.exists && s.directory;
}

bool Exists(const Chaine& path) {
    return FileExists(path) || DirectoryExists(path);
}

bool IsCreatablePath(const Chaine& path) {
    Chaine rest = path;
    while (!rest.IsEmpty() && !IsBareRoot(rest)) {
        while (rest.GetLength() > 1 && IsSeparator(rest[rest.GetLength() - 1]) && !IsBareRoot(rest)) {
            rest = rest.Left(rest.GetLength() - 1);
        }
        if (DirectoryExists(rest)) {
            return true;
        }
        const Chaine name = FileName(rest);
        if (!IsCreatableName(name)) {
            return false;
        }
        rest = rest.Left(rest.GetLength() - name.GetLength());
    }
    return true;
}

Chaine ExpandEnvironment(const Chaine& text) {
    Chaine out;
    int pos = 0;
    const int n = text.GetLength();
    while (pos < n) {
        const int open = text.Find('%', pos);
        const int close = open < 0 ? -1 : text.Find('%', open + 1);
        if (close < 0) {
            out += text.Mid(pos);
            break;
        }
        out += text.Mid(pos, open - pos);
        const Chaine name = text.Mid(open + 1, close - open - 1);
        const char* value = name.IsEmpty() ? nullptr : std::getenv(name.ToUtf8().c_str());
        std::optional<Chaine> exact = value != nullptr ? Chaine::FromUtf8Exact(value) : std::nullopt;
        if (value != nullptr && !exact) {
            CodePageRefusal::Note(value);  // a "???" in its place would name another directory
        }
        if (exact) {
            out += *exact;
            pos = close + 1;
        } else {
            // Unknown: keep the first "%" and the name, and look again from the second "%".
            out += text.Mid(open, close - open);
            pos = close;
        }
    }
    return out;
}

const Chaine& ExecutablePath() {
    static const Chaine path = [] {
        std::string buf(4096, '\0');
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
        return n > 0 ? NativePath::FromNative(std::string_view(buf.data(), static_cast<std::size_t>(n)))
                     : Chaine();
    }();
    return path;
}

}  // namespace QelPath
